// The speech thread: real espeak-ng synthesis, the bounded queue, purge, stop
// and an engine that fails.
#include "core/log.h"
#include "platform/speech/espeakengine.h"
#include "platform/speech/speakthread.h"
#include "support/testsupport.h"
#include "platform/audio/audiocapture.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/audiosink.h"
#include "platform/speech/voiceoutput.h"

#include <cmath>
#include <vector>

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <condition_variable>
#include <mutex>

namespace {

// Records the PCM it is given; while Blocked it takes nothing.
struct TOutputRecord {
    // Guards Pcm, Opened and Discards, which the output changes while a test waits or reads.
    // Blocked is atomic instead, as Write looks at it before taking the lock.
    std::mutex Lock;
    QByteArray Pcm;
    QStringList Opened;
    int Discards = 0;
    std::atomic<bool> Blocked{false};
    QStringList Known = {QStringLiteral("Live"), QStringLiteral("Preview")};
};

// The record is shared, so a test can still read it after the speech thread has dropped its
// output.
class TRecordingOutput : public IVoiceOutput {
public:
    explicit TRecordingOutput(std::shared_ptr<TOutputRecord> R) : FR(std::move(R)) {}
    bool Open(const QString &Name, int) override {
        std::lock_guard<std::mutex> l(FR->Lock);
        // The empty name asks for the default output and is accepted. A refused name leaves no
        // entry, so Opened lists successful opens only.
        if (!Name.isEmpty() && !FR->Known.contains(Name))
            return false;
        FR->Opened << Name;
        return true;
    }
    qint64 Write(const char *Data, qint64 Size) override {
        // Taking 0 bytes leaves the text unfinished: it stays pending until Blocked is cleared, or
        // a purge or stop drops it.
        if (FR->Blocked)
            return 0;
        std::lock_guard<std::mutex> l(FR->Lock);
        FR->Pcm.append(Data, Size);
        return Size;
    }
    bool Playing() const override { return false; }
    void Discard() override {
        std::lock_guard<std::mutex> l(FR->Lock);
        ++FR->Discards;
    }

private:
    std::shared_ptr<TOutputRecord> FR;
};

// Speaks each character as one sample of its code, so the output shows which texts were played.
struct TEngineGate {
    // Guards Hold once the engine runs. Hold and FailInit are plain flags, so a test sets them
    // before it makes the speech thread.
    std::mutex Lock;
    std::condition_variable Cv;
    bool Hold = false;
    bool FailInit = false;
    std::atomic<bool> Entered{false};
    // Hold changes under the lock, so an engine between its check and its sleep cannot miss the
    // wake-up. A second call does no harm, which matters where a test releases the gate itself and
    // TGateRelease does so again.
    void Release() {
        std::lock_guard<std::mutex> l(Lock);
        Hold = false;
        Cv.notify_all();
    }
};

// Opens the gate when it goes: declared after the speech thread, it runs
// before the thread is stopped, also when a failing ASSERT leaves the test
// early (else stopping would wait for the held engine for ever).
struct TGateRelease {
    std::shared_ptr<TEngineGate> Gate;
    ~TGateRelease() { Gate->Release(); }
};

class TCharEngine : public ISpeechEngine {
public:
    explicit TCharEngine(std::shared_ptr<TEngineGate> G) : FG(std::move(G)) {}
    bool Init(QString &Error) override {
        if (FG->FailInit) {
            Error = QStringLiteral("no voices installed");
            return false;
        }
        return true;
    }
    int SampleRate() const override { return 22050; }
    // Any other name is refused, which gives the tests a voice that cannot be set.
    bool SetVoice(const QString &Name) override { return Name == QStringLiteral("German"); }
    QString DefaultVoice(const QString &) override { return QStringLiteral("German"); }
    void SetRate(int) override {}
    void SetVolume(int) override {}
    bool Synthesize(const QString &Text, const std::function<bool(const qint16 *, int)> &OnPcm, QString &) override {
        // Set before the wait, so a test can tell that the engine has taken a text while the gate
        // still holds it.
        FG->Entered = true;
        std::unique_lock<std::mutex> l(FG->Lock);
        FG->Cv.wait(l, [this] { return !FG->Hold; });
        QList<qint16> s;
        // Codes above 32767 turn negative here. Played casts each sample back to ushort, so the
        // character survives the round trip.
        for (QChar c : Text)
            s << qint16(c.unicode());
        // The whole text goes out as one block, so there is nothing left to cancel and the
        // callback's answer is not needed. The samples are local and last only for this call.
        OnPcm(s.constData(), int(s.size()));
        return true;
    }

private:
    std::shared_ptr<TEngineGate> FG;
};

// Turns the recorded samples back into text, two bytes for each character: "vierfuenf" comes from
// 18 bytes.
QString Played(TOutputRecord &R) {
    std::lock_guard<std::mutex> l(R.Lock);
    QString s;
    const auto *p = reinterpret_cast<const qint16 *>(R.Pcm.constData());
    for (int i = 0; i < R.Pcm.size() / 2; ++i)
        s += QChar(ushort(p[i]));
    return s;
}

class SpeechTest : public ::testing::Test {
protected:
    std::shared_ptr<TOutputRecord> Out = std::make_shared<TOutputRecord>();
    std::shared_ptr<TEngineGate> Gate = std::make_shared<TEngineGate>();
    TVoiceOutputFactory OutputFactory() {
        // The lambda holds its own reference to the record instead of the fixture's address, so
        // the factory does not depend on when it is called.
        auto r = Out;
        return [r] { return std::unique_ptr<IVoiceOutput>(new TRecordingOutput(r)); };
    }
    TSpeechEngineFactory CharEngine() {
        auto g = Gate;
        return [g] { return std::unique_ptr<ISpeechEngine>(new TCharEngine(g)); };
    }
    TProgramDir Prog;
};

TEST_F(SpeechTest, GermanSentenceBecomesAudioOfPlausibleLength) {
    ASSERT_FALSE(SpeechVoiceNames(QStringLiteral("de")).isEmpty());
    EXPECT_TRUE(SpeechVoiceNames(QStringLiteral("de")).contains(QStringLiteral("German")));
    // A null engine factory selects the real synthesizer; only the output is replaced by the
    // recorder.
    TSpeakThread t(QString(), QStringLiteral("German"), 90, 0, nullptr, OutputFactory());
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("Die Sendung beginnt in zehn Sekunden."), true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Finished() == 1; }, 10000));
    double secs;
    {
        // The lock ends with this block, before StopAndWait. Discard takes the same lock, so
        // stopping with it held could wait for ever.
        std::lock_guard<std::mutex> l(Out->Lock);
        // Two bytes a sample, one channel, 22050 samples a second: 88200 bytes are 2.0 seconds.
        secs = Out->Pcm.size() / 2.0 / 22050.0;
    }
    EXPECT_GT(secs, 1.2);
    EXPECT_LT(secs, 3.0);
    t.StopAndWait();
    EXPECT_FALSE(t.Dead());
}

