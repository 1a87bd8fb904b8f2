// The main window's audio start-up: the main output and the recording device
// chosen by name (fake devices, and PulseAudio's null sinks on the rig), the
// reports of devices that fail, what the close writes back, and the layout
// of the player buttons.
#include "../audio/fakeaudiobackend.h"
#include "../padplayer/tonewav.h"
#include "mainwindow/audio/mainaudio.h"
#include "mainwindow/audio/mainrecorder.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/audiolayercheck.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "platform/inifile.h"
#include "speechprobe.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include "settings/ui/settingsaudiopage.h"
#include "settings/ui/settingsform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>

TEST(PlayerButtons, WidthsFitTheirCaptionsAndTheRoom) {
    struct Case {
        QList<int> Text, Glyph;
        int Room;
        QList<int> Widths;
    } cases[] = {
        // Short captions: 75 pixels each; enough room changes nothing.
        {{30, 40, 20, 30, 25}, {0, 0, 0, 0, 0}, 800, {75, 75, 75, 75, 75}},
        // Exactly 60 with the glyph is still short; 61 is caption + glyph + 14.
        {{44, 45, 20, 30, 25}, {16, 16, 0, 0, 0}, 0, {75, 75, 75, 75, 75}},
        {{45, 90, 20, 30, 25}, {16, 0, 0, 0, 0}, 0, {75, 104, 75, 75, 75}},
        // Too little room: the widest loses one pixel at a time (the first
        // of equals), 24 pixels of the room are margins.
        {{120, 120, 20, 30, 25}, {0, 0, 0, 0, 0}, 24 + 134 + 134 + 75 * 3 - 10, {129, 129, 75, 75, 75}},
        {{120, 100, 20, 30, 25}, {0, 0, 0, 0, 0}, 24 + 134 + 114 + 75 * 3 - 21, {113, 114, 75, 75, 75}},
        // Never below 50: a hopeless room stops there.
        {{30, 40, 20, 30, 25}, {0, 0, 0, 0, 0}, 100, {50, 50, 50, 50, 50}},
        // No room known (the bar not laid out): nothing shrinks.
        {{120, 40, 20, 30, 25}, {0, 0, 0, 0, 0}, -5, {134, 75, 75, 75, 75}},
    };
    for (const Case &c : cases) {
        QList<TButtonMeasure> m;
        for (int i = 0; i < c.Text.size(); ++i)
            m << TButtonMeasure{c.Text[i], c.Glyph[i]};
        EXPECT_EQ(PlayerButtonWidths(m, c.Room), c.Widths) << c.Room;
    }
    EXPECT_EQ(PlayerButtonLefts({75, 80, 75}), (QList<int>{1, 82, 168}));
}

TEST(AudioLayer, TheLoadedLibrariesFit) {
    QString detail;
    EXPECT_TRUE(AudioLayerCheck(&detail)) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QLatin1String("libavcodec"))) << detail.toStdString();
}

namespace {
struct TFakeDevices {
    TFakeAudioBackend *Backend = new TFakeAudioBackend();
    TAudioEngine Engine{std::unique_ptr<IAudioBackend>(Backend)};
    TFakeDevices() {
        Backend->OutputList = {FakeDevice(QStringLiteral("Lautsprecher"), "spk", true),
                               FakeDevice(QStringLiteral("Studio"), "studio1"),
                               FakeDevice(QStringLiteral("Studio"), "studio2"),
                               FakeDevice(QStringLiteral("Kaputt"), "broken")};
        Backend->InputList = {FakeDevice(QStringLiteral("Mikrofon"), "mic", true),
                              FakeDevice(QStringLiteral("Pult"), "desk1"), FakeDevice(QStringLiteral("Pult"), "desk2"),
                              FakeDevice(QStringLiteral("Kaputt"), "broken-in")};
        Backend->FailingIds = {"broken", "broken-in"};
    }
};
} // namespace

