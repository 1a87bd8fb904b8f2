// Locations reached the way a presenter reaches them: Ctrl+Alt+Shift+A opens
// the admin menu of the real main window, the location items are chosen by
// keys, the name box is answered by script and the device chooser by keys;
// what was spoken, the window's place and "Standorte.ini" are checked.
#include "core/log.h"
#include "core/settings/monitors.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/locations/windowplace.h"
#include "mainwindow/keys/keycontrol.h"
#include "platform/inifile.h"
#include "settings/ui/leadform.h"
#include "speechprobe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs Fn on the device chooser once it is shown modally.
void WhenChooserShown(std::function<void(TLeadForm &)> Fn, int Tries = 200) {
    QTimer::singleShot(10, [Fn = std::move(Fn), Tries]() mutable {
        if (auto *f = dynamic_cast<TLeadForm *>(QApplication::activeModalWidget()))
            Fn(*f);
        else if (Tries > 0)
            WhenChooserShown(std::move(Fn), Tries - 1);
    });
}

class LocationsMain : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainState();
        StatusMsg(QString(), false, false);
        SetStatusAcc(0);
        SetMonitorSourcesForTests([] { return QList<TMonitorSource>{}; });
        SetAudioOutputNamesForTests([this] { return Audio; });
        Dir.InstallLanguageFiles();
        Dir.WriteText(QStringLiteral("Kalvora.ini"),
                      QStringLiteral("[Init]\r\nLogVerbose=1\r\nVoiceOut=Lautsprecher\r\n"
                                     "[Start]\r\nLeft=20\r\nTop=30\r\nWidth=700\r\nHeight=350\r\n"));
        Dir.WriteText(QStringLiteral("Standorte.ini"),
                      QStringLiteral("[Standort:Heim]\r\nErkennung=Audio:USB Headset\r\nInit.VoiceOut=USB Headset\r\n"
                                     "Start.Left=60\r\nStart.Top=70\r\nStart.Width=650\r\nStart.Height=300\r\nStart.Maximized=0\r\n"
                                     "[Standort:R&B]\r\nErkennung=\r\n"));
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        Form->show();
        Speech = std::make_unique<TSpeechProbe>(*Form);
    }
    void TearDown() override {
        Speech.reset();
        Form.reset();
        SetMonitorSourcesForTests({});
        SetAudioOutputNamesForTests({});
    }

    // Ctrl+Alt+Shift+A: the admin menu opens.
    QMenu *OpenAdminMenu() {
        // The window's own focused control (the offscreen platform leaves the
        // application's focus on a closed menu).
        QWidget *target = Form->focusWidget() ? Form->focusWidget() : Form.get();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
    // Down until Item is highlighted; the main timer announces its hint.
    bool Highlight(QMenu *Menu, QAction *Item) {
        for (int i = 0; i < 20 && Menu->activeAction() != Item; ++i)
            QTest::keyClick(Menu, Qt::Key_Down);
        Form->Timer1Timer();
        return Menu->activeAction() == Item;
    }
    QAction *SubItem(QMenu *Menu, const QString &Name) {
        for (QAction *a : Menu->actions())
            if (a->data().toString() == Name)
                return a;
        return nullptr;
    }
    // Deletes Name through the delete item's sub-menu, answering Yes.
    void DeleteByMenu(const QString &Name) {
        QMenu *menu = OpenAdminMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(Highlight(menu, Form->StandortDeleteItem));
        QTest::keyClick(menu, Qt::Key_Right);
        auto *sub = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(sub, menu);
        QAction *item = SubItem(sub, Name);
        ASSERT_NE(item, nullptr) << Name.toStdString();
        ASSERT_TRUE(Highlight(sub, item));
        Dialogs.Answers << mrYes;
        QTest::keyClick(sub, Qt::Key_Return);
    }
    QRect Place() const { return WindowPlaceToStore(*Form); }
    // The speech thread's output once it took Expected (bounded wait).
    QString VoiceOutput(const QString &Expected) {
        QElapsedTimer t;
        t.start();
        while (Form->VoiceThread->OutputName() != Expected && t.elapsed() < 5000)
            QTest::qWait(5);
        return Form->VoiceThread->OutputName();
    }
    QString OnDisk(const QString &Sec, const QString &Key) {
        TIniFile f(Dir.File(QStringLiteral("Standorte.ini")), false);
        return f.ReadString(Sec, Key, QStringLiteral("<none>"));
    }
    QStringList DiskSections() {
        TIniFile f(Dir.File(QStringLiteral("Standorte.ini")), false);
        return f.ReadSections();
    }
    QString Log() const { return Dir.ReadText(QStringLiteral("Kalvora.log")); }

    QStringList Audio{QStringLiteral("Studio Pult")};
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TSpeechProbe> Speech;
};

