// The profile manager reached from the main window's program menu, a profile
// duplicated by keys, with what the presenter hears.
#include "core/settings/monitors.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "settings/ui/profileform.h"
#include "speechprobe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// "=" takes the text the input box proposes; the proposals are recorded.
class TKeepProposal : public TScriptedDialogs {
public:
    // Records the proposal before deciding, so Proposals also holds texts that the base class goes
    // on to answer. For "=" it uses up that one answer and returns true with Value untouched,
    // which makes the proposal the user's input. Any other answer, or an empty list, goes to the
    // scripted base.
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value) override {
        Proposals << Value;
        if (!InputAnswers.isEmpty() && InputAnswers.first() == QLatin1String("=")) {
            InputAnswers.removeFirst();
            return true;
        }
        return TScriptedDialogs::InputQuery(Caption, Prompt, Value);
    }
    QStringList Proposals;
};

class ProfileMgrMain : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals and the two source hooks are set before the form exists, because its
        // constructor already works with them. Empty lists keep the machine's own monitors and
        // audio outputs out of the test.
        ResetMainState();
        StatusMsg(QString(), false, false);
        SetStatusAcc(0);
        SetMonitorSourcesForTests([] { return QList<TMonitorSource>{}; });
        SetAudioOutputNamesForTests([] { return QStringList{}; });
        Dir.InstallLanguageFiles();
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        Form->show();
        // The probe is built on the finished form and refers to it, so TearDown has to drop the
        // probe first.
        Speech = std::make_unique<TSpeechProbe>(*Form);
    }
    void TearDown() override {
        Speech.reset();
        Form.reset();
        SetMonitorSourcesForTests({});
        SetAudioOutputNamesForTests({});
    }
    TProgramDir Dir;
    TKeepProposal Dialogs;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TSpeechProbe> Speech;
};

TEST_F(ProfileMgrMain, DuplicateTheActiveProfileFromTheMenuByKeys) {
    auto *menu = Form->menuBar()->findChild<QMenu *>(QStringLiteral("MenuProgram"));
    ASSERT_NE(menu, nullptr);
    QAction *item = nullptr;
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("ProfileMgr1"))
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F11));

    bool sawDialog = false, heard = false;
    QString caption, focusAfterTabs;
    const QString ok = QStringLiteral("Serverprofil Standard-2 als Kopie angelegt.");
    Dialogs.InputAnswers << QStringLiteral("=");
    // Queued before trigger(), which returns only after the modal dialog has closed; the lambda
    // therefore runs inside the dialog's own event loop. Without a TProfileForm on top it leaves
    // at once, and sawDialog stays false for the assertion below.
    QTimer::singleShot(0, [&] {
        auto *dlg = dynamic_cast<TProfileForm *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        sawDialog = true;
        caption = dlg->windowTitle();
        QTest::keyClick(dlg->List(), Qt::Key_Tab);
        // focusWidget() is asked again for each key because the Tab before it moved the focus. Two
        // Tabs lead from the list to BtnDup, and Space then presses it, which opens the input box
        // answered by "=".
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Tab);
        focusAfterTabs = dlg->focusWidget()->objectName();
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Space);
        // Heard while the dialog is open (closing it moves the focus, which speaks anew).
        heard = Speech->Heard(ok);
        // Closes the dialog, so that trigger() returns and the checks below can run.
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Escape);
    });
    item->trigger();
    ASSERT_TRUE(sawDialog);
    EXPECT_EQ(caption, QStringLiteral("Serverprofile - Standard"));
    EXPECT_EQ(focusAfterTabs, QStringLiteral("BtnDup"));
    // Exactly one input box may have appeared. Its proposal, Standard-2, returns below in the
    // section name Server:Standard-2 and in the preset file Presets_Standard-2.ini.
    EXPECT_EQ(Dialogs.Proposals, QStringList{QStringLiteral("Standard-2")});

    // Opened from disk after the dialog has closed, so this proves the copy was written and not
    // merely listed.
    TIniFile servers(Dir.File(QStringLiteral("Servers.ini")), false);
    EXPECT_TRUE(servers.SectionExists(QStringLiteral("Server:Standard-2")));
    EXPECT_EQ(servers.ReadString(QStringLiteral("Server:Standard-2"), QStringLiteral("Preset-File"), QString()),
              QStringLiteral("Presets_Standard-2.ini"));
    // Still the same active profile.
    EXPECT_EQ(ActiveServer, QStringLiteral("Standard"));
    EXPECT_TRUE(heard) << Speech->Spoken().join(QLatin1Char('|')).toStdString();
    // Stops here if no message was recorded, since last() must not be called on an empty list.
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Dialogs.Questions.last().Text, ok);
}

} // namespace