namespace {
// What the input delivered, as mono peaks per frame (written on the
// capture's thread).
struct TCaptured {
    std::mutex Lock;
    std::vector<float> Frames;
    size_t Count() {
        std::lock_guard<std::mutex> l(Lock);
        return Frames.size();
    }
    // The first and last frame above Level (-1: none).
    std::pair<int, int> Loud(float Level) {
        // Quiet stretches in between do not matter: the peaks 0, 0.1, 0, 0.3, 0 at level 0.02 give
        // {1, 3}.
        std::lock_guard<std::mutex> l(Lock);
        int first = -1, last = -1;
        for (int i = 0; i < int(Frames.size()); ++i)
            if (Frames[i] > Level) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return {first, last};
    }
};

// The capture owns the sink, but the sink only points at the TCaptured. That must therefore
// outlive the capture, so the test declares it first.
class TMemorySink : public IAudioSink {
public:
    explicit TMemorySink(TCaptured *Captured) : FCaptured(Captured) {}
    bool Open(int Rate, int) override { FRate = Rate; return true; }
    bool Write(const float *Frames, int Count) override {
        std::lock_guard<std::mutex> l(FCaptured->Lock);
        // Count is in frames of two interleaved floats, so the sink needs stereo input. Taking the
        // louder channel also catches a voice on one side only.
        for (int i = 0; i < Count; ++i)
            FCaptured->Frames.push_back(std::max(std::fabs(Frames[2 * i]), std::fabs(Frames[2 * i + 1])));
        return true;
    }
    bool Close() override { return true; }
    bool Alive() const override { return true; }
    QString Error() const override { return QString(); }
    int FRate = 44100;

private:
    TCaptured *FCaptured;
};
} // namespace

