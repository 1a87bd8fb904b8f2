/*
 * Callers turn their wishes into commands and push them; run carries them out on the speech
 * thread. Each turn of its loop pumps the output, empties the command queue, synthesises one whole
 * text if none is playing, and writes as much of it as the output takes. Engine, output, waiting
 * texts and sound are locals of run and need no lock. Other threads see only the settings under
 * FLock and the atomic flags and counters.
 */
#include "speakthread.h"

#include "core/log.h"
#include "core/threadwait.h"
#include "espeakengine.h"

#include <QMutexLocker>
#include <deque>

namespace {
const QString kUnit = QStringLiteral("VoiceGuideFunctions");
// Texts waiting behind the one being spoken; more are dropped.
constexpr int kMaxPending = 100;

QMutex gFactoryLock;
TSpeechEngineFactory gEngineFactory;
TVoiceOutputFactory gOutputFactory;
} // namespace

void SetSpeechFactoriesForTests(TSpeechEngineFactory Engine, TVoiceOutputFactory Output) {
    QMutexLocker l(&gFactoryLock);
    gEngineFactory = std::move(Engine);
    gOutputFactory = std::move(Output);
}

TSpeakThread::TSpeakThread(const QString &AOutputName, const QString &AVoiceName, int AVolume, int ARate,
                           TSpeechEngineFactory Engine, TVoiceOutputFactory Output,
                           const QString &ADefaultLanguage)
    : FDefaultLanguage(ADefaultLanguage), FEngineFactory(std::move(Engine)), FOutputFactory(std::move(Output)), FOutputName(AOutputName),
      FVoiceName(AVoiceName), FVolume(AVolume), FRate(ARate) {
    {
        // A factory passed to the constructor comes first, then the one set for tests, then the
        // real engine or output.
        QMutexLocker l(&gFactoryLock);
        if (!FEngineFactory)
            FEngineFactory = gEngineFactory;
        if (!FOutputFactory)
            FOutputFactory = gOutputFactory;
    }
    if (!FEngineFactory)
        FEngineFactory = [] { return std::unique_ptr<ISpeechEngine>(new TEspeakEngine()); };
    if (!FOutputFactory)
        FOutputFactory = [] { return MakeVoiceOutput(); };
    // Last, because run reads the factories and settings filled in above.
    start();
}

// The thread must have ended before the members go, since run uses them to its last turn.
TSpeakThread::~TSpeakThread() { StopAndWait(); }

bool TSpeakThread::Push(const TSpeakCmd &Cmd) {
    if (FDead)
        return false;
    return FQueue.Push(Cmd, kPushTimeoutMs);
}

bool TSpeakThread::QueueSpeak(const QString &Text, bool Purge) {
    FTrace.Add(Text, Purge);
    TSpeakCmd c;
    c.CmdType = sctSpeak;
    c.Text = Text;
    c.Purge = Purge;
    return Push(c);
}

bool TSpeakThread::QueueSetOutput(const QString &Name) {
    TSpeakCmd c;
    c.CmdType = sctSetOutput;
    c.Text = Name;
    return Push(c);
}

bool TSpeakThread::QueueSetVoice(const QString &Name) {
    TSpeakCmd c;
    c.CmdType = sctSetVoice;
    c.Text = Name;
    return Push(c);
}

bool TSpeakThread::QueueSetRate(int Rate) {
    TSpeakCmd c;
    c.CmdType = sctSetRate;
    c.IntParam = Rate;
    return Push(c);
}

bool TSpeakThread::QueueSetVolume(int Vol) {
    TSpeakCmd c;
    c.CmdType = sctSetVolume;
    c.IntParam = Vol;
    return Push(c);
}

// Only sets a flag: the loop looks at it after each wait for a command, and a running synthesis
// through its sample callback.
void TSpeakThread::Stop() { FStop = true; }

void TSpeakThread::StopAndWait() {
    Stop();
    TWindowWaitAllowed allowed("SpeechEnd");
    WaitThreadEnd(*this, "TSpeakThread::StopAndWait");
}

QString TSpeakThread::OutputName() const {
    QMutexLocker l(&FLock);
    return FOutputName;
}
QString TSpeakThread::VoiceName() const {
    QMutexLocker l(&FLock);
    return FVoiceName;
}
int TSpeakThread::Volume() const {
    QMutexLocker l(&FLock);
    return FVolume;
}
int TSpeakThread::Rate() const {
    QMutexLocker l(&FLock);
    return FRate;
}

// Runs on the speech thread, and run leaves right after it. FDead is set and the queue closed
// before Died is emitted, so a receiver already finds pushes refused.
void TSpeakThread::Die(const QString &Message) {
    // Pushes return at once from now on; the owner hides the speech toggle.
    FDead = true;
    FQueue.Close();
    WriteLog(false, kUnit, QStringLiteral("TSpeakThread.Execute"), Message);
    emit Died(Message);
}

