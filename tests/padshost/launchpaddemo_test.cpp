// A presenter's path with the Launchpad: the demo station with the
// Launchpad switched on in its profile and a Launchpad (the fake one on the
// in-process link) plugged in. The program connects it and says so, a pad
// plays the demo's jingle and says it, the right keys drive the demo's
// playout system, the level key says its page, and Ctrl+Alt+L opens and
// closes the pad window.

#include "../padplayer/fakepadengine.h"
#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "core/clock.h"
#include "launchpad/fakelaunchpad.h"
#include "pads/host/launchpadhost.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/launchpadpadform.h"
#include "pads/padservices.h"
#include "support/demostation.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/mainstate.h"

#include <QAction>
#include <QFile>
#include <QTabWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class LaunchpadDemoTest : public DemoWindowTest {
protected:
    void SetUp() override {
        TLaunchpadHost::SetLinkFactory([this] { return Link; });
        TLaunchpadHost::SetEngineFactory([this](const QString &, const QString &) { return Engine; });
        DemoWindowTest::SetUp();
    }
    void TearDown() override {
        DemoWindowTest::TearDown();
        TLaunchpadHost::SetLinkFactory(nullptr);
        TLaunchpadHost::SetEngineFactory(nullptr);
    }
    TDemoOptions Options() const override {
        TDemoOptions O;
        O.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-An")] = QStringLiteral("1");
        O.MainIni[QStringLiteral("Launchpad")][QStringLiteral("Startmodus")] = QStringLiteral("Live");
        return O;
    }
    quint64 Now() const { return quint64(Clock().MonotonicMs()); }
    void Tap(int ALamp) {
        Device.PressKey(ALamp, true, Now());
        Device.PressKey(ALamp, false, Now());
    }
    QStringList Commands() {
        QStringList R;
        for (const QString &Req : Demo.Sim().Requests()) {
            if (Req.contains(QLatin1String("getplaylist")) || Req.contains(QLatin1String("playbackinfo")))
                continue;
            const qsizetype At = Req.indexOf(QLatin1String("&pass=demo&"));
            R << QUrl::fromPercentEncoding((At >= 0 ? Req.mid(At + 11) : Req).toUtf8());
        }
        return R;
    }

    std::shared_ptr<TInProcessMidiLink> Link = std::make_shared<TInProcessMidiLink>();
    TFakeLaunchpad Device{Link};
    std::shared_ptr<TFakePadEngine> Engine = std::make_shared<TFakePadEngine>();
};

TEST_F(LaunchpadDemoTest, PresenterPlaysAPadAndDrivesThePlayoutFromTheLaunchpad)
{
    ASSERT_TRUE(Demo.Started());
    Device.PlugIn();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Launchpad verbunden")));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Launchpad bereit")));
    // The demo's page: its two jingles are lit.
    ASSERT_TRUE(TDemoStation::WaitFor([&] {
        return Device.LampNumber(81) != TLpColor() && Device.LampNumber(82) != TLpColor();
    })) << Device.Picture().toStdString();

    // A pad: the jingle plays on the live output and is said.
    Device.PressPad(1, 1, Now());
    Device.ReleasePad(1, 1, Now());
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Station ID gestartet")));
    ASSERT_EQ(Engine->Streams.size(), 1);
    EXPECT_EQ(Engine->Streams.value(1).Output, poLive);
    EXPECT_TRUE(Engine->Streams.value(1).File.endsWith(QLatin1String(".mp3")));

    // Right key 8 stops the pads; right key 3 plays the marked title (the
    // automatic mark on the next one, the demo's second entry) and clears the mark.
    Tap(19);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Alle Pads gestoppt")));
    Demo.Sim().ClearRequests();
    Tap(69);
    ASSERT_TRUE(TDemoStation::WaitFor([&] { return Commands().contains(QStringLiteral("cmd=play 2")); }))
        << Commands().join(QLatin1Char('\n')).toStdString();

    // Level key 1 says its page.
    Tap(91);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Ebene 1, Demo-Jingles")));

    // Ctrl+Alt+L opens the pad window and closes it again.
    Demo.Key(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(TDemoStation::WaitFor([] { return LaunchpadHost() && LaunchpadHost()->FForm; }));
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(TDemoStation::WaitFor([] { return LaunchpadHost() && !LaunchpadHost()->FForm; }));

    // The cable is pulled: said, and the window goes on.
    Device.Unplug();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Launchpad getrennt")));
}

