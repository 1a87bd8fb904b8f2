/*
 * Appends one line to the trace file for each text and, if wanted, each key. The constructor opens
 * the file and reads the switches once; without an open file, Add and MarkInput return at once.
 */
#include "speechtrace.h"

#include "core/log.h"

#include <QDateTime>

QString TSpeechTrace::FileFromEnvironment() { return qEnvironmentVariable("KV_SPEECH_TRACE"); }

TSpeechTrace::TSpeechTrace(const QString &FileName) : FFile(FileName) {
    if (FileName.isEmpty())
        return;
    FActive = FFile.open(QIODevice::WriteOnly | QIODevice::Append);
    FKeys = FActive && !qEnvironmentVariableIsEmpty("KV_SPEECH_TRACE_KEYS");
    FTimes = FActive && !qEnvironmentVariableIsEmpty("KV_SPEECH_TRACE_TIMES");
    if (!FActive)
        WriteLog(false, QStringLiteral("VoiceGuideFunctions"), QStringLiteral("TSpeechTrace"),
                 QStringLiteral("trace file not opened"), FileName + QStringLiteral(": ") + FFile.errorString());
}

void TSpeechTrace::Add(const QString &Text, bool Purge) {
    if (!FActive)
        return;
    QString line = Text;
    // The pair goes first, so that "a\r\nb" becomes "a b" with one space, not two. Each record
    // stays one line.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QByteArray bytes = (Purge ? QByteArrayLiteral("! ") : QByteArrayLiteral("+ ")) + line.toUtf8() + '\n';
    QMutexLocker l(&FLock);
    // Stamped under the lock, so the times are taken in the order the lines are written.
    FFile.write(Stamp() + bytes);
    // Lets another process read the line while the program still runs.
    FFile.flush();
}

void TSpeechTrace::MarkInput() {
    if (!FKeys)
        return;
    QMutexLocker l(&FLock);
    FFile.write(Stamp() + QByteArrayLiteral("# key\n"));
    FFile.flush();
}

QByteArray TSpeechTrace::Stamp() const {
    if (!FTimes)
        return {};
    return '@' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ';
}
