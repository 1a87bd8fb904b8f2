#pragma once
// The Launchpad host over a pad folder of its own, a scripted main window,
// the in-process MIDI link with the fake Launchpad at its far end and an
// injected pad engine; time is a test clock, advanced in 15 ms ticks.

#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "launchpad/fakelaunchpad.h"
#include "library/msgwatch/msgwatch.h"
#include "pads/host/launchpadhost.h"
#include "pads/host/launchpadhostenv.h"
#include "pads/padstore.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <memory>

// The main window as the host sees it: its state set by the test, its
// calls recorded.
class TFakeHostEnv : public ILaunchpadHostEnv {
public:
    explicit TFakeHostEnv(const QString &ADir)
        : Ini(ADir + QStringLiteral("/Kalvora.ini"), ADir + QStringLiteral("/Standorte.ini")),
          Servers(ADir + QStringLiteral("/Servers.ini")) {}
    TStandortIni Ini;
    TIniFile Servers;
    int Pos = 3;
    QString State = QStringLiteral("play");
    int Ticks = 50;
    bool Answered = true, Header = true, StopNext = false;
    QString Marked; // the marked title's play command (empty: no mark)
    QStringList Calls;

    TStandortIni *MainIni() override { return &Ini; }
    TIniFile *ServersIni() override { return &Servers; }
    QString ProfileSection() override { return QStringLiteral("Server:Test"); }
    int OnAirPos() override { return Pos; }
    QString PlayState() override { return State; }
    int RefreshTicks() override { return Ticks; }
    void SetRefreshTicks(int T) override { Ticks = T; }
    bool PlaybackAnswered() override { return Answered; }
    bool HeaderShown() override { return Header; }
    bool StopFollowsPlaying() override { return StopNext; }
    // The list read and the stop's change answer at once, or the reads are
    // held here until the test answers or drops them.
    bool HoldReads = false;
    QList<std::function<void(bool)>> HeldReads;
    void RefreshOnAirList(std::function<void(bool)> Then) override {
        Calls << QStringLiteral("refresh");
        if (HoldReads)
            HeldReads << std::move(Then);
        else
            Then(true);
    }
    void InsertStopEntry(std::function<void()> Done) override {
        Calls << QStringLiteral("insert stop after the playing title");
        Done();
    }
    void DeleteStopEntry(int P, std::function<void()> Done) override {
        Calls << QStringLiteral("delete stop %1").arg(P);
        Done();
    }
    void MoveMark(int Dir, bool Speak) override { Calls << QStringLiteral("mark %1 %2").arg(Dir).arg(Speak ? "said" : "kept"); }
    void SpeakPending() override { Calls << QStringLiteral("say mark"); }
    bool StartMarkedEntry() override {
        if (Marked.isEmpty())
            return false;
        Calls << QStringLiteral("start marked ") + Marked;
        Marked.clear();
        return true;
    }
    void FieldEnter(QObject *, const QString &) override {}
    // The source list's entry and the download of it (run on a worker).
    QString EntryOrigin, EntryKind;
    TDownload Download;
    bool SourceEntry(QObject *, QString &Origin, QString &Kind) override {
        Origin = EntryOrigin;
        Kind = EntryKind;
        return !Origin.isEmpty();
    }
    TDownload SourceDownloader() override { return Download; }
};

// Keeps what the host says.
class THostVoice : public IStatusSink {
public:
    THostVoice() { SetStatusSink(this); }
    ~THostVoice() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &T) override { FText = T; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &T, bool) override { Spoken << T; }
    bool OnAirLocal() const override { return false; }
    bool Said(const QString &T) const { return Spoken.contains(T); }
    QStringList Spoken;

private:
    QString FText;
};