TEST(MainDevices, OutputAndInputByName) {
    TFakeDevices d;
    struct Case {
        const char *Name;
        QByteArray Id;
        bool Failed;
    } outs[] = {
        {"Default", "spk", false},
        {"", "spk", false},
        {"Gibt es nicht", "spk", false}, // a name no device has: the default, no error
        {"studio", "spk", false},        // names are compared exactly
        {"Studio", "studio2", false},    // the last of equal names wins
        {"Kaputt", "spk", true},         // a device that fails: reported, the default plays
    };
    for (const Case &c : outs) {
        bool failed = false;
        auto out = OpenMainOutput(d.Engine, QString::fromUtf8(c.Name), failed);
        ASSERT_TRUE(out) << c.Name;
        EXPECT_EQ(out->Device().Id, c.Id) << c.Name;
        EXPECT_EQ(failed, c.Failed) << c.Name;
    }

    struct InCase {
        const char *Name;
        const char *InUse;
        int NamedFailures;
        bool DefaultFailed, Ok;
    } ins[] = {
        {"Default", "Mikrofon", 0, false, true},
        {"Pult", "Pult", 0, false, true},
        {"Nirgends", "Mikrofon", 0, false, true},
        // A failing device is reported and keeps recording off, even when the default works.
        {"Kaputt", "Mikrofon", 1, false, false},
    };
    for (const InCase &c : ins) {
        const TMainInput in = ChooseMainInput(d.Engine, QString::fromUtf8(c.Name));
        EXPECT_EQ(in.InUse, QString::fromUtf8(c.InUse)) << c.Name;
        EXPECT_EQ(in.NamedFailures, c.NamedFailures) << c.Name;
        EXPECT_EQ(in.DefaultFailed, c.DefaultFailed) << c.Name;
        EXPECT_EQ(in.RecordingOk(), c.Ok) << c.Name;
    }
    // The inputs were only tried: none stays open.
    EXPECT_TRUE(d.Backend->Ins.empty());
    // The default failing too leaves no recording device at all.
    d.Backend->FailingIds << "mic";
    const TMainInput none = ChooseMainInput(d.Engine, QStringLiteral("Kaputt"));
    EXPECT_TRUE(none.InUse.isEmpty());
    EXPECT_TRUE(none.DefaultFailed);
    EXPECT_FALSE(none.RecordingOk());
}

namespace {
class MainAudioStart : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainState();
        SetAudioEngineForTests(&Devices.Engine);
    }
    void TearDown() override {
        Form.reset();
        SetAudioEngineForTests(nullptr);
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TFakeDevices Devices;
    std::unique_ptr<TMainForm> Form;
};
} // namespace

TEST_F(MainAudioStart, FailingDevicesAreReportedAndTheDefaultPlays) {
    Dir.InstallLanguageFiles();
    Dir.WriteText(QStringLiteral("Kalvora.ini"),
                  QStringLiteral("[Init]\r\nAudioausgabe=Kaputt\r\nAudioquelle=Kaputt\r\nEncoding=2\r\n"));
    Form = std::make_unique<TMainForm>();
    // Both failures are shown in a box and left in the status bar.
    QStringList boxes;
    for (const auto &q : Dialogs.Questions)
        boxes << q.Text;
    EXPECT_TRUE(boxes.join(QLatin1Char('|')).contains(QStringLiteral("Aufnahmegerät"))) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes.join(QLatin1Char('|')).contains(QStringLiteral("Ausgabegerät"))) << boxes.join('|').toStdString();
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("Ausgabegerät kann nicht geöffnet werden")))
        << StatusPanelText().toStdString();
    // The default output plays instead; recording stays off for the run.
    EXPECT_EQ(OutDevice, QStringLiteral("Lautsprecher"));
    ASSERT_TRUE(Form->MainAudio().Output());
    EXPECT_EQ(Form->MainAudio().Output()->Device().Id, QByteArray("spk"));
    EXPECT_FALSE(Form->bRecord->isEnabled());
    EXPECT_EQ(RecFormat, 2);

    // The close writes back "Encoding" as read, and no device key it did not read.
    Form.reset();
    TIniFile ini(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Init"), QStringLiteral("Encoding"), {}), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Init"), QStringLiteral("Audioausgabe"), {}), QStringLiteral("Kaputt"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Init"), QStringLiteral("RecVolume")));
}

TEST_F(MainAudioStart, NamedDevicesAreUsedWithoutAWord) {
    Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\r\nAudioausgabe=Studio\r\nAudioquelle=Pult\r\n"));
    Form = std::make_unique<TMainForm>();
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(OutDevice, QStringLiteral("Studio"));
    EXPECT_EQ(Form->MainAudio().Output()->Device().Id, QByteArray("studio2"));
    EXPECT_EQ(RecDevice, QStringLiteral("Pult"));
    EXPECT_TRUE(Form->MainAudio().RecordingOk());
    EXPECT_EQ(RecFormat, 1); // "Encoding" missing: MP3
    EXPECT_EQ(RecVolume, 10);

    // A location change opens the output again by the stored name.
    Form->IniDatei->WriteString(QStringLiteral("Init"), QStringLiteral("Audioausgabe"), QStringLiteral("Lautsprecher"));
    Form->ApplyMainOutput();
    EXPECT_EQ(OutDevice, QStringLiteral("Lautsprecher"));
    EXPECT_FALSE(Form->BitBtnPlay->isEnabled());
    Form->IniDatei->WriteString(QStringLiteral("Init"), QStringLiteral("Audioausgabe"), QStringLiteral("Kaputt"));
    Form->ApplyMainOutput();
    EXPECT_EQ(OutDevice, QStringLiteral("Lautsprecher"));
    EXPECT_EQ(Dialogs.Questions.size(), 1);
}

