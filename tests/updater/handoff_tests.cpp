// The whole self-update hand-off: the program finds a signed update in its
// update folder (local mode), checks it, starts Update and ends; Update puts
// the new executable in place and starts it with "UPDATED".
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "support/testsupport.h"
#include "updfixture.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

using namespace upd;

namespace {

QByteArray WaitForFile(const QString &Path) {
    QDeadlineTimer dl(20000);
    while (!dl.hasExpired()) {
        const QByteArray s = Read(Path);
        if (s.endsWith('\n'))
            return s.trimmed();
        QThread::msleep(20);
    }
    return QByteArray();
}

} // namespace

TEST(SelfUpdateHandOff, ProgramHandsOverAndUpdateStartsTheNewOne) {
    QTemporaryDir prog;
    TUpdateSite site(prog.path());
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KV_UPDATER_BIN"), prog.filePath("Update")));
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();

    QProcess kalvora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_HANDOFF_DIR", prog.path());
    env.insert("KV_UPDATE_FAST", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    kalvora.setProcessEnvironment(env);
    kalvora.setProcessChannelMode(QProcess::MergedChannels);
    kalvora.start(qEnvironmentVariable("KV_HANDOFF_KALVORA"), {});
    ASSERT_TRUE(kalvora.waitForFinished(60000));
    ASSERT_EQ(kalvora.exitCode(), 0) << kalvora.readAll().constData() << Read(prog.filePath("Kalvora.log")).constData();

    // Update waited for that process, then swapped and restarted.
    EXPECT_EQ(WaitForFile(prog.filePath("started.txt")), "new version UPDATED");
    EXPECT_EQ(Read(prog.filePath("Kalvora")), FakeProgram("new version"));
    EXPECT_EQ(Read(prog.filePath("Readme.txt")), "what is new");
    QDeadlineTimer dl(10000);
    while (QFile::exists(prog.filePath("Kalvora.neu")) && !dl.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(QFile::exists(prog.filePath("Kalvora.neu")));
    // nothing of the short run was written into the main INI file
    EXPECT_FALSE(Read(prog.filePath("Kalvora.ini")).contains("[Start]"));
}

TEST(SelfUpdateHandOff, AFailedCheckIsLoggedAndSaidAndTheProgramStartsNormally) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    TScriptedDialogs dialogs;
    TUpdateSite site(dir.Dir());
    ASSERT_TRUE(WriteProgram(dir.File("Update"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/updater-ran\"\n"));
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();
    // the new program changed after it was signed
    ASSERT_TRUE(Write(site.Server + "/Kalvora", FakeProgram("bad")));

    ResetMainState();
    StatusNew(QString());
    {
        TMainForm form;
        EXPECT_FALSE(form.Terminating());
        EXPECT_FALSE(UpdateStarted);
        EXPECT_TRUE(StatusPanelText().contains(Tr("upd-check-failed"))) << StatusPanelText().toStdString();
        EXPECT_FALSE(Tr("upd-check-failed").isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.File("Kalvora.neu")));
    EXPECT_FALSE(QFile::exists(dir.File("updater-ran")));
    EXPECT_EQ(Read(dir.File("Kalvora")), FakeProgram("old"));
    EXPECT_TRUE(dir.ReadText("Kalvora.log").contains("ERROR")) << dir.ReadText("Kalvora.log").toStdString();
}
