// The settings dialog on the real main window, by keys: F10, a new playout
// address and another voice, OK; the on-air list comes from the new address
// and the voice guide speaks with the new voice. Escape changes nothing.
#include "../audio/fakeaudiobackend.h"
#include "backend/httptransport.h"
#include "core/settings/monitors.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/audio/audioengine.h"
#include "platform/inifile.h"
#include "settings/ui/profileform.h"
#include "settings/ui/settingsform.h"
#include "simsupport/playoutsim.h"
#include "speechprobe.h"
#include "support/testsupport.h"
#include "widgets/focusannounce.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SettingsMain : public ::testing::Test {
protected:
    void SetUp() override {
        Sim = std::make_unique<TPlayoutSim>(QStringLiteral("demo"), QStringLiteral("SimGeheim9"));
        KV_REQUIRE_SIM(*Sim);
        ResetMainState();
        StatusMsg(QString(), false, false);
        SetStatusAcc(0);
        SetMonitorSourcesForTests([] { return QList<TMonitorSource>{}; });
        SetAudioOutputNamesForTests([] { return QStringList{}; });
        auto backend = std::make_unique<TFakeAudioBackend>();
        backend->OutputList = {FakeDevice(QStringLiteral("Karte 1"), "k1", true), FakeDevice(QStringLiteral("Karte 2"), "k2")};
        backend->InputList = {FakeDevice(QStringLiteral("Mikro"), "m1", true)};
        Engine = std::make_unique<TAudioEngine>(std::move(backend));
        SetAudioEngineForTests(Engine.get());
        Dir.InstallLanguageFiles();
        // A complete setup whose playout system is not reachable yet.
        Dir.WriteText(QStringLiteral("Servers.ini"),
                      QStringLiteral("[Server:Standard]\nFTP-Host=ftp.sender\nBoss-Site=http://127.0.0.1:9\n"
                                     "Boss-User=alt\nBoss-Pass=altes\n"));
        Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nVers-Upd-Rem=0\nVoiceGuide=1\n"));
        Dialogs.RunModals << QStringLiteral("Settings");
        StartWindow();
    }
    void StartWindow() {
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        Form->show();
        QApplication::setActiveWindow(Form.get());
        QCoreApplication::processEvents();
        Speech = std::make_unique<TSpeechProbe>(*Form);
    }
    void TearDown() override {
        Speech.reset();
        Form.reset();
        SetAudioEngineForTests(nullptr);
        Engine.reset();
        SetMonitorSourcesForTests({});
        SetAudioOutputNamesForTests({});
        SetHttpTransportForTests(nullptr);
        Sim.reset();
    }
    QByteArray Bytes(const QString &Name) {
        QFile f(Dir.File(Name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Type(QWidget *W, const QString &Text) {
        W->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(W, Text);
    }
    // Runs the dialog script while F10 holds it open.
    bool PressF10(const std::function<void(TFormSettings &)> &Script) {
        bool saw = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = dynamic_cast<TFormSettings *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            saw = true;
            QApplication::setActiveWindow(dlg);
            QCoreApplication::processEvents();
            Script(*dlg);
            if (dlg->isVisible())
                dlg->reject();
        });
        QTest::keyClick(Form.get(), Qt::Key_F10);
        return saw;
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TPlayoutSim> Sim;
    std::unique_ptr<TAudioEngine> Engine;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TSpeechProbe> Speech;
};

TEST_F(SettingsMain, NewPlayoutAddressAndVoiceTakeEffectAfterOk) {
    EXPECT_EQ(Form->BOSS_Site, QStringLiteral("http://127.0.0.1:9"));
    QString voice, siteSpoken, passSpoken;
    const bool saw = PressF10([&](TFormSettings &dlg) {
        EXPECT_EQ(dlg.windowTitle(), Tr(QStringLiteral("Set-Form-Capt")));
        // Second page by keys.
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(dlg.PageCtrlSet->currentWidget(), dlg.TabPrefRB);
        Type(dlg.TabPrefRB->EditBossSite, Sim->Site());
        siteSpoken = Speech->Queued().last();
        Type(dlg.TabPrefRB->EditBossUser, QStringLiteral("demo"));
        Type(dlg.TabPrefRB->EditBossPass, QStringLiteral("SimGeheim9"));
        passSpoken = Speech->Queued().last();
        // The voice page: another voice.
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(dlg.PageCtrlSet->currentWidget(), dlg.TabPrefSpeak);
        QComboBox *voices = dlg.TabPrefSpeak->ComboSpkVoice;
        ASSERT_GT(voices->count(), 0);
        voices->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(voices, voices->currentIndex() + 1 < voices->count() ? Qt::Key_Down : Qt::Key_Up);
        voice = voices->currentData().toString();
        dlg.ButtonSave->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(dlg.ButtonSave, Qt::Key_Space);
    });
    ASSERT_TRUE(saw);
    ASSERT_FALSE(voice.isEmpty());
    // The presenter heard the field with the address, and the password field without its text.
    EXPECT_EQ(siteSpoken, Tr(QStringLiteral("Set-Boss-Site-Hint")) + QStringLiteral(": ") + QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(passSpoken, Tr(QStringLiteral("Set-Boss-Pass-Hint")) + QStringLiteral(", ausgefüllt"));
    for (const QString &s : Speech->Queued())
        EXPECT_FALSE(s.contains(QStringLiteral("SimGeheim9")) || s.contains(QStringLiteral("altes"))) << s.toStdString();

    // Stored (the password protected) and applied.
    TIniFile servers(Dir.File(QStringLiteral("Servers.ini")), false);
    EXPECT_EQ(servers.ReadString(QStringLiteral("Server:Standard"), QStringLiteral("Boss-Site"), QString()), Sim->Site());
    EXPECT_FALSE(Dir.ReadText(QStringLiteral("Servers.ini")).contains(QStringLiteral("SimGeheim9")));
    EXPECT_EQ(Form->BOSS_Site, Sim->Site());
    EXPECT_EQ(Form->BOSS_Pass, QStringLiteral("SimGeheim9"));
    EXPECT_TRUE(Form->TabOnAirPLVisible());

    // The on-air list comes from the new address.
    QDeadlineTimer dl(15000);
    while ((Form->PendingRefreshes() > 0 || Form->OnAirList->topLevelItemCount() == 0) && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 7);
    EXPECT_TRUE(Sim->Requests().join(QLatin1Char('\n')).contains(QStringLiteral("getplaylist")));

    // The next announcement is spoken with the new voice.
    Speech->Clear();
    StatusNew(QStringLiteral("Probe nach den Einstellungen"));
    ASSERT_TRUE(Speech->Heard(QStringLiteral("Probe nach den Einstellungen")));
    Speech->Spoken(1);
    EXPECT_EQ(Speech->VoiceOf(QStringLiteral("Probe nach den Einstellungen")), voice);
    TIniFile main(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(main.ReadString(QStringLiteral("Init"), QStringLiteral("VoiceName"), QString()), voice);
}

TEST_F(SettingsMain, AnotherLanguageReloadsTheTextsAfterOk) {
    EXPECT_EQ(LangId, QStringLiteral("de"));
    QString chosen;
    ASSERT_TRUE(PressF10([&](TFormSettings &dlg) {
        dlg.PageCtrlSet->setCurrentWidget(dlg.TabPrefSpeak);
        QComboBox *languages = dlg.TabPrefSpeak->Combo_Language;
        languages->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const int en = languages->findData(QStringLiteral("en"));
        ASSERT_GE(en, 0);
        QTest::keyClick(languages, en > languages->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        chosen = languages->currentText();
        dlg.ButtonSave->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dlg.ButtonSave, Qt::Key_Space);
    }));
    // The language by its name, shown and said, not as "en=English".
    EXPECT_EQ(chosen, QStringLiteral("English"));
    EXPECT_TRUE(Speech->Queued().contains(QStringLiteral("Sprache English gewählt, gilt nach dem Speichern.")))
        << Speech->Queued().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(LangId, QStringLiteral("en"));
    EXPECT_EQ(Tr(QStringLiteral("Set-Form-Capt")), QStringLiteral("Settings"));
    auto *item = Form->findChild<QAction *>(QStringLiteral("SysMenuSettings"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), Tr(QStringLiteral("Menu-Main-Set-Capt")));
    EXPECT_EQ(item->toolTip(), Tr(QStringLiteral("Menu-Main-Set-Hint")));
}

TEST_F(SettingsMain, ThePlayoutTabFollowsItsBoxAfterOk) {
    EXPECT_TRUE(Form->TabBossVisible());
    ASSERT_TRUE(PressF10([&](TFormSettings &dlg) {
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        dlg.TabPrefRB->Check_Boss->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(dlg.TabPrefRB->Check_Boss, Qt::Key_Space);
        // The toggled box is said with its new state.
        EXPECT_EQ(Speech->Queued().last(), dlg.TabPrefRB->Check_Boss->toolTip() + QStringLiteral(", nicht angehakt"));
        dlg.ButtonSave->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dlg.ButtonSave, Qt::Key_Space);
    }));
    EXPECT_FALSE(Form->TabBossVisible());
    EXPECT_FALSE(Form->TabOnAirPLVisible());
    EXPECT_FALSE(Form->PnlTopVisible());
}

TEST_F(SettingsMain, EscapeLeavesFilesAndWindowUnchanged) {
    const QByteArray servers = Bytes(QStringLiteral("Servers.ini")), main = Bytes(QStringLiteral("Kalvora.ini"));
    const QString site = Form->BOSS_Site, host = FTPHost;
    Sim->ClearRequests();
    const bool saw = PressF10([&](TFormSettings &dlg) {
        Type(dlg.TabPrefCommon->EditHost, QStringLiteral("ftp.anders"));
        QTest::keyClick(dlg.TabPrefCommon->EditHost, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    });
    ASSERT_TRUE(saw);
    EXPECT_EQ(Bytes(QStringLiteral("Servers.ini")), servers);
    EXPECT_EQ(Bytes(QStringLiteral("Kalvora.ini")), main);
    EXPECT_EQ(Form->BOSS_Site, site);
    EXPECT_EQ(FTPHost, host);
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 0);
    EXPECT_TRUE(Sim->Requests().isEmpty());
    EXPECT_EQ(Dialogs.Modals, QStringList{QStringLiteral("Settings")});
}

TEST_F(SettingsMain, WithoutARecordingDeviceF10IsAsQuietAsTheStart) {
    // The same station on a machine that has outputs but no recording device.
    Speech.reset();
    Form.reset();
    SetAudioEngineForTests(nullptr);
    auto backend = std::make_unique<TFakeAudioBackend>();
    backend->OutputList = {FakeDevice(QStringLiteral("Karte 1"), "k1", true)};
    Engine = std::make_unique<TAudioEngine>(std::move(backend));
    SetAudioEngineForTests(Engine.get());
    Dialogs.Questions.clear();
    StartWindow();
    auto boxes = [this] {
        QStringList texts;
        for (const auto &q : Dialogs.Questions)
            texts << q.Text;
        return texts.join(QLatin1Char('|')).toStdString();
    };
    ASSERT_TRUE(Dialogs.Questions.isEmpty()) << boxes();
    EXPECT_FALSE(Form->bRecord->isEnabled());

    int inputs = -1;
    ASSERT_TRUE(PressF10([&](TFormSettings &dlg) { inputs = dlg.TabPrefAudio->cbInput->count(); }));
    EXPECT_EQ(inputs, 0);
    EXPECT_TRUE(Dialogs.Questions.isEmpty()) << boxes();
    EXPECT_FALSE(Speech->Queued().contains(Tr(QStringLiteral("Set-Err-Aud-Inp"))));
    EXPECT_FALSE(Form->bRecord->isEnabled());
}

TEST_F(SettingsMain, TheRecordButtonFollowsADeviceTheSettingsFind) {
    // Started on a machine without a recording device: nothing to record.
    Speech.reset();
    Form.reset();
    SetAudioEngineForTests(nullptr);
    auto backend = std::make_unique<TFakeAudioBackend>();
    TFakeAudioBackend *devices = backend.get();
    backend->OutputList = {FakeDevice(QStringLiteral("Karte 1"), "k1", true)};
    Engine = std::make_unique<TAudioEngine>(std::move(backend));
    SetAudioEngineForTests(Engine.get());
    StartWindow();
    ASSERT_FALSE(Form->bRecord->isEnabled());

    // A microphone is plugged in; the settings show it and OK keeps it.
    devices->InputList = {FakeDevice(QStringLiteral("Mikro"), "m1", true)};
    QString shown;
    ASSERT_TRUE(PressF10([&](TFormSettings &dlg) {
        shown = dlg.TabPrefAudio->cbInput->currentText();
        dlg.ButtonSave->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(dlg.ButtonSave, Qt::Key_Space);
    }));
    EXPECT_EQ(shown, QStringLiteral("Mikro"));
    EXPECT_EQ(RecDevice, QStringLiteral("Mikro"));
    EXPECT_TRUE(Form->bRecord->isEnabled());

    // The device goes away again: the button follows, but not while a
    // recording runs (it stops it).
    devices->InputList.clear();
    Recording = true;
    ASSERT_TRUE(PressF10([&](TFormSettings &) {}));
    EXPECT_TRUE(Form->bRecord->isEnabled());
    Recording = false;
    ASSERT_TRUE(PressF10([&](TFormSettings &) {}));
    EXPECT_FALSE(Form->bRecord->isEnabled());
}

TEST_F(SettingsMain, TabScrollButtonsAreNamedInTheProgramsLanguage) {
    // Qt's scroll buttons of the window's page controls and the dialog's.
    const auto names = [](QWidget *Root) {
        QStringList n;
        for (QTabBar *bar : Root->findChildren<QTabBar *>())
            for (const char *b : {"ScrollLeftButton", "ScrollRightButton"})
                if (auto *w = bar->findChild<QWidget *>(QLatin1String(b), Qt::FindDirectChildrenOnly))
                    n << w->accessibleName();
        return n;
    };
    const QStringList window = names(Form.get());
    ASSERT_FALSE(window.isEmpty());
    QStringList dialog;
    ASSERT_TRUE(PressF10([&](TFormSettings &dlg) { dialog = names(&dlg); }));
    ASSERT_FALSE(dialog.isEmpty());
    for (const QString &n : window + dialog) {
        EXPECT_FALSE(n.contains(QStringLiteral("Scroll"))) << n.toStdString();
        EXPECT_TRUE(n.startsWith(QStringLiteral("Nach "))) << n.toStdString();
    }
}

TEST_F(SettingsMain, CtrlTabFromAFieldSaysTheNewPageWithTheControlItLandsOn) {
    QStringList said, expected;
    ASSERT_TRUE(PressF10([&](TFormSettings &dlg) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QWidget *field = key == Qt::Key_Tab ? static_cast<QWidget *>(dlg.TabPrefCommon->EditHost)
                                                : static_cast<QWidget *>(dlg.TabPrefRB->EditBossSite);
            field->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const qsizetype before = Speech->Queued().size();
            QTest::keyClick(field, key, key == Qt::Key_Tab ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            QCoreApplication::processEvents();
            QWidget *page = key == Qt::Key_Tab ? static_cast<QWidget *>(dlg.TabPrefRB) : dlg.TabPrefCommon;
            ASSERT_EQ(dlg.PageCtrlSet->currentWidget(), page);
            QWidget *landed = QApplication::focusWidget();
            ASSERT_TRUE(landed && page->isAncestorOf(landed));
            said += Speech->Queued().mid(before);
            expected << page->toolTip() + QStringLiteral(", ") + DescribeControl(landed, true);
        }
    }));
    // One text each: nothing unrelated said on the way, nothing cut off.
    EXPECT_EQ(said, expected);
}

TEST_F(SettingsMain, IncompleteSetupYesOpensTheSettings) {
    Form.reset();
    Dialogs.Modals.clear();
    Dir.WriteText(QStringLiteral("Servers.ini"), QStringLiteral("[Server:Standard]\nFTP-Port=21\n"));
    Dialogs.RunModals.clear();
    Form = std::make_unique<TMainForm>();
    Form->Timer1->stop();
    Form->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Dialogs.Questions.first().Text, Tr(QStringLiteral("Setup-Incomplete-Qry")));
    EXPECT_EQ(Dialogs.Modals, QStringList{QStringLiteral("Settings")});
}