// A driver that throws while a device opens: said and shown with its own
// text, logged, and the program starts (without that device).
TEST_F(MainAudioStart, ADeviceThatThrowsIsReportedAndTheProgramStarts) {
    Dir.InstallLanguageFiles();
    Devices.Backend->OutputList << FakeDevice(QStringLiteral("Wirft"), "throws");
    Devices.Backend->InputList << FakeDevice(QStringLiteral("Wirft"), "throws-in");
    Devices.Backend->ThrowingIds = {"throws", "throws-in"};
    Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\r\nAudioausgabe=Wirft\r\nAudioquelle=Wirft\r\n"));
    Form = std::make_unique<TMainForm>();
    EXPECT_FALSE(Form->Terminating());
    QStringList boxes;
    for (const auto &q : Dialogs.Questions)
        boxes << q.Text;
    const QString inp = Tr(QStringLiteral("Set-Err-Init-Inp")), out = Tr(QStringLiteral("Set-Err-Init-Out"));
    ASSERT_FALSE(inp.startsWith(QStringLiteral("Set-Err"))) << "the text is missing in the language file";
    EXPECT_TRUE(boxes.contains(inp)) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes.contains(out)) << boxes.join('|').toStdString();
    EXPECT_TRUE(StatusPanelText().contains(out)) << StatusPanelText().toStdString();
    EXPECT_FALSE(Form->bRecord->isEnabled());
    EXPECT_FALSE(Form->MainAudio().Output());
    EXPECT_TRUE(OutDevice.isEmpty());
    const QString log = Dir.ReadText(QStringLiteral("Kalvora.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("BASS recording init failed"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("BASS output init failed"))) << log.toStdString();

    // A location change to a working device brings the output back.
    Form->IniDatei->WriteString(QStringLiteral("Init"), QStringLiteral("Audioausgabe"), QStringLiteral("Studio"));
    Form->ApplyMainOutput();
    ASSERT_TRUE(Form->MainAudio().Output());
    EXPECT_EQ(OutDevice, QStringLiteral("Studio"));
}

// The real devices: PulseAudio with its null sinks "Live" and "Preview" and
// the input "Live-In".
namespace {
// The window's side of the recorder, reduced to what it reports.
class TReportingRecorderHost : public IRecorderHost {
public:
    QString Temp;
    QStringList Reports;
    int Format = 2;
    QString ProgramDir;
    TRecordSetup Setup() override {
        TRecordSetup s;
        s.Format = Format;
        s.TempDir = Temp;
        s.ProgramDir = ProgramDir;
        return s;
    }
    QString VTDir() override { return QStringLiteral("/VoiceTracks"); }
    TFileServerSettings Server;
    TFileServerSettings ServerSettings() override { return Server; }
    void FreePlayer() override {}
    bool LoadIntoPlayer(const QString &, const QString &) override { return false; }
    bool MayFreePlayer(TPlayerFreedFor) override { return true; }
    QString Held; // the file the player holds
    bool PlayerHolds(const QString &File) override { return !Held.isEmpty() && File == Held; }
    void TakeOnServer(const QString &File, const QString &, const QString &LocalFile, const TServerOrigin &) override {
        if (File == Held)
            HeldNow = LocalFile;
    }
    QString HeldNow; // where the held take stands after its upload
    void ShowRecording(TRecState) override {}
    void ShowRecorded(qint64) override {}
    void Report(const QString &Text, bool) override { Reports << Text; }
    QString PendingFolder() override { return Temp + QStringLiteral("/pending"); }
    void ShowUploaded(const QString &, const QString &) override {}
};
} // namespace

TEST(MainRecorderStart, WithoutARecordingDeviceThePresenterHearsItInTheProgramsLanguage) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    QTemporaryDir temp;
    TFakeAudioBackend machine; // no recording device at all
    TReportingRecorderHost host;
    host.Temp = temp.path();
    TMainRecorder rec(host, &machine);
    rec.Toggle();
    EXPECT_FALSE(rec.Recording());
    EXPECT_EQ(host.Reports, QStringList{Tr(QStringLiteral("Rec-Err-No-Input"))});
    for (const QString &r : host.Reports)
        EXPECT_FALSE(r.contains(QStringLiteral("no recording device"))) << r.toStdString();
}

