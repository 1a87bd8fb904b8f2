// A build without an update key: self-update is off, which the log says once
// as an INFO line; never an error, never a word to the presenter.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "support/testsupport.h"
#include "updfixture.h"

using namespace upd;

// Starts the main form twice in a build whose key is empty, beside an update folder that is signed
// and ready, then reads the program folder and its log. The site is set up in full so that the
// missing key is what keeps the files from being fetched.
TEST(SelfUpdateWithoutKey, IsOffAndSaidOnceAsInfo) {
    ASSERT_TRUE(UpdManifest::BuiltInPublicKey().isEmpty());
    TProgramDir dir;
    dir.InstallLanguageFiles();
    TScriptedDialogs dialogs;
    TUpdateSite site(dir.Dir());
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();
    dir.WriteText("Kalvora.ini", "[Init]\nLogVerbose=1\n");
    for (int start = 0; start < 2; ++start) {
        ResetMainState();
        StatusNew(QString());
        TMainForm form;
        EXPECT_FALSE(form.Terminating());
        EXPECT_FALSE(UpdateStarted);
        EXPECT_FALSE(StatusPanelText().contains(Tr("upd-check-failed"))) << StatusPanelText().toStdString();
    }
    const QString log = dir.ReadText("Kalvora.log");
    // Exactly one is asked for, so a second copy in the log fails the test just as a missing line
    // does.
    EXPECT_EQ(log.count("[INFO ] MainForm.SelfUpdateCheck: self-update is off: this build has no update key"), 1)
        << log.toStdString();
    EXPECT_FALSE(log.contains("[ERROR] MainForm.SelfUpdateCheck")) << log.toStdString();
    EXPECT_FALSE(log.contains("FTPSoftUpdate")) << log.toStdString();
    EXPECT_FALSE(QFile::exists(dir.File("Kalvora.neu")));
    EXPECT_FALSE(QFile::exists(ManifestOf(dir.Dir())));
    EXPECT_EQ(Read(dir.File("Kalvora")), FakeProgram("old"));
}