void TSpeakThread::run() {
    std::unique_ptr<ISpeechEngine> engine = FEngineFactory();
    QString error;
    if (!engine || !engine->Init(error)) {
        Die(error.isEmpty() ? QStringLiteral("No speech engine") : error);
        return;
    }
    // Holds for the thread's whole life; each later change of output is opened with the same rate.
    const int rate = engine->SampleRate();
    std::unique_ptr<IVoiceOutput> output = FOutputFactory();
    QString outName, voiceName;
    int volume, speed;
    {
        QMutexLocker l(&FLock);
        outName = FOutputName;
        voiceName = FVoiceName;
        volume = FVolume;
        speed = FRate;
    }
    // An output or voice that is not found leaves the default in use.
    if (!output->Open(outName, rate) && !outName.isEmpty())
        output->Open(QString(), rate);
    engine->SetVolume(volume);
    engine->SetRate(speed);
    if (voiceName.isEmpty()) {
        voiceName = engine->DefaultVoice(FDefaultLanguage);
        if (voiceName.isEmpty()) {
            Die(QStringLiteral("no speech voices are installed"));
            return;
        }
        {
            QMutexLocker l(&FLock);
            FVoiceName = voiceName;
        }
        // Emitted after FLock is released, so a directly connected receiver can call VoiceName()
        // without blocking itself.
        emit VoiceChosen(voiceName);
    }
    engine->SetVoice(voiceName);

    std::deque<QString> pending;
    QByteArray pcm; // the text being played
    qint64 pcmPos = 0;
    bool speaking = false;

    // Drops the text being played and those waiting. A purging command calls it before adding its
    // own text, which is then the only one left.
    auto cutOff = [&] {
        pending.clear();
        pcm.clear();
        pcmPos = 0;
        speaking = false;
        output->Discard();
    };
    auto carryOut = [&](const TSpeakCmd &c) {
        switch (c.CmdType) {
        case sctSpeak:
            if (c.Purge)
                cutOff();
            // The loop empties the command queue on each turn, so the queue's depth does not limit
            // the waiting texts; this check does.
            if (int(pending.size()) < kMaxPending)
                pending.push_back(c.Text);
            break;
        case sctSetOutput:
            // The rest of the current text is dropped, but the waiting texts go on with the new
            // output. A name that cannot be opened leaves FOutputName as it was.
            if (output->Open(c.Text, rate)) {
                pcm.clear();
                pcmPos = 0;
                speaking = false;
                QMutexLocker l(&FLock);
                FOutputName = c.Text;
            }
            break;
        case sctSetVoice:
            // The current text is already synthesised, so a new voice, rate or volume is heard
            // from the next text on.
            if (engine->SetVoice(c.Text)) {
                QMutexLocker l(&FLock);
                FVoiceName = c.Text;
            }
            break;
        case sctSetRate: {
            engine->SetRate(c.IntParam);
            QMutexLocker l(&FLock);
            FRate = c.IntParam;
            break;
        }
        case sctSetVolume: {
            engine->SetVolume(c.IntParam);
            QMutexLocker l(&FLock);
            FVolume = c.IntParam;
            break;
        }
        }
        // Counts refused changes and dropped texts too: the command has been dealt with.
        ++FProcessed;
    };

    while (!FStop) {
        output->Pump();
        // While there is speech, the short wait of 10 ms keeps the output's buffer filled; when
        // idle, 100 ms bounds how long Stop goes unnoticed.
        const bool busy = speaking || !pending.empty();
        TSpeakCmd cmd;
        if (FQueue.Pop(cmd, busy ? 10 : 100)) {
            carryOut(cmd);
            // Takes all that is queued before the next text is begun, so a purge further back
            // spares the synthesis of texts it would cut off anyway.
            while (!FStop && FQueue.Pop(cmd, 0))
                carryOut(cmd);
        }
        if (FStop)
            break;
        if (!speaking && !pending.empty()) {
            const QString text = pending.front();
            pending.pop_front();
            pcm.clear();
            pcmPos = 0;
            const bool ok = engine->Synthesize(
                text,
                [&](const qint16 *Samples, int Count) {
                    // Count is in samples of two bytes: 1000 samples add 2000 bytes.
                    pcm.append(reinterpret_cast<const char *>(Samples), qint64(Count) * 2);
                    return !FStop.load();
                },
                error);
            if (!ok) {
                Die(error);
                break;
            }
            speaking = true;
        }
        if (speaking) {
            // The output may take only part, or nothing when its buffer is full; the rest follows
            // on later turns.
            if (pcmPos < pcm.size())
                pcmPos += output->Write(pcm.constData() + pcmPos, pcm.size() - pcmPos);
            // A text is finished when its last byte is written and the output has fallen silent.
            // One that gave no samples ends here without a write.
            if (pcmPos >= pcm.size() && !output->Playing()) {
                speaking = false;
                pcm.clear();
                pcmPos = 0;
                ++FFinished;
            }
        }
    }
    // Leaving: speech in progress stops; waiting commands are dropped.
    output->Discard();
    // Both are destroyed on the thread that created them.
    output.reset();
    engine.reset();
}