// Stop pressed while the encoder is still coming up and before the input
// delivered anything: the encoder is ended, its file goes, nothing is
// listed as pending, and the presenter hears that nothing was recorded.
TEST(MainRecorderStart, StopBeforeTheEncoderStandsAndBeforeAnythingWasRecordedLeavesNothing) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("en")));
    QTemporaryDir temp;
    // A stand-in for lame that tells its process number and never reads.
    const QString pidFile = dir.File(QStringLiteral("lame.pid"));
    dir.WriteText(QStringLiteral("lame"), QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 60\n").arg(pidFile));
    ASSERT_TRUE(QFile::setPermissions(dir.File(QStringLiteral("lame")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    TFakeAudioBackend machine;
    machine.InputList = {FakeDevice(QStringLiteral("Mic"), "mic", true)};
    TReportingRecorderHost host;
    host.Temp = temp.path();
    host.Format = 1;
    host.ProgramDir = dir.Dir();
    TMainRecorder rec(host, &machine);

    rec.Toggle();
    EXPECT_TRUE(rec.Recording());
    EXPECT_TRUE(rec.Recorder().Starting());
    EXPECT_EQ(host.Reports, QStringList{Tr(QStringLiteral("Rec-Rec-Wait-Msg"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dir.ReadText(QStringLiteral("lame.pid")).trimmed().toInt() > 0; }, 10000));
    const pid_t encoder = pid_t(dir.ReadText(QStringLiteral("lame.pid")).trimmed().toInt());
    ASSERT_EQ(::kill(encoder, 0), 0);

    rec.Toggle();
    EXPECT_FALSE(rec.Recording());
    EXPECT_FALSE(rec.Recorder().Starting());
    EXPECT_EQ(host.Reports, (QStringList{Tr(QStringLiteral("Rec-Rec-Wait-Msg")), Tr(QStringLiteral("Rec-Rec-Cancel-Msg"))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.UploadRunning(); }, 10000));
    errno = 0;
    EXPECT_EQ(::kill(encoder, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty()) << QDir(temp.path()).entryList().join('|').toStdString();
    EXPECT_TRUE(rec.Pending().Takes().isEmpty());
    EXPECT_EQ(host.Reports.size(), 2);
}

// A take that waited since an earlier run (its instance ended), and two
// instances sharing the pending list start: it goes up once, from the one
// that claimed it; the other leaves it. Meanwhile the list's lock, held by
// a third party, never holds the window.
TEST(MainRecorderPending, TwoInstancesUploadAWaitingTakeOnce) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("en")));
    QTemporaryDir temp, server;
    ASSERT_TRUE(QDir().mkpath(server.filePath(QStringLiteral("VoiceTracks"))));
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("pending"))));
    const QString pendingDir = temp.filePath(QStringLiteral("pending"));
    TPendingTake take;
    take.File = pendingDir + QStringLiteral("/take.wav");
    ASSERT_TRUE(WriteToneWav(take.File, 1.0, 0.3));
    take.Name = QStringLiteral("VT - 2025-01-01_10-00-00.wav");
    take.Dir = QStringLiteral("/VoiceTracks");
    take.Ext = QStringLiteral(".wav");
    take.Frames = 44100;
    {
        TPendingTakes earlier(pendingDir);
        ASSERT_TRUE(earlier.Add(take, false));
    }
    // The instance that listed it ended long ago: its claim names no running program.
    {
        QFile f(pendingDir + QStringLiteral("/takes.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonArray a = QJsonDocument::fromJson(f.readAll()).array();
        f.close();
        QJsonObject o = a.at(0).toObject();
        o.insert(QStringLiteral("claim"), QStringLiteral("elsewhere 1 gone"));
        o.insert(QStringLiteral("claimtime"), 0.0);
        a.replace(0, o);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(a).toJson());
    }
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = server.path();
    s.Roots = {{QStringLiteral("/"), QString(), server.path() + QLatin1Char('/')}};
    TFakeAudioBackend machine;
    TReportingRecorderHost a, b;
    for (TReportingRecorderHost *h : {&a, &b}) {
        h->Temp = temp.path();
        h->Server = s;
    }
    // Someone else changes the list: the lock is held while both start.
    auto lock = std::make_unique<QLockFile>(pendingDir + QStringLiteral("/takes.json.lock"));
    ASSERT_TRUE(lock->tryLock(0));
    TMainRecorder ra(a, &machine), rb(b, &machine);
    // Their first retry runs from the event loop; the window is back at once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ra.PendingListBusy());
    EXPECT_TRUE(rb.PendingListBusy());
    lock.reset();
    const QString done = TransLang(QStringLiteral("Rec-Upl-Done-Msg"), {take.Name});
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.Reports.contains(done) || b.Reports.contains(done); }, 20000))
        << a.Reports.join('|').toStdString() << " / " << b.Reports.join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ra.UploadRunning() && !rb.UploadRunning(); }, 20000));
    EXPECT_EQ(a.Reports.count(done) + b.Reports.count(done), 1);
    EXPECT_EQ(QDir(server.filePath(QStringLiteral("VoiceTracks"))).entryList(QDir::Files), QStringList{take.Name});
    EXPECT_TRUE(TPendingTakes(pendingDir).Takes().isEmpty());
}

