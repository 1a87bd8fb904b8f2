// The pad window on the demo station, as a presenter works it by keys: the
// main window's pad key (Ctrl+Alt+L) opens it over the demo's pad set, Enter
// on the first pad plays the station ID on the "Live" output (heard on that
// null sink's monitor) and says so, the show box switches to the evening
// show (said, and remembered as the current set), and the pad key closes the
// window again, which keeps its place for the next opening.
#include "audio/audiofixtures.h"
#include "core/settings/standortini.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "pads/host/launchpadhost.h"
#include "pads/padengine.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/launchpadpadform.h"
#include "pads/ui/padgrid.h"
#include "support/demostation.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPointer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTabBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

qint64 RecordedMs(const QString &Wav) { return qMax<qint64>(0, QFileInfo(Wav).size() - 44) * 1000 / (44100 * 4); }

TLaunchpadPadForm *PadWindow() {
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *F = qobject_cast<TLaunchpadPadForm *>(W); F && F->isVisible())
            return F;
    return nullptr;
}

class DemoPadWindow : public DemoWindowTest {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        DemoWindowTest::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-An")] = QStringLiteral("1");
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-Ausgang")] = QStringLiteral("Live");
        // The pads start on the live output (the default is pre-listening).
        o.MainIni[QStringLiteral("Launchpad")][QStringLiteral("Startmodus")] = QStringLiteral("Live");
        return o;
    }
    QTemporaryDir Rec;
    TMonitorRecorder Monitor;
};

// The pads' files lie on a disk that takes its time: each waits for the gate.
class DemoPadWindowSlowDisk : public DemoPadWindow {
protected:
    void SetUp() override {
        TLaunchpadHost::SetEngineFactory([Gate = Gate](const QString &ALive, const QString &APreview) {
            auto E = TAudioPadEngine::ByNames(AudioEngine(), ALive, APreview);
            E->SetSourceOpener([Gate](const QString &AFile, int ARate, QString *AWhy) {
                Gate->tryAcquire(1, 20000);
                return TDecoderSource::Open(AFile, ARate, AWhy, TDecoderSource::TLength::WhenPlayed);
            });
            return std::shared_ptr<IPadEngine>(E);
        });
        DemoPadWindow::SetUp();
    }
    void TearDown() override {
        Gate->release(100);
        DemoPadWindow::TearDown();
        TLaunchpadHost::SetEngineFactory(nullptr);
    }
    std::shared_ptr<QSemaphore> Gate = std::make_shared<QSemaphore>();
};

} // namespace

TEST_F(DemoPadWindow, PadKeyOpensTheWindowPlaysOnLiveSwitchesTheShowAndCloses) {
    const QString Wav = Rec.filePath(QStringLiteral("live.wav"));
    ASSERT_TRUE(Monitor.Start(QStringLiteral("live.monitor"), Wav));
    ASSERT_TRUE(Demo.WaitFor([&] { return RecordedMs(Wav) >= 200; }, 10000));

    F().activateWindow();
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000)) << "the pad key opens the window";
    QPointer<TLaunchpadPadForm> Pads = PadWindow();
    EXPECT_EQ(Pads->Tabs()->tabText(0), QStringLiteral("1 Demo-Jingles"));
    EXPECT_EQ(Pads->ShowCombo()->currentText(), QStringLiteral("Demo-Sendung"));

    // Enter on the first pad plays it live and says so.
    Pads->activateWindow();
    Pads->Grid()->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return Pads->Grid()->hasFocus(); }, 5000));
    const qint64 Before = RecordedMs(Wav);
    Demo.Key(Pads->Grid(), Qt::Key_Return);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Station ID gestartet")));
    ASSERT_TRUE(Demo.WaitFor([&] { return RecordedMs(Wav) >= Before + 1500; }, 15000));
    const std::vector<float> Heard = Monitor.Stop();
    const size_t From = size_t(Before) * 44100 / 1000;
    EXPECT_GT(Peak(Heard, From), 0.05f) << "the station ID sounds on the Live output";

    // The show box switches the set; the evening show is said and kept.
    Pads->ShowCombo()->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return Pads->ShowCombo()->hasFocus(); }, 5000));
    Demo.Key(Pads->ShowCombo(), Qt::Key_Down);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Abendshow")));
    EXPECT_EQ(Pads->Tabs()->tabText(0), QStringLiteral("1 Abend"));
    EXPECT_EQ(F().IniDatei->ReadString(QStringLiteral("Launchpad"), QStringLiteral("Satz"), QString()),
              QStringLiteral("abend"));

    // The pad key on the main window closes it; its place is kept.
    F().activateWindow();
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return Pads.isNull() && PadWindow() == nullptr; }, 10000));
    const QString Place = F().IniDatei->ReadString(QStringLiteral("Launchpad"), QStringLiteral("Fenster"), QString());
    EXPECT_EQ(Place.split(QLatin1Char(',')).size(), 5) << Place.toStdString();

    // Opened again, it stands where it was and shows the evening set.
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000));
    EXPECT_EQ(PadWindow()->ShowCombo()->currentText(), QStringLiteral("Abendshow"));
    EXPECT_EQ(PadWindow()->PlacementText(), Place);
    PadWindow()->close();
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() == nullptr; }, 10000));
}