// The real voice on a real (null) sound device, recorded from its monitor.
TEST_F(SpeechTest, GermanSentenceSoundsOnTheChosenOutput) {
    KV_REQUIRE_RIG("KV_PULSE");
    AudioEngine(); // made on the main thread, as the program does
    ASSERT_TRUE(VoiceOutputNames().contains(QStringLiteral("Voice")));
    TCaptured captured;
    TAudioCapture cap(AudioEngine().Backend());
    ASSERT_TRUE(cap.Start(QStringLiteral("Voice-In"), std::make_unique<TMemorySink>(&captured), 1.0f, 44100, 2))
        << cap.Error().toStdString();
    // The recording runs before the voice starts, so that none of it is missed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.Count() > 0; }, 10000));
    TSpeakThread t(QStringLiteral("Voice"), QStringLiteral("German"), 100, 0, nullptr, nullptr);
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("Die Sendung beginnt in zehn Sekunden."), true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Finished() == 1; }, 15000));
    // The device plays what it was handed after that: recorded until half a
    // second of quiet follows the voice.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int last = captured.Loud(0.02f).second;
            // The test for last >= 0 is needed before the cast: size_t(-1) + 22050 wraps to 22049,
            // and a silent recording would pass after about half a second.
            return last >= 0 && captured.Count() > size_t(last) + 22050;
        },
        15000))
        << "nothing was heard on the Voice output, or it did not end";
    // Stopped before the measurement, so the frames no longer grow.
    cap.Stop();
    t.StopAndWait();
    ASSERT_FALSE(t.Dead());
    const auto [first, last] = captured.Loud(0.02f);
    ASSERT_GE(first, 0) << "nothing was heard on the Voice output";
    // Measured from the first to the last loud frame, so the silence before and after the voice
    // does not count: 88200 frames apart are 2.0 seconds.
    const double secs = double(last - first) / 44100.0;
    EXPECT_GT(secs, 1.2);
    EXPECT_LT(secs, 3.0);
}

TEST_F(SpeechTest, RateMapping) {
    EXPECT_EQ(TEspeakEngine::WordsPerMinute(0), 175);
    EXPECT_EQ(TEspeakEngine::WordsPerMinute(-10), 80);
    EXPECT_EQ(TEspeakEngine::WordsPerMinute(10), 450);
    // The scale is not a straight line: even steps from 175 to 450 would put 3 at about 257.
    EXPECT_EQ(TEspeakEngine::WordsPerMinute(3), 243);
    EXPECT_LT(TEspeakEngine::WordsPerMinute(-5), 175);
}

TEST_F(SpeechTest, FullQueueDropsPushesAfterTheBound) {
    Gate->Hold = true; // the engine hangs on the first text
    TSpeakThread t(QString(), QString(), 90, 3, CharEngine(), OutputFactory());
    const TGateRelease release{Gate};
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("a"), false));
    // "a" must have left the queue before it is filled. Still waiting, it would take one of the
    // 100 places and the last "b" would be refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Gate->Entered.load(); }, 5000)); // inside the hanging engine
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(t.QueueSpeak(QStringLiteral("b"), false)) << i;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(t.QueueSpeak(QStringLiteral("c"), false));
    const qint64 took = timer.elapsed();
    // A push to a full queue waits for a place before it gives up. The 5 ms below allow for timer
    // rounding, the 400 ms above for a busy machine.
    EXPECT_GE(took, TSpeakThread::kPushTimeoutMs - 5);
    EXPECT_LT(took, TSpeakThread::kPushTimeoutMs + 400);
    // Needed before StopAndWait, which would otherwise wait for the held engine; the guard acts
    // only at the end of the scope.
    Gate->Release();
    t.StopAndWait();
}