// Takes that waited since an earlier run go up at the start, which says how
// many in words that fit the number; once a take stands on the server, its
// copy leaves the pending folder, also the one the player still holds (that
// one moves to where the player finds it).
TEST(MainRecorderPending, TheStartSaysHowManyGoUpAndTheirCopiesLeave) {
    struct TCase {
        const char *Lang;
        int Takes;
        bool Held;
        const char *Said;
    } cases[] = {
        {"de", 1, false, "1 früher aufgenommene Moderation wird jetzt hochgeladen"},
        {"de", 3, true, "3 früher aufgenommene Moderationen werden jetzt hochgeladen"},
        {"en", 1, true, "1 voice track recorded earlier is being uploaded now"},
        {"en", 2, false, "2 voice tracks recorded earlier are being uploaded now"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Lang) + " " + std::to_string(c.Takes) + (c.Held ? " held" : ""));
        TProgramDir dir;
        dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QString::fromLatin1(c.Lang)));
        QTemporaryDir temp, server;
        ASSERT_TRUE(QDir().mkpath(server.filePath(QStringLiteral("VoiceTracks"))));
        const QString pendingDir = temp.filePath(QStringLiteral("pending"));
        ASSERT_TRUE(QDir().mkpath(pendingDir));
        QStringList names;
        {
            TPendingTakes earlier(pendingDir);
            for (int i = 0; i < c.Takes; ++i) {
                TPendingTake take;
                take.File = pendingDir + QStringLiteral("/kvx_rec_%1.wav").arg(i);
                ASSERT_TRUE(WriteToneWav(take.File, 0.5, 0.3));
                take.Name = QStringLiteral("VT - 2025-01-01_10-00-0%1.wav").arg(i);
                take.Dir = QStringLiteral("/VoiceTracks");
                take.Ext = QStringLiteral(".wav");
                take.Frames = 22050;
                ASSERT_TRUE(earlier.Add(take, false));
                names << take.Name;
            }
            earlier.Release(); // its instance ended: nobody claims them
        }
        TFileServerSettings s;
        s.Mode = fmLocal;
        s.Host = server.path();
        s.Roots = {{QStringLiteral("/"), QString(), server.path() + QLatin1Char('/')}};
        TFakeAudioBackend machine;
        TReportingRecorderHost host;
        host.Temp = temp.path();
        host.Server = s;
        if (c.Held)
            host.Held = pendingDir + QStringLiteral("/kvx_rec_0.wav");
        TMainRecorder rec(host, &machine);
        const QString said = QString::fromUtf8(c.Said);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.Reports.contains(said); }, 20000))
            << host.Reports.join('|').toStdString();
        const QString upped =
            TransLang(QStringLiteral("Rec-Upl-Done-Msg"), {QStringLiteral("\x01")}).section(QLatin1Char('\x01'), 0, 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::count_if(host.Reports.begin(), host.Reports.end(),
                                     [&](const QString &r) { return r.startsWith(upped); }) == c.Takes &&
                       !rec.UploadRunning();
            },
            20000))
            << host.Reports.join('|').toStdString();
        names.sort();
        EXPECT_EQ(QDir(server.filePath(QStringLiteral("VoiceTracks"))).entryList(QDir::Files), names);
        EXPECT_TRUE(TPendingTakes(pendingDir).Takes().isEmpty());
        // No take is left in the pending folder, held or not.
        EXPECT_EQ(QDir(pendingDir).entryList({QStringLiteral("kvx_rec_*")}, QDir::Files), QStringList());
        if (c.Held) {
            // The player is told where its take stands now.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !host.HeldNow.isEmpty(); }, 20000));
            EXPECT_TRUE(QFileInfo::exists(host.HeldNow)) << host.HeldNow.toStdString();
            EXPECT_FALSE(host.HeldNow.startsWith(pendingDir)) << host.HeldNow.toStdString();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.PendingListBusy(); }, 20000));
    }
}