// The edit panel's source button takes the song selected in the main
// window's music list: fetched from the demo's file server into the pad
// store and put on the chosen pad, its server path kept as the origin.
TEST_F(DemoPadWindow, TheSourceButtonPutsTheSelectedSongOnAPad) {
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListSong).contains(QStringLiteral("Noon.mp3")); }));
    QTreeWidget *Songs = F().ListSong;
    for (int I = 0; I < Songs->topLevelItemCount(); ++I)
        if (Songs->topLevelItem(I)->text(0) == QLatin1String("Noon.mp3"))
            Songs->setCurrentItem(Songs->topLevelItem(I));
    F().activateWindow();
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000));
    TLaunchpadPadForm *Pads = PadWindow();
    Pads->activateWindow();
    Pads->EditButton()->click();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Bearbeiten an")));
    Pads->Grid()->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return Pads->Grid()->hasFocus(); }, 5000));
    Demo.Key(Pads->Grid(), Qt::Key_Down);
    Demo.Key(Pads->Grid(), Qt::Key_Return);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("frei")));
    Pads->SourceButton()->click();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Pad gespeichert: Noon")));

    TLaunchpadStore Store(Demo.Dir().File(QStringLiteral("Launchpad")));
    Store.Load();
    const TPadPage *Page = Store.FindPage(QStringLiteral("demo-jingles"));
    ASSERT_NE(Page, nullptr);
    TPadDef Def;
    ASSERT_TRUE(Page->Find(2, 1, Def));
    EXPECT_EQ(Def.Origin, QStringLiteral("/Music/Noon.mp3"));
    EXPECT_EQ(Def.Source, QStringLiteral("Song"));
    EXPECT_TRUE(QFileInfo::exists(Store.FilePath(Def.FileName)));
    PadWindow()->close();
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() == nullptr; }, 10000));
}

// The pad texts are built in without umlauts; the German language file gives
// the forms the voice says: Ctrl+Enter asks for pre-listening, which the
// demo's profile does not set up.
TEST_F(DemoPadWindow, PreListeningIsSaidWithItsUmlaut) {
    F().activateWindow();
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000));
    TLaunchpadPadForm *Pads = PadWindow();
    Pads->activateWindow();
    Pads->Grid()->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return Pads->Grid()->hasFocus(); }, 5000));
    Demo.Key(Pads->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Vorhör")));
    for (const QString &S : Demo.Queued())
        EXPECT_FALSE(S.contains(QStringLiteral("Vorhoer"))) << S.toStdString();
    PadWindow()->close();
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() == nullptr; }, 10000));
}

// Opened in the start output's default (pre-listening), the window says so
// as it opens and in the grid's hint, and Enter plays where it said: on the
// "Preview" output, not on air. Edit mode renames the grid after the mode.
class DemoPadWindowDefault : public DemoPadWindow {
protected:
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-An")] = QStringLiteral("1");
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-Ausgang")] = QStringLiteral("Live");
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-AusgangVorhoeren")] =
            QStringLiteral("Preview");
        return o;
    }
    TMonitorRecorder PreviewMonitor;
};

