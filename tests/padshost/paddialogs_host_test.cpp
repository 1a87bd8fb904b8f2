// The settings and management dialogs opened by keys from the pad window of
// a running host: what they say, what they store, and what the host applies
// afterwards (the window opened again, pads stopped only after changes).

#include "../padplayer/fakepadengine.h"
#include "../padplayer/tonewav.h"
#include "../padsui/padsuifixture.h"
#include "backend/backendtypes.h"
#include "hostfixture.h"
#include "pads/ui/launchpadpadform.h"
#include "pads/ui/padmanageform.h"
#include "pads/ui/padsettingsform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSemaphore>
#include "core/netpool.h"
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The main window's side of focus descriptions: what reaches the voice guide.
class TSayingEnv : public TFakeHostEnv {
public:
    using TFakeHostEnv::TFakeHostEnv;
    QStringList Said;
    void FieldEnter(QObject *, const QString &D) override { Said << D; }
};

QByteArray Bytes(const QString &APath)
{
    QFile F(APath);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(none)");
}

class PadDialogsFromWindow : public testing::Test, public THostFixture {
protected:
    void SetUp() override
    {
        Saying = new TSayingEnv(Prog.Dir());
        Env.reset(Saying);
        Engine = std::make_shared<TFakePadEngine>();
        TLaunchpadHost::SetEngineFactory([this](const QString &, const QString &) { return Engine; });
        Jingle = Prog.File(QStringLiteral("Tusch.wav"));
        ASSERT_TRUE(WriteToneWav(Jingle, 0.2, 0.5));
        AddPage(QStringLiteral("Jingles"), {{QPoint(1, 1), Jingle}});
        Env->Ini.WriteString(QStringLiteral("Launchpad"), QStringLiteral("Startmodus"), QStringLiteral("Live"));
        SetActiveKind(bkRadioBOSS);
        Dialogs.RunModals << QStringLiteral("PadSettings") << QStringLiteral("PadManage");
        Start();
        Host->ToggleWindow();
        ASSERT_TRUE(Window());
    }
    TLaunchpadPadForm *Window() const { return Host->FForm; }
    // Presses a button of the window by keys (focus, then Space).
    void PressByKeys(QPushButton *AButton)
    {
        QApplication::setActiveWindow(AButton->window());
        AButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(AButton, Qt::Key_Space);
    }
    // Runs the queued follow-ups until the window is open again (a new one).
    bool Reopened(const QPointer<TLaunchpadPadForm> &AOld)
    {
        return WaitUntil([&] { return AOld.isNull() && Window() && Window()->isVisible(); });
    }
    bool PadPlaying() const
    {
        for (const auto &S : Engine->Streams)
            if (S.Playing)
                return true;
        return false;
    }

    TScriptedDialogs Dialogs;
    TSayingEnv *Saying = nullptr;
    std::shared_ptr<TFakePadEngine> Engine;
    QString Jingle;
};

} // namespace