// Right key 5 decides on the list once its read answered: pressed twice
// while RadioBOSS holds its answers, one stop goes in after the playing
// title, never a second one.
TEST_F(LaunchpadDemoTest, StopAfterTitlePressedTwiceQuicklyPutsInOneStop)
{
    ASSERT_TRUE(Demo.Started());
    Device.PlugIn();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Launchpad bereit")));
    ASSERT_TRUE(TDemoStation::WaitFor([] { return OnAirPos > 0; }));
    auto stops = [&] {
        return Commands().filter(QStringLiteral("action=inserttrack")).filter(QStringLiteral("stop")).size();
    };
    Demo.Sim().ClearRequests();
    Demo.Sim().Control(QStringLiteral("stall=100000"));
    Tap(49);
    Tap(49);
    // The level key after them: once its page is said, both presses were taken.
    Tap(91);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Ebene 1, Demo-Jingles")));
    Demo.Sim().Control(QStringLiteral("unstall"));
    ASSERT_TRUE(TDemoStation::WaitFor([&] {
        return stops() >= 1 && F().Entries()->PendingLive() == 0 && F().PendingRefreshes() == 0;
    })) << Commands().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stops(), 1) << Commands().join(QLatin1Char('\n')).toStdString();
}

// Right key 3 starts the entry marked, also after the presenter moved
// another entry of its file past it in the on-air list (the list reads the
// same after the move).
TEST_F(LaunchpadDemoTest, KeyThreeStartsTheMarkedEntryAfterAnotherOfItsFileWasMovedPastIt)
{
    ASSERT_TRUE(Demo.Started());
    Device.PlugIn();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Launchpad bereit")));
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(3, QStringLiteral("D:\\Jingles\\Station ID.mp3"), QString(), tgMain));
    QTreeWidget *l = F().OnAirList;
    auto settled = [&] { return F().Entries()->PendingLive() == 0 && F().PendingRefreshes() == 0; };
    ASSERT_TRUE(TDemoStation::WaitFor(settled));
    F().OnAir_RefreshList(l, false);
    ASSERT_TRUE(TDemoStation::WaitFor([&] { return settled() && l->topLevelItemCount() == 8; }));
    ASSERT_EQ(l->topLevelItem(1)->text(0), l->topLevelItem(2)->text(0));
    F().PageCtrlLeft->setCurrentWidget(F().TabOnAirPL);
    l->clearSelection();
    l->topLevelItem(2)->setSelected(true);
    F().MarkSelected();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("3, Station ID vorgemerkt")));
    l->clearSelection();
    l->topLevelItem(1)->setSelected(true);
    F().Action(QStringLiteral("PLDown1"))->trigger();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("von Position 2 nach 3 verschoben")));
    ASSERT_TRUE(TDemoStation::WaitFor(settled));
    Demo.Sim().ClearRequests();
    Tap(69);
    ASSERT_TRUE(TDemoStation::WaitFor([&] { return !Commands().filter(QStringLiteral("cmd=play")).isEmpty(); }));
    EXPECT_EQ(Commands().filter(QStringLiteral("cmd=play")), QStringList{QStringLiteral("cmd=play 2")});
}

// The pad window is no dialog: Enter on its focused Apply button applies
// all the same, as in every window of the program.
TEST_F(LaunchpadDemoTest, EnterOnThePadWindowsApplyButtonApplies)
{
    ASSERT_TRUE(Demo.Started());
    Device.PlugIn();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Launchpad bereit")));
    Demo.Key(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(TDemoStation::WaitFor([] { return LaunchpadHost() && LaunchpadHost()->FForm; }));
    TLaunchpadPadForm *Form = LaunchpadHost()->FForm;
    Form->SetEditMode(true);
    Form->SelectPad(1, 1);
    ASSERT_NE(Form->CurrentPage(), nullptr);
    const QString PageFile =
        LaunchpadHost()->Store()->Root() + QStringLiteral("/Seiten/") + Form->CurrentPage()->Id + QStringLiteral(".ini");
    Form->NameEdit()->setText(QStringLiteral("Senderkennung"));
    Form->activateWindow();
    Form->ApplyButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TDemoStation::WaitFor([&] { return Form->ApplyButton()->hasFocus(); }));
    Demo.TakeSpoken();
    Demo.Key(Form->ApplyButton(), Qt::Key_Return);
    ASSERT_TRUE(Demo.Spoken(LpText(QStringLiteral("saved"))));
    TPadDef Def;
    ASSERT_TRUE(Form->CurrentPage()->Find(1, 1, Def));
    EXPECT_EQ(Def.Name, QStringLiteral("Senderkennung"));
    QFile F(PageFile);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly)) << PageFile.toStdString();
    EXPECT_TRUE(QString::fromUtf8(F.readAll()).contains(QStringLiteral("Senderkennung")));
}

} // namespace