TEST_F(LocationsMain, TheAdminMenuCarriesTheLocationItemsAfterItsAdminEntries) {
    QStringList names;
    for (QAction *a : Form->PopAdmin->actions())
        names << a->objectName();
    EXPECT_EQ(names, (QStringList{"AdmFuncFillTags1", "AdmFuncGranTags1", "AdmFuncOrphan1", "AdmFuncOrphDel1",
                                  "AdmFuncOrphBack1", "StandortDetectItem", "StandortLearnItem",
                                  "StandortDeleteItem"}));
    EXPECT_EQ(Form->StandortDetectItem->text(), QStringLiteral("Standort erkennen"));
    EXPECT_EQ(Form->StandortDeleteItem->statusTip(), QStringLiteral("Einen gespeicherten Standort löschen"));
    EXPECT_FALSE(Form->StandortLearnItem->icon().isNull());
    // A language load gives them their new texts.
    LangId = QStringLiteral("en");
    Form->LoadTrans();
    EXPECT_EQ(Form->StandortLearnItem->text(), QStringLiteral("Learn location"));
    // At start nothing fitted: the window stands at the main file's place.
    EXPECT_TRUE(Form->IniDatei->Active().isEmpty());
    EXPECT_EQ(Place(), QRect(20, 30, 700, 350));
}

// Plugging in the headset, detecting the home location, learning the studio
// from it, then deleting both by the sub-menu until none is left.
TEST_F(LocationsMain, DetectLearnAndDeleteByKeys) {
    // Detect: the home location fits now and is applied to the running program.
    Audio << QStringLiteral("USB Headset");
    QMenu *menu = OpenAdminMenu();
    ASSERT_EQ(menu, Form->PopAdmin);
    ASSERT_TRUE(Highlight(menu, Form->StandortDetectItem));
    EXPECT_TRUE(Speech->Heard(
        QStringLiteral("Den Standort aus den angeschlossenen Monitoren und Audiogeräten neu erkennen")));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Standort Heim ist aktiv.")));
    EXPECT_EQ(Form->IniDatei->Active(), QStringLiteral("Heim"));
    EXPECT_EQ(Place(), QRect(60, 70, 650, 300));
    EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Standort Heim"))) << Form->windowTitle().toStdString();
    EXPECT_EQ(VoiceOutput(QStringLiteral("USB Headset")), QStringLiteral("USB Headset"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Erkennen: Standortprofil Heim | vorhanden: Audio:Studio Pult; "
                                              "Audio:USB Headset")))
        << Log().toStdString();

    // Learn "Studio" with the desk's own output only (the headset unticked).
    Dialogs.InputAnswers << QStringLiteral(" Studio ");
    QStringList lines;
    bool chooserSpoke = false;
    WhenChooserShown([&](TLeadForm &F) {
        for (int i = 0; i < F.List()->count(); ++i)
            lines << F.List()->item(i)->text();
        chooserSpoke = Speech->Heard(QStringLiteral("Woran wird dieser Standort erkannt? Geräte, die nicht immer "
                                                    "angeschlossen sind, bitte abwählen."));
        F.List()->setCurrentRow(1);
        QTest::keyClick(F.List(), Qt::Key_Space);
        QTest::keyClick(F.List(), Qt::Key_Return);
    });
    menu = OpenAdminMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Highlight(menu, Form->StandortLearnItem));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Audio: Studio Pult"), QStringLiteral("Audio: USB Headset")}));
    EXPECT_TRUE(chooserSpoke);
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Standort Studio gelernt und aktiv.")));
    EXPECT_EQ(Form->IniDatei->Active(), QStringLiteral("Studio"));
    const QString studio = QStringLiteral("Standort:Studio");
    EXPECT_EQ(OnDisk(studio, QStringLiteral("Erkennung")), QStringLiteral("Audio:Studio Pult"));
    EXPECT_EQ(OnDisk(studio, QStringLiteral("Init.VoiceOut")), QStringLiteral("USB Headset"));
    EXPECT_EQ(OnDisk(studio, QStringLiteral("Start.Left")), QStringLiteral("60"));
    EXPECT_EQ(OnDisk(studio, QStringLiteral("Start.Width")), QStringLiteral("650"));
    EXPECT_EQ(OnDisk(studio, QStringLiteral("Start.Maximized")), QStringLiteral("0"));
    EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Standort Studio"))) << Form->windowTitle().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("Gelernt: Standortprofil Studio")));

    // The delete item lists every location, "&" shown as it is.
    menu = OpenAdminMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Highlight(menu, Form->StandortDeleteItem));
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Einen gespeicherten Standort löschen")));
    QStringList subs;
    for (QAction *a : Form->StandortDeleteItem->menu()->actions())
        subs << a->text();
    EXPECT_EQ(subs, (QStringList{QStringLiteral("Heim"), QStringLiteral("R&&B"), QStringLiteral("Studio")}));
    menu->close();

    // Deleting the active studio brings back the main file's place.
    DeleteByMenu(QStringLiteral("Studio"));
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Dialogs.Questions.last().Text, QStringLiteral("Standort Studio löschen?"));
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Standort Studio gelöscht.")));
    EXPECT_TRUE(Form->IniDatei->Active().isEmpty());
    EXPECT_EQ(Place(), QRect(20, 30, 700, 350));
    EXPECT_EQ(VoiceOutput(QStringLiteral("Lautsprecher")), QStringLiteral("Lautsprecher"));
    EXPECT_EQ(DiskSections(), (QStringList{QStringLiteral("Standort:Heim"), QStringLiteral("Standort:R&B")}));
    EXPECT_TRUE(Log().contains(QStringLiteral("Geloescht: kein Standortprofil, es gelten die Standardwerte")));

    // The name of an item with "&" comes back whole; then the last one.
    DeleteByMenu(QStringLiteral("R&B"));
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Standort R&B gelöscht.")));
    DeleteByMenu(QStringLiteral("Heim"));
    EXPECT_TRUE(DiskSections().isEmpty());

    // With no location left, the delete item answers itself.
    menu = OpenAdminMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Highlight(menu, Form->StandortDeleteItem));
    EXPECT_EQ(Form->StandortDeleteItem->menu(), nullptr);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Es sind keine Standorte gespeichert.")));
}