TEST_F(DemoPadWindowDefault, SaysThePreviewOutputAndEnterPlaysThere) {
    const QString LiveWav = Rec.filePath(QStringLiteral("live.wav"));
    const QString PreviewWav = Rec.filePath(QStringLiteral("preview.wav"));
    ASSERT_TRUE(Monitor.Start(QStringLiteral("live.monitor"), LiveWav));
    ASSERT_TRUE(PreviewMonitor.Start(QStringLiteral("preview.monitor"), PreviewWav));
    ASSERT_TRUE(Demo.WaitFor([&] { return RecordedMs(LiveWav) >= 200 && RecordedMs(PreviewWav) >= 200; }, 10000));

    const QString Out = Tr(QStringLiteral("Lp-out.preview"));
    ASSERT_FALSE(Out.isEmpty());
    Demo.TakeSpoken();
    F().activateWindow();
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000));
    QPointer<TLaunchpadPadForm> Pads = PadWindow();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("1/1, Station ID"))) << Demo.Queued().join('|').toStdString();
    const QStringList Opening = Demo.Queued().filter(QStringLiteral("1/1, Station ID"));
    ASSERT_FALSE(Opening.isEmpty());
    EXPECT_TRUE(Opening.first().contains(Out)) << Opening.first().toStdString();
    EXPECT_EQ(Pads->Grid()->accessibleName(), Tr(QStringLiteral("Lp-gridhint.preview")));
    EXPECT_EQ(Pads->Grid()->accessibleDescription(), Tr(QStringLiteral("Lp-gridhint.preview")));

    Pads->activateWindow();
    Pads->Grid()->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return Pads->Grid()->hasFocus(); }, 5000));
    const qint64 LiveBefore = RecordedMs(LiveWav), PreviewBefore = RecordedMs(PreviewWav);
    Demo.Key(Pads->Grid(), Qt::Key_Return);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Station ID im Vorhören gestartet")));
    ASSERT_TRUE(Demo.WaitFor([&] { return RecordedMs(PreviewWav) >= PreviewBefore + 1500 && RecordedMs(LiveWav) >= LiveBefore + 1500; }, 15000));
    const std::vector<float> Live = Monitor.Stop(), Preview = PreviewMonitor.Stop();
    EXPECT_GT(Peak(Preview, size_t(PreviewBefore) * 44100 / 1000), 0.05f) << "the station ID sounds on Preview";
    EXPECT_LT(Peak(Live, size_t(LiveBefore) * 44100 / 1000), 0.01f) << "nothing goes on air";

    // Edit mode: the grid is named after what Enter does now.
    Pads->EditButton()->click();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Bearbeiten an")));
    EXPECT_EQ(Pads->Grid()->accessibleName(), Tr(QStringLiteral("Lp-gridhint.edit")));
    Pads->close();
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() == nullptr; }, 10000));
}

// Enter on a pad whose file is on a slow disk: the window answers at once,
// Enter again says the file is still being opened (within a second), and the
// pad sounds on Live once its file is there, its start said once.
TEST_F(DemoPadWindowSlowDisk, EnterOnAPadWhoseFileIsSlowAnswersAtOnceAndPlaysWhenReady) {
    const QString Wav = Rec.filePath(QStringLiteral("live.wav"));
    ASSERT_TRUE(Monitor.Start(QStringLiteral("live.monitor"), Wav));
    ASSERT_TRUE(Demo.WaitFor([&] { return RecordedMs(Wav) >= 200; }, 10000));
    F().activateWindow();
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000));
    QPointer<TLaunchpadPadForm> Pads = PadWindow();
    Pads->activateWindow();
    Pads->Grid()->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return Pads->Grid()->hasFocus(); }, 5000));
    Demo.TakeSpoken();

    QElapsedTimer Took;
    Took.start();
    Demo.Key(Pads->Grid(), Qt::Key_Return);
    Demo.Key(Pads->Grid(), Qt::Key_Return);
    EXPECT_LT(Took.elapsed(), 500) << "the window waited for the file";
    ASSERT_TRUE(Demo.Spoken(LpFormat(QStringLiteral("s.opening"), {QStringLiteral("Station ID")}), 1000));
    const qint64 Before = RecordedMs(Wav);
    Gate->release(100);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Station ID gestartet")));
    ASSERT_TRUE(Demo.WaitFor([&] { return RecordedMs(Wav) >= Before + 1500; }, 15000));
    const std::vector<float> Heard = Monitor.Stop();
    EXPECT_GT(Peak(Heard, size_t(Before) * 44100 / 1000), 0.05f) << "the station ID sounds on the Live output";
    EXPECT_FALSE(Demo.TakeSpoken().join(QStringLiteral(" | ")).contains(QStringLiteral("gestartet")))
        << "its start said once";
    PadWindow()->close();
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() == nullptr; }, 10000));
}