TEST(MainDevicesRig, NullSinksByName) {
    KV_REQUIRE_RIG("KV_PULSE");
    TAudioEngine &e = AudioEngine();
    ASSERT_TRUE(e.OutputNames().contains(QStringLiteral("Preview"))) << e.OutputNames().join('|').toStdString();
    bool failed = true;
    auto out = OpenMainOutput(e, QStringLiteral("Preview"), failed);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Device().Name, QStringLiteral("Preview"));
    EXPECT_FALSE(failed);
    out.reset();
    // A name that the machine does not have: the system default ("Live" on the rig).
    out = OpenMainOutput(e, QStringLiteral("Studio 3"), failed);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->IsNull());
    EXPECT_FALSE(failed);
    EXPECT_EQ(out->Device().Name, QStringLiteral("Live"));
    out.reset();

    const TMainInput in = ChooseMainInput(e, QStringLiteral("Live-In"));
    EXPECT_EQ(in.InUse, QStringLiteral("Live-In"));
    EXPECT_TRUE(in.RecordingOk());
    const TMainInput def = ChooseMainInput(e, QStringLiteral("Default"));
    EXPECT_FALSE(def.InUse.isEmpty());
    EXPECT_TRUE(def.RecordingOk());
}

// OK in the settings dialog with another output chosen: the main output is
// opened on it by name at once, on the rig's null sinks.
TEST(MainDevicesRig, AnOutputChosenInTheSettingsIsOpenedAfterOk) {
    KV_REQUIRE_RIG("KV_PULSE");
    ResetMainState();
    TProgramDir dir;
    TScriptedDialogs dialogs;
    dialogs.RunModals << QStringLiteral("Settings");
    dir.InstallLanguageFiles();
    dir.WriteText(QStringLiteral("Servers.ini"), QStringLiteral("[Server:Standard]\nFTP-Passive=4\nFTP-Host=") +
                                                     dir.Dir() + QStringLiteral("\n"));
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nVers-Upd-Rem=0\nAudioausgabe=Live\n"));
    auto form = std::make_unique<TMainForm>();
    form->Timer1->stop();
    form->show();
    QApplication::setActiveWindow(form.get());
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->MainAudio().Output());
    EXPECT_EQ(form->MainAudio().Output()->Device().Name, QStringLiteral("Live"));

    bool saw = false;
    QString chosen;
    QTimer::singleShot(0, [&] {
        auto *dlg = dynamic_cast<TFormSettings *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        saw = true;
        QApplication::setActiveWindow(dlg);
        dlg->PageCtrlSet->setCurrentWidget(dlg->TabPrefAudio);
        QComboBox *outs = dlg->TabPrefAudio->cbOutput;
        outs->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const int want = outs->findText(QStringLiteral("Preview"));
        for (int i = 0; i < 10 && want >= 0 && outs->currentIndex() != want; ++i)
            QTest::keyClick(outs, want > outs->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        chosen = outs->currentText();
        dlg->ButtonSave->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dlg->ButtonSave, Qt::Key_Space);
        if (dlg->isVisible())
            dlg->reject();
    });
    QTest::keyClick(form.get(), Qt::Key_F10);
    ASSERT_TRUE(saw);
    ASSERT_EQ(chosen, QStringLiteral("Preview"));
    EXPECT_EQ(TIniFile(dir.File(QStringLiteral("Kalvora.ini")), false)
                  .ReadString(QStringLiteral("Init"), QStringLiteral("Audioausgabe"), QString()),
              QStringLiteral("Preview"));
    ASSERT_TRUE(form->MainAudio().Output());
    EXPECT_EQ(form->MainAudio().Output()->Device().Name, QStringLiteral("Preview"));
    EXPECT_FALSE(form->MainAudio().Output()->IsNull());
    EXPECT_EQ(OutDevice, QStringLiteral("Preview"));
    form.reset();
}