TEST_F(SpeechTest, PurgeDropsWhatWaitsAndKeepsWhatFollows) {
    Out->Blocked = true; // "eins" is being spoken and does not finish
    TSpeakThread t(QString(), QString(), 90, 3, CharEngine(), OutputFactory());
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("eins"), false));
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("zwei"), false));
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("drei"), false));
    // The purge drops "zwei" and "drei" from the queue and cuts off "eins"; "fuenf" comes after it
    // and stays.
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("vier"), true));
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("fuenf"), false));
    // Processed also counts dropped texts, so it reaches 5 with the output blocked. Unblocking
    // earlier could let samples of "eins" through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Processed() == 5; }, 5000));
    Out->Blocked = false;
    // Finished counts only texts played to their end, here "vier" and "fuenf".
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Finished() == 2; }, 5000));
    EXPECT_EQ(Played(*Out), QStringLiteral("vierfuenf"));
    t.StopAndWait();
}

TEST_F(SpeechTest, StopWhileSpeakingEndsQuickly) {
    Out->Blocked = true;
    TSpeakThread t(QString(), QStringLiteral("German"), 90, 0, nullptr, OutputFactory());
    ASSERT_TRUE(t.QueueSpeak(QStringLiteral("Ein langer Satz, der nicht zu Ende gesprochen wird."), false));
    // The text has been taken from the queue, but with the output blocked it cannot finish, so the
    // stop meets it in mid-speech.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Processed() == 1; }, 5000));
    QElapsedTimer timer;
    timer.start();
    t.StopAndWait();
    EXPECT_LT(timer.elapsed(), 300); // about 100 ms
    EXPECT_GE(Out->Discards, 1);
}

TEST_F(SpeechTest, OutputVoiceRateAndVolumeGoThroughTheQueue) {
    TSpeakThread t(QStringLiteral("Nirgends"), QString(), 90, 3, CharEngine(), OutputFactory());
    // The name asked for is reported, although this output does not exist and the default is
    // opened in its place.
    EXPECT_EQ(t.OutputName(), QStringLiteral("Nirgends"));
    ASSERT_TRUE(t.QueueSetOutput(QStringLiteral("Preview")));
    ASSERT_TRUE(t.QueueSetVoice(QStringLiteral("Klingon")));
    ASSERT_TRUE(t.QueueSetVoice(QStringLiteral("German")));
    // A refused output leaves the one before in use, so OutputName is still "Preview" at the end.
    ASSERT_TRUE(t.QueueSetOutput(QStringLiteral("Unbekannt")));
    ASSERT_TRUE(t.QueueSetRate(-4));
    ASSERT_TRUE(t.QueueSetVolume(55));
    // Refused requests count as well: two outputs, two voices, the rate and the volume make 6.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Processed() == 6; }, 5000));
    EXPECT_EQ(t.OutputName(), QStringLiteral("Preview"));
    EXPECT_EQ(t.VoiceName(), QStringLiteral("German"));
    EXPECT_EQ(t.Rate(), -4);
    EXPECT_EQ(t.Volume(), 55);
    // Declared after t, so it is released before t is destroyed and the thread can still reach the
    // record.
    std::lock_guard<std::mutex> l(Out->Lock);
    EXPECT_EQ(Out->Opened, QStringList({QString(), QStringLiteral("Preview")})); // unknown name: the default first
}

TEST_F(SpeechTest, FailingEngineMarksTheThreadDead) {
    Gate->FailInit = true;
    TSpeakThread t(QString(), QString(), 90, 3, CharEngine(), OutputFactory());
    // The thread ends by itself when Init fails, so Dead is settled once the wait returns.
    t.wait(5000);
    EXPECT_TRUE(t.Dead());
    QElapsedTimer timer;
    timer.start();
    // More pushes than the queue holds: a dead thread must refuse each at once instead of waiting
    // for a place.
    for (int i = 0; i < 150; ++i)
        EXPECT_FALSE(t.QueueSpeak(QStringLiteral("x"), false));
    EXPECT_LT(timer.elapsed(), 100);
    const QString log = Prog.ReadText(QStringLiteral("Kalvora.log"));
    // The failure is logged once, not again for each of the 150 refused texts.
    EXPECT_EQ(log.count(QStringLiteral("[ERROR]")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("no voices installed")));
}