TEST_F(PadDialogsFromWindow, SettingsByKeysStoreAppliesAndReopensTheWindow)
{
    QPointer<TLaunchpadPadForm> Old = Window();
    bool Saw = false;
    WhenModal<TSettingsForm>(
        [&](TSettingsForm &F) {
            EXPECT_EQ(Saying->Said.last(), "Geraet");
            QTest::keyClick(F.FDeviceCombo, Qt::Key_Tab);
            EXPECT_EQ(Saying->Said.last(), "Tippzeit (ms)");
            QTest::keyClick(F.FTapEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(F.FTapEdit, "700");
            F.FFadeEdit->setFocus(Qt::TabFocusReason);
            QTest::keyClick(F.FFadeEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(F.FFadeEdit, "1200");
            F.FOk->setFocus(Qt::TabFocusReason);
            QTest::keyClick(F.FOk, Qt::Key_Return);
        },
        &Saw);
    PressByKeys(Window()->SettingsButton());
    ASSERT_TRUE(Saw);
    // Applied at once, then the window is opened again after the event.
    EXPECT_EQ(Host->FadeoutMs(), 1200);
    EXPECT_EQ(Env->Ini.ReadInteger("Launchpad", "TippzeitMs", 0), 700);
    EXPECT_EQ(Env->Ini.ReadInteger("Launchpad", "AusblendenMs", 0), 1200);
    EXPECT_EQ(Env->Ini.ReadString("Launchpad", "Startmodus", ""), "Live");
    EXPECT_TRUE(Reopened(Old));
}

TEST_F(PadDialogsFromWindow, SettingsEscWritesNothingAndKeepsTheWindow)
{
    const QByteArray Main = Bytes(Env->Ini.FileName()), Servers = Bytes(Env->Servers.FileName());
    QPointer<TLaunchpadPadForm> Old = Window();
    bool Saw = false;
    WhenModal<TSettingsForm>(
        [&](TSettingsForm &F) {
            QTest::keyClicks(F.FTapEdit, "9");
            QTest::keyClick(F.FTapEdit, Qt::Key_Escape);
        },
        &Saw);
    PressByKeys(Window()->SettingsButton());
    ASSERT_TRUE(Saw);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Old.isNull());
    EXPECT_EQ(Window(), Old.data());
    EXPECT_EQ(Bytes(Env->Ini.FileName()), Main);
    EXPECT_EQ(Bytes(Env->Servers.FileName()), Servers);
}

TEST_F(PadDialogsFromWindow, ManageByKeysChangesStopThePadsWithoutChangesTheyPlayOn)
{
    TPadPage *Page = Host->Store()->Pages().first();
    TPadDef D;
    ASSERT_TRUE(Page->Find(1, 1, D));
    Host->Player()->PadDown(Host->Store()->PadSpec(Page, D), false);
    ASSERT_TRUE(PadPlaying());

    // Esc without changes: nothing on disk, the pad plays on, the window is back.
    const QByteArray Sets = Bytes(Root + "/Saetze.ini");
    QPointer<TLaunchpadPadForm> Old = Window();
    bool Saw = false;
    WhenModal<TManageForm>(
        [&](TManageForm &F) {
            EXPECT_EQ(Saying->Said.last(), "Seiten, Liste: Name Jingles, Pads 1, In Saetzen Morgen");
            QTest::keyClick(F.FPageList, Qt::Key_Escape);
        },
        &Saw);
    PressByKeys(Window()->ManageButton());
    ASSERT_TRUE(Reopened(Old));
    EXPECT_TRUE(Saw);
    EXPECT_EQ(Bytes(Root + "/Saetze.ini"), Sets);
    EXPECT_TRUE(PadPlaying());

    // A new set by keys: stored, the pads stop, the current set stays.
    Dialogs.InputAnswers = {QStringLiteral("Abend")};
    Old = Window();
    Saw = false;
    WhenModal<TManageForm>(
        [&](TManageForm &F) {
            QTest::keyClick(F.FTabs->tabBar(), Qt::Key_Right);
            F.FSetNew->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(Saying->Said.last(), "Neu");
            QTest::keyClick(F.FSetNew, Qt::Key_Space);
            EXPECT_EQ(F.FSetList->topLevelItemCount(), 2);
            QTest::keyClick(F.FSetNew, Qt::Key_Escape);
        },
        &Saw);
    PressByKeys(Window()->ManageButton());
    ASSERT_TRUE(Reopened(Old));
    EXPECT_TRUE(Saw);
    EXPECT_FALSE(PadPlaying());
    ASSERT_EQ(Host->Store()->Sets().size(), 2);
    EXPECT_EQ(Host->CurrentSet()->Name, "Morgen");
    EXPECT_EQ(Env->Ini.ReadString("Launchpad", "Satz", ""), "morgen");
}

TEST_F(PadDialogsFromWindow, OnlyAChangedDeviceIsConnectedAnew)
{
    ASSERT_TRUE(QFile::copy(Root + "/Geraete/Novation-Mini-MK3.ini", Root + "/Geraete/Novation-Zweit.ini"));
    ASSERT_TRUE(Connect()) << Device.Picture().toStdString();
    const auto Connects = [&] { return Voice.Spoken.count(QStringLiteral("Launchpad verbunden")); };
    ASSERT_EQ(Connects(), 1);

    // Only the tap time: the same ports, still connected.
    QPointer<TLaunchpadPadForm> Old = Window();
    WhenModal<TSettingsForm>([&](TSettingsForm &F) {
        F.FTapEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(F.FTapEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(F.FTapEdit, "300");
        F.FOk->click();
    });
    PressByKeys(Window()->SettingsButton());
    ASSERT_TRUE(Reopened(Old));
    RunMs(500);
    EXPECT_EQ(Connects(), 1);
    EXPECT_TRUE(Host->DeviceReady());

    // Another device profile: the old ports are dropped, the new ones open.
    Old = Window();
    WhenModal<TSettingsForm>([&](TSettingsForm &F) {
        ASSERT_EQ(F.FDeviceCombo->count(), 2);
        QTest::keyClick(F.FDeviceCombo, Qt::Key_Down);
        F.FOk->click();
    });
    PressByKeys(Window()->SettingsButton());
    ASSERT_TRUE(Reopened(Old));
    EXPECT_EQ(Env->Ini.ReadString("Launchpad", "Geraet", ""), "Novation-Zweit");
    EXPECT_TRUE(Until([&] { return Host->DeviceReady() && Connects() == 2; })) << Device.Picture().toStdString();
}

// A sound fetched for a pad while "Verwalten…" replaces the pad window: the
// answer, come while the dialog is open, waits for the new window and
// becomes the pad there.
TEST_F(PadDialogsFromWindow, AFetchGoesToTheWindowThatReplacedItsWindow)
{
    const QString Fetched = Prog.File(QStringLiteral("Neu.wav"));
    ASSERT_TRUE(WriteToneWav(Fetched, 0.2, 0.5));
    Window()->SetEditMode(true);
    Window()->SelectPad(3, 3);
    const QString Page = Window()->CurrentPage()->Id;
    QSemaphore Started, Go;
    Env->EntryOrigin = QStringLiteral("/Jingles/Neu.wav");
    Env->EntryKind = QStringLiteral("Jingle");
    Env->Download = [&](const QString &, const QString &ALocal) {
        Started.release();
        return Go.tryAcquire(1, 20000) && QFile::copy(Fetched, ALocal);
    };
    Window()->SourceButton()->click();
    ASSERT_TRUE(Started.tryAcquire(1, 20000));
    QPointer<TLaunchpadPadForm> Old = Window();
    WhenModal<TManageForm>([&](TManageForm &F) {
        // The file arrives while the dialog is open.
        Go.release();
        EXPECT_TRUE(TNetPool::Idle(20000));
        QTest::qWait(50);
        QTest::keyClick(F.FPageList, Qt::Key_Escape);
    });
    PressByKeys(Window()->ManageButton());
    ASSERT_TRUE(Reopened(Old));
    TPadDef Def;
    ASSERT_TRUE(WaitUntil([&] { return Host->Store()->FindPage(Page)->Find(3, 3, Def); }));
    EXPECT_EQ(Def.Origin, QStringLiteral("/Jingles/Neu.wav"));
    TLaunchpadStore Disk(Root);
    Disk.Load();
    ASSERT_TRUE(Disk.FindPage(Page)->Find(3, 3, Def));
    EXPECT_EQ(Def.Source, QStringLiteral("Jingle"));
}
