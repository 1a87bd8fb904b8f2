// A presenter's path through help and version history on the real main
// window (offscreen): F1 opens the help at the chapter of the active tab,
// keys move through the contents and read a chapter, Escape closes it; F12
// and the menu item open the version history, whose paragraphs are spoken.
// What was said is read from the speech thread's queue (its trace: every
// text it was asked to say, also one that a later announcement cut off
// before the engine got to it).
#include "core/texts/status.h"
#include "support/editorlist.h"
#include "core/texts/texts.h"
#include "mainwindow/help/helpform.h"
#include "mainwindow/help/rules/helpindex.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/help/verinfoform.h"
#include "mainwindow/help/rules/webaccess.h"
#include "platform/speech/speakthread.h"
#include "support/speechrecorder.h"
#include "support/testsupport.h"

#include <QFile>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
bool WaitFor(const std::function<bool()> &Done, int Ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class HelpPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainState();
        Dir.InstallLanguageFiles();
        QDir(Dir.Dir()).mkpath(QStringLiteral("Help/de"));
        QDir(Dir.Dir()).mkpath(QStringLiteral("VersionInfo"));
        Dir.WriteText(QStringLiteral("Help/de/index.txt"),
                      QStringLiteral("[Erste Schritte = first_steps.txt]\n[Fenster]\nPlaylist-Editor = playlist.txt\n"
                                     "Dateiserver = FTP.txt\n"));
        Dir.WriteText(QStringLiteral("Help/de/first_steps.txt"), QStringLiteral("Willkommen."));
        Dir.WriteText(QStringLiteral("Help/de/playlist.txt"), QStringLiteral("Der Editor bearbeitet Playlists."));
        Dir.WriteText(QStringLiteral("Help/de/FTP.txt"), QStringLiteral("Der Dateiserver zeigt Ordner."));
        Dir.WriteText(QStringLiteral("VersionInfo/de.txt"),
                      QStringLiteral("===\n\nKalvora 2.0\n\n===\n- Neue Hilfe\n- Versionsgeschichte mit Vor-\nlesen\n"));
        Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nWebServer=help.example.org\n"));
        // The maker's web server: the online index lists one chapter; the version file names no newer version.
        SetWebGet([this](const QString &Url, qsizetype) {
            {
                QMutexLocker l(&FUrlLock);
                FUrls << Url;
            }
            TWebReply r;
            r.Ok = true;
            r.Body = Url.endsWith(QLatin1String("/index.php")) ? QByteArray("playlist.html\n") : QByteArray("0.0.0.1");
            return r;
        });
        SetUrlOpener([this](const QString &Url) {
            Opened << Url;
            return true;
        });
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        // The thread opens its trace when it is made.
        qputenv("KV_SPEECH_TRACE", Dir.File(QStringLiteral("speech.txt")).toLocal8Bit());
        Form->VoiceThread = new TSpeakThread(
            QString(), QString(), 90, 3, [s = Spoken] { return std::unique_ptr<ISpeechEngine>(new TRecordingSpeechEngine(s)); },
            [] { return std::unique_ptr<IVoiceOutput>(new TSilentVoiceOutput); });
        qunsetenv("KV_SPEECH_TRACE");
        ASSERT_TRUE(Form->VoiceThread->Tracing());
        Form->SetSpeechToggleOn(true);
        Form->show();
        Form->activateWindow();
        QApplication::setActiveWindow(Form.get());
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        delete HelpForm();
        Form.reset();
        SetWebGet(nullptr);
        SetUrlOpener(nullptr);
    }
    // The texts the speech thread was asked to say since the last Forget.
    QStringList Queued() const {
        QFile f(Dir.File(QStringLiteral("speech.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(FForgotten);
    }
    // True once the speech thread was asked to say Text (queued or cutting
    // off what came before).
    bool Said(const QString &Text) {
        return WaitFor([&] {
            const QStringList q = Queued();
            return q.contains(QStringLiteral("+ ") + Text) || q.contains(QStringLiteral("! ") + Text);
        });
    }
    void Forget() { FForgotten += int(Queued().size()); }
    QStringList Urls() {
        QMutexLocker l(&FUrlLock);
        return FUrls;
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::shared_ptr<TSpokenTexts> Spoken = std::make_shared<TSpokenTexts>();
    QStringList Opened;
    std::unique_ptr<TMainForm> Form;

private:
    QMutex FUrlLock;
    QStringList FUrls;
    int FForgotten = 0;
};
} // namespace

TEST_F(HelpPathTest, F1OpensTheChapterOfTheTabAndKeysReadTheContents) {
    // The online index was fetched at start for the language, from the web server setting.
    ASSERT_TRUE(WaitFor([] { return OnlineHelpPages().Has(QStringLiteral("playlist.html")); }));
    EXPECT_TRUE(Urls().contains(QStringLiteral("https://help.example.org/apps/Kalvora/help/de/index.php")));

    // Ctrl+F1 does nothing; F1 on the playlist tab opens the playlist chapter.
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    EditorList(*Form)->setFocus();
    QTest::keyClick(EditorList(*Form), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(HelpForm(), nullptr);
    QTest::keyClick(EditorList(*Form), Qt::Key_F1);
    THelpForm *help = HelpForm();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    ASSERT_NE(help->FTreeView->currentItem(), nullptr);
    EXPECT_EQ(help->FTreeView->currentItem()->text(0), QStringLiteral("Playlist-Editor"));
    EXPECT_TRUE(help->FTreeView->currentItem()->parent()->isExpanded());
    EXPECT_EQ(help->FLblTitle->text(), QStringLiteral("Playlist-Editor"));
    EXPECT_EQ(help->FMemo->toPlainText(), QStringLiteral("Der Editor bearbeitet Playlists."));
    // The online index listed this chapter: the browser button opens its page.
    EXPECT_TRUE(help->FBtnBrowser->isEnabled());
    EXPECT_TRUE(Said(QStringLiteral("Playlist-Editor")));

    // Down moves to the next chapter, which the web server does not list.
    help->activateWindow();
    QApplication::setActiveWindow(help);
    help->FTreeView->setFocus();
    QTest::keyClick(help->FTreeView, Qt::Key_Down);
    EXPECT_EQ(help->FTreeView->currentItem()->text(0), QStringLiteral("Dateiserver"));
    EXPECT_TRUE(Said(QStringLiteral("Dateiserver")));
    EXPECT_FALSE(help->FBtnBrowser->isEnabled());
    // Space reads the chapter even with the speech toggle off, and changes nothing in the tree.
    Form->SetSpeechToggleOn(false);
    QTest::keyClick(help->FTreeView, Qt::Key_Space);
    EXPECT_TRUE(Said(QStringLiteral("Der Dateiserver zeigt Ordner.")));
    EXPECT_EQ(help->FTreeView->currentItem()->text(0), QStringLiteral("Dateiserver"));
    Form->SetSpeechToggleOn(true);
    // Up to the heading: it has sub-chapters and no text.
    QTest::keyClick(help->FTreeView, Qt::Key_Up);
    QTest::keyClick(help->FTreeView, Qt::Key_Up);
    EXPECT_EQ(help->FTreeView->currentItem()->text(0), QStringLiteral("Fenster"));
    EXPECT_TRUE(Said(TransLang(QStringLiteral("Help-Node-HasChildren"), {QStringLiteral("Fenster")})));
    EXPECT_TRUE(help->FMemo->toPlainText().isEmpty());
    EXPECT_TRUE(help->CurrentFile().isEmpty());
    // Left collapses it and says so.
    QTest::keyClick(help->FTreeView, Qt::Key_Left);
    EXPECT_TRUE(Said(TransLang(QStringLiteral("Help-Node-Collapsed"), {QStringLiteral("Fenster")})));

    // Escape only hides the window; F1 shows the same one again at the tab's chapter.
    QTest::keyClick(help->FTreeView, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    QApplication::setActiveWindow(Form.get());
    QTest::keyClick(EditorList(*Form), Qt::Key_F1);
    EXPECT_EQ(HelpForm(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->FTreeView->currentItem()->text(0), QStringLiteral("Playlist-Editor"));
    QTest::mouseClick(help->FBtnBrowser, Qt::LeftButton);
    EXPECT_EQ(Opened, QStringList{"https://help.example.org/apps/Kalvora/help/de/playlist.html"});
}

TEST_F(HelpPathTest, HelpContextFollowsTheWindowState) {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabFTP);
    EXPECT_EQ(Form->HelpContextChapter(), QStringLiteral("ftp"));
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPreset);
    EXPECT_EQ(Form->HelpContextChapter(), QStringLiteral("presets"));
    Form->PnlSearch->show();
    EXPECT_EQ(Form->HelpContextChapter(), QStringLiteral("song_search"));
    Form->PnlTags->show();
    EXPECT_EQ(Form->HelpContextChapter(), QStringLiteral("cue_editor"));
    // While the tags panel is shown F1 belongs to the cue editor.
    QTest::keyClick(EditorList(*Form), Qt::Key_F1);
    EXPECT_EQ(HelpForm(), nullptr);
    Form->PnlTags->hide();
    Form->PnlSearch->hide();
    // "ftp" finds FTP.txt whatever its case; a key without a chapter keeps the selection.
    Form->PageCtrlLeft->setCurrentWidget(Form->TabFTP);
    Form->ShowHelpWindow(Form->HelpContextChapter());
    ASSERT_NE(HelpForm(), nullptr);
    EXPECT_EQ(HelpForm()->CurrentFile(), QStringLiteral("FTP.txt"));
    HelpForm()->OpenChapter(QStringLiteral("no_such_chapter"));
    EXPECT_EQ(HelpForm()->CurrentFile(), QStringLiteral("FTP.txt"));
}

TEST_F(HelpPathTest, VersionHistoryFromF12AndTheMenuSpeaksParagraphs) {
    // Inside the modal window: move into the list, then leave with Escape.
    auto driveHistory = [this] {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            auto *form = qobject_cast<TVerInfoForm *>(QApplication::activeModalWidget());
            if (!form)
                return;
            poll->stop();
            poll->deleteLater();
            EXPECT_TRUE(form->FMemo->toPlainText().startsWith(QStringLiteral("===")));
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(form->FMemo, Qt::Key_Down);
            EXPECT_TRUE(Said(QStringLiteral("Neue Hilfe")));
            QTest::keyClick(form->FMemo, Qt::Key_Down);
            EXPECT_TRUE(Said(QStringLiteral("Versionsgeschichte mit Vorlesen")));
            QTest::keyClick(form->FMemo, Qt::Key_Escape);
        });
        poll->start(10);
    };
    driveHistory();
    QTest::keyClick(EditorList(*Form), Qt::Key_F12);
    // F12 is queued: the window opens once the key has been handled.
    EXPECT_TRUE(Said(Tr(QStringLiteral("VerInfo-Caption"))));
    EXPECT_TRUE(Said(Tr(QStringLiteral("VerInfo-Close-Msg"))));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    Forget();
    driveHistory();
    QAction *item = Form->findChild<QAction *>(QStringLiteral("VerInfoShow1"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text().endsWith(QStringLiteral(" F12")));
    item->trigger();
    EXPECT_TRUE(Said(QStringLiteral("Versionsgeschichte mit Vorlesen")));
    EXPECT_TRUE(Said(Tr(QStringLiteral("VerInfo-Close-Msg"))));
}