// Starting maximized on a location: a change of location leaves the
// maximized state and places the window at the new location's place.
TEST_F(LocationsMain, ALocationChangeOfAMaximizedWindowPlacesItAnew) {
    Form->IniDatei->WriteBool(QStringLiteral("Start"), QStringLiteral("Maximized"), true);
    Form->ApplyWindowPlace();
    EXPECT_TRUE(Form->isMaximized());
    ASSERT_TRUE(Form->IniDatei->Activate(QStringLiteral("Heim")));
    Form->StandortApply();
    EXPECT_FALSE(Form->isMaximized());
    EXPECT_EQ(Place(), QRect(60, 70, 650, 300));
    EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Standort Heim")));
}

// A profile with a live stream: after a location is detected and after it
// is deleted, the Live button and Ctrl+L are there as after a profile switch.
TEST_F(LocationsMain, LiveAndCtrlLAfterALocationChange) {
    Speech.reset();
    Form.reset();
    Dir.WriteText(QStringLiteral("Servers.ini"),
                  QStringLiteral("[Server:Standard]\r\nStationLive=http://127.0.0.1:9/live\r\n"));
    Form = std::make_unique<TMainForm>();
    Form->Timer1->stop();
    Form->show();
    Speech = std::make_unique<TSpeechProbe>(*Form);
    const auto ctrlL = [this] { return ShortCutAction(Form->Keys().State(), Qt::Key_L, Qt::ControlModifier); };
    ASSERT_TRUE(Form->BitBtnLive->isEnabled());
    ASSERT_EQ(ctrlL(), TKeyAct::LiveStart);

    Audio << QStringLiteral("USB Headset");
    QMenu *menu = OpenAdminMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Highlight(menu, Form->StandortDetectItem));
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(Speech->Heard(QStringLiteral("Standort Heim ist aktiv.")));
    EXPECT_TRUE(Form->BitBtnLive->isVisible());
    EXPECT_TRUE(Form->BitBtnLive->isEnabled());
    EXPECT_EQ(ctrlL(), TKeyAct::LiveStart);

    DeleteByMenu(QStringLiteral("Heim"));
    ASSERT_TRUE(Speech->Heard(QStringLiteral("Standort Heim gelöscht.")));
    EXPECT_TRUE(Form->IniDatei->Active().isEmpty());
    EXPECT_TRUE(Form->BitBtnLive->isEnabled());
    EXPECT_EQ(ctrlL(), TKeyAct::LiveStart);
}

} // namespace