class THostFixture {
public:
    THostFixture() : Link(std::make_shared<TInProcessMidiLink>()), Device(Link) {
        Root = Prog.File(QStringLiteral("Launchpad"));
        QDir().mkpath(Root + QStringLiteral("/Geraete"));
        QFile::copy(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/data/Launchpad/Geraete/Novation-Mini-MK3.ini"),
                    Root + QStringLiteral("/Geraete/Novation-Mini-MK3.ini"));
        Env = std::make_unique<TFakeHostEnv>(Prog.Dir());
        TLaunchpadHost::SetLinkFactory([this] { return Link; });
    }
    ~THostFixture() {
        Host.reset();
        TLaunchpadHost::SetLinkFactory(nullptr);
        TLaunchpadHost::SetEngineFactory(nullptr);
    }

    // A page of pads (name, file) on the level APageIndex of the set "Morgen".
    void AddPage(const QString &AName, const QList<QPair<QPoint, QString>> &APads) {
        TLaunchpadStore Store(Root);
        Store.Load();
        TPadPage *Page = Store.CreatePage(AName);
        for (const auto &[At, File] : APads) {
            TPadDef D;
            D.Used = true;
            D.Row = At.x();
            D.Col = At.y();
            D.Name = QFileInfo(File).completeBaseName();
            D.FileName = Store.CopyIntoStore(File);
            D.Color = QStringLiteral("#FF0000");
            Page->SetPad(D);
        }
        Store.SavePage(Page);
        int Set = -1;
        for (int i = 0; i < Store.Sets().size(); ++i)
            if (Store.Sets()[i].Name == QLatin1String("Morgen"))
                Set = i;
        if (Set < 0)
            Set = Store.AddSet(QStringLiteral("Morgen"));
        TLevelSet S = Store.Sets()[Set];
        S.Show = QStringLiteral("Morgenshow");
        S.PageIds << Page->Id;
        Store.UpdateSet(Set, S);
    }

    void Start() { Host = std::make_unique<TLaunchpadHost>(Env.get(), Root); }

    // One host tick after the clock moved 15 ms, with the queued calls run.
    void Tick() {
        Clock.Advance(15);
        QCoreApplication::processEvents();
        Host->TimerTick();
    }
    void RunMs(int AMs) {
        for (int t = 0; t < AMs; t += 15)
            Tick();
    }
    // Ticks until ADone holds (at most AMs of real time).
    bool Until(const std::function<bool()> &ADone, int AMs = 5000) {
        QDeadlineTimer Deadline(AMs);
        while (!ADone()) {
            if (Deadline.hasExpired())
                return false;
            Tick();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    // Waits for the real peer (the playout's answer on a worker) with the
    // host's clock standing: ticking meanwhile would run the host's own
    // deadlines (a stop awaited for seconds) ahead of real time on a loaded
    // machine.
    bool UntilAnswered(const std::function<bool()> &ADone, int AMs = 5000) {
        QDeadlineTimer Deadline(AMs);
        while (!ADone()) {
            if (Deadline.hasExpired())
                return false;
            QEventLoop Loop;
            QTimer::singleShot(5, &Loop, &QEventLoop::quit);
            Loop.exec();
        }
        return true;
    }
    // Plugged in, connected and in its layout.
    bool Connect() {
        Device.PlugIn();
        return Until([this] { return Host->DeviceReady() && Device.ProgrammerMode(); });
    }
    quint64 Now() const { return quint64(Clock.MonotonicMs()); }
    void PressKey(int ALamp) { Device.PressKey(ALamp, true, Now()); }
    void ReleaseKey(int ALamp) { Device.PressKey(ALamp, false, Now()); }
    void TapKey(int ALamp) {
        PressKey(ALamp);
        Tick();
        ReleaseKey(ALamp);
        Tick();
    }

    TProgramDir Prog;
    TFakeClock Clock;
    THostVoice Voice;
    std::shared_ptr<TInProcessMidiLink> Link;
    TFakeLaunchpad Device;
    std::unique_ptr<TFakeHostEnv> Env;
    QString Root;
    std::unique_ptr<TLaunchpadHost> Host;
};

// Device lamps of the Mini MK3's programming layout.
constexpr int RightKeyLamp(int AKey) { return 99 - 10 * AKey; }
constexpr int TopKeyLamp(int AKey) { return 90 + AKey; }
constexpr int PadLampOf(int ARow, int ACol) { return 90 - 10 * ARow + ACol; }