TEST_F(SettingsMain, ProfileManagerEditsAnotherProfileWithoutSwitching) {
    Form->ServersIni->WriteString(QStringLiteral("Server:Test"), QStringLiteral("FTP-Host"), QStringLiteral("ftp.test"));
    Form->ServersIni->UpdateFile();
    bool sawManager = false, sawSettings = false;
    QString shownHost;
    QTimer::singleShot(0, [&] {
        auto *mgr = dynamic_cast<TProfileForm *>(QApplication::activeModalWidget());
        if (!mgr)
            return;
        sawManager = true;
        QTest::keyClick(mgr->List(), Qt::Key_Down);
        EXPECT_EQ(mgr->Selected(), QStringLiteral("Test"));
        QTimer::singleShot(0, [&] {
            auto *dlg = dynamic_cast<TFormSettings *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            sawSettings = true;
            shownHost = dlg->TabPrefCommon->EditHost->text();
            Type(dlg->TabPrefCommon->EditHost, QStringLiteral("ftp.test-neu"));
            dlg->ButtonSave->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dlg->ButtonSave, Qt::Key_Space);
        });
        auto *edit = mgr->findChild<QPushButton *>(QStringLiteral("BtnEdit"));
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Space);
        QTest::keyClick(mgr->focusWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(Form.get(), Qt::Key_F11);
    ASSERT_TRUE(sawManager);
    ASSERT_TRUE(sawSettings);
    EXPECT_EQ(shownHost, QStringLiteral("ftp.test"));
    TIniFile after(Dir.File(QStringLiteral("Servers.ini")), false);
    EXPECT_EQ(after.ReadString(QStringLiteral("Server:Test"), QStringLiteral("FTP-Host"), QString()),
              QStringLiteral("ftp.test-neu"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Server:Standard"), QStringLiteral("FTP-Host"), QString()),
              QStringLiteral("ftp.sender"));
    // Not the active profile: nothing is switched or reloaded.
    EXPECT_EQ(ActiveServer, QStringLiteral("Standard"));
    EXPECT_EQ(EditServer, QStringLiteral("Standard"));
    EXPECT_EQ(FTPHost, QStringLiteral("ftp.sender"));
    for (const auto &q : Dialogs.Questions)
        EXPECT_FALSE(q.Text.contains(QStringLiteral("Test"))) << q.Text.toStdString();
}

} // namespace