// Sets KV_SPEECH_TRACE for the threads made while it lives.
struct TTraceEnv {
    // Must be made before the thread it is meant for. The destructor clears the variable also when
    // an ASSERT leaves the test early, so later tests run untraced.
    explicit TTraceEnv(const QString &File) { qputenv("KV_SPEECH_TRACE", File.toUtf8()); }
    ~TTraceEnv() { qunsetenv("KV_SPEECH_TRACE"); }
};

// The trace holds every text asked for, in order and with its purge mark,
// also when the output plays nothing and when the engine is gone; without
// the variable nothing is written.
TEST_F(SpeechTest, TraceHoldsEveryTextAskedForAlsoWithoutSound) {
    {
        // The environment the tests run in may have set it.
        qunsetenv("KV_SPEECH_TRACE");
        TSpeakThread t(QString(), QString(), 90, 3, CharEngine(), OutputFactory());
        EXPECT_FALSE(t.Tracing());
        ASSERT_TRUE(t.QueueSpeak(QStringLiteral("still"), false));
        t.StopAndWait();
    }
    const QString file = Prog.File(QStringLiteral("speech.txt"));
    {
        const TTraceEnv env(file);
        Out->Blocked = true; // the output takes no sound at all
        TSpeakThread t(QString(), QString(), 90, 3, CharEngine(), OutputFactory());
        ASSERT_TRUE(t.Tracing());
        ASSERT_TRUE(t.QueueSpeak(QStringLiteral("Sendeliste"), false));
        // The line break becomes a space in the trace, so that one text stays one line.
        ASSERT_TRUE(t.QueueSpeak(QStringLiteral("Eintrag löschen?\nJa oder Nein"), true));
        ASSERT_TRUE(t.QueueSpeak(QStringLiteral("3 Einträge"), false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.Processed() == 3; }, 5000));
        t.StopAndWait();
    }
    {
        // The same file again: the second thread has to append, keeping the three lines already
        // there.
        const TTraceEnv env(file);
        Gate->FailInit = true; // no engine: nothing can be spoken
        TSpeakThread t(QString(), QString(), 90, 3, CharEngine(), OutputFactory());
        t.wait(5000);
        ASSERT_TRUE(t.Dead());
        // The push is refused, yet the text is traced with its purge mark.
        EXPECT_FALSE(t.QueueSpeak(QStringLiteral("verloren"), true));
    }
    EXPECT_EQ(Prog.ReadText(QStringLiteral("speech.txt")),
              QStringLiteral("+ Sendeliste\n! Eintrag löschen? Ja oder Nein\n+ 3 Einträge\n! verloren\n"));
}

// With KV_SPEECH_TRACE_TIMES each line carries the moment it was asked for,
// so that a test measures how soon a line followed a key.
TEST_F(SpeechTest, TraceTimesEachLineWhenAsked) {
    const QString file = Prog.File(QStringLiteral("timed.txt"));
    {
        const TTraceEnv env(file);
        qputenv("KV_SPEECH_TRACE_TIMES", "1");
        TSpeakThread t(QString(), QString(), 90, 3, CharEngine(), OutputFactory());
        // The test relies on the variable being read while t is made. Clearing it at once keeps it
        // from later tests, whichever check fails below.
        qunsetenv("KV_SPEECH_TRACE_TIMES");
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        ASSERT_TRUE(t.QueueSpeak(QStringLiteral("Sendeliste"), false));
        ASSERT_TRUE(t.QueueSpeak(QStringLiteral("Warte"), true));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.Processed() == 2; }, 5000));
        t.StopAndWait();
        // The last line ends in a line break too; without SkipEmptyParts the split would give a
        // third, empty entry.
        const QStringList lines = Prog.ReadText(QStringLiteral("timed.txt")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        const QRegularExpression form(QStringLiteral("^@(\\d+) ([+!] .*)$"));
        qint64 last = before;
        const QStringList texts{QStringLiteral("+ Sendeliste"), QStringLiteral("! Warte")};
        for (int i = 0; i < 2; ++i) {
            const auto m = form.match(lines[i]);
            ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
            EXPECT_EQ(m.captured(2), texts[i]);
            const qint64 at = m.captured(1).toLongLong();
            // Each time is checked against the one before, so the times may be equal but never run
            // backwards: before 1000, lines at 1000 and 1002, after 1003 passes.
            EXPECT_GE(at, last);
            EXPECT_LE(at, after);
            last = at;
        }
    }
}

} // namespace
