/*
 * Plays the voice on a system audio device through a QAudioSink in push mode, and makes the output
 * object that the speech thread uses. Open creates the sink, Write fills its free buffer without
 * waiting, and Playing tells whether sound is still left in it. A factory set beforehand replaces
 * this output in MakeVoiceOutput.
 */
#include "qtvoiceoutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QCoreApplication>
#include <QMediaDevices>
#include <mutex>

namespace {
std::mutex gFactoryLock;
TVoiceOutputFactory gFactory;
} // namespace

TQtVoiceOutput::~TQtVoiceOutput() { Discard(); }

bool TQtVoiceOutput::Open(const QString &Name, int SampleRate) {
    QAudioDevice dev;
    if (Name.isEmpty()) {
        dev = QMediaDevices::defaultAudioOutput();
    } else {
        for (const QAudioDevice &d : QMediaDevices::audioOutputs())
            if (d.description() == Name) {
                dev = d;
                break;
            }
    }
    if (dev.isNull())
        return false;
    QAudioFormat fmt;
    fmt.setSampleRate(SampleRate);
    fmt.setChannelCount(1);
    fmt.setSampleFormat(QAudioFormat::Int16);
    // Only after the device was found, so an unknown name leaves the present sink playing.
    Discard();
    FSink = std::make_unique<QAudioSink>(dev, fmt);
    FIo = FSink->start();
    return FIo != nullptr;
}

qint64 TQtVoiceOutput::Write(const char *Data, qint64 Size) {
    if (!FSink || !FIo)
        return Size; // no device: the text is dropped rather than blocking the voice
    // Never more than the buffer has room for; 0 tells the caller to try again later.
    const qint64 n = qMin<qint64>(Size, FSink->bytesFree());
    if (n <= 0)
        return 0;
    const qint64 w = FIo->write(Data, n);
    // A write error counts as everything taken, so the caller gets to the end of its text instead
    // of repeating the write.
    return w < 0 ? Size : w;
}

bool TQtVoiceOutput::Playing() const {
    return FSink && FSink->state() == QAudio::ActiveState && FSink->bufferSize() - FSink->bytesFree() > 0;
}

void TQtVoiceOutput::Discard() {
    if (FSink) {
        FSink->reset();
        FSink.reset();
    }
    // The device returned by start() belongs to the sink and must not be used after it.
    FIo = nullptr;
}

void TQtVoiceOutput::Pump() { QCoreApplication::processEvents(); }

QStringList VoiceOutputNames() {
    QStringList names;
    for (const QAudioDevice &d : QMediaDevices::audioOutputs())
        names << d.description();
    return names;
}

QString DefaultVoiceOutputName() { return QMediaDevices::defaultAudioOutput().description(); }

void SetVoiceOutputFactory(TVoiceOutputFactory Factory) {
    std::lock_guard<std::mutex> l(gFactoryLock);
    gFactory = std::move(Factory);
}

std::unique_ptr<IVoiceOutput> MakeVoiceOutput() {
    {
        // The factory runs under this lock, so it must not call SetVoiceOutputFactory or
        // MakeVoiceOutput itself.
        std::lock_guard<std::mutex> l(gFactoryLock);
        if (gFactory)
            return gFactory();
    }
    return std::make_unique<TQtVoiceOutput>();
}
