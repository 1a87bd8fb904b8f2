// A presenter's path through the command wizard on the real main window:
// the editor's insert action opens it, "stop" and a file command chosen with
// the remote picker arrive where the action asked, everything spoken.
#include "commands/cmdcatalogue.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "commands/ui/cmdwizform.h"
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "files/ui/ftppickform.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/playlists/playlistentries.h"
#include <QPushButton>
#include "recordingsink.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

// Runs the steps one after another while dialogs are open; a step is done
// when it returns true. Keys that open or close a dialog are queued, so a
// step never waits inside a nested dialog.
class TModalDriver {
public:
    TModalDriver() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (!Steps.isEmpty() && Steps.first()()) {
                Steps.removeFirst();
                FStall.setRemainingTime(kStallMs);
            } else if (!Steps.isEmpty() && FStall.hasExpired()) {
                // A step that can never happen: close what is open rather than hang.
                ADD_FAILURE() << "a dialog step did not happen; " << Steps.size() << " left";
                Steps.clear();
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    d->reject();
            }
        });
        FTimer.start(20);
    }
    QList<std::function<bool()>> Steps;

private:
    static constexpr int kStallMs = 20000;
    QTimer FTimer;
    QDeadlineTimer FStall{kStallMs};
};

template <class T> T *Active() {
    auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
    if (w && w->isVisible()) {
        QApplication::setActiveWindow(w);
        return w;
    }
    return nullptr;
}

void QueueKey(QWidget *W, Qt::Key Key) {
    QTimer::singleShot(0, W, [W, Key] { QTest::keyClick(W, Key); });
}

void ChooseRow(TCmdWizForm *W, const QString &Key) {
    W->List()->setFocus();
    QTest::keyClick(W->List(), Qt::Key_Home);
    for (int i = 0; i < CmdIndexOf(Key); ++i)
        QTest::keyClick(W->List(), Qt::Key_Down);
}

void WriteFile(const QString &Path) {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class WizardOnMainForm : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ResetMainState();
        LoadTransTable("de");
        WriteFile(Root.path() + "/lists/show.m3u8");
        WriteFile(Root.path() + "/lists/notes.txt");
        WriteFile(Root.path() + "/music/a.mp3");
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        // The profile's file server: a local folder mapped to drive E:.
        FTPMode = fmLocal;
        FTPHost = Root.path();
        FTPRoot = "/";
        FTPInitial = "/";
        SetRootMaps({{"/", "E:\\", Root.path() + "/"}});
        Form->ConfigureFileServer();
        Sink = std::make_unique<TRecordingSink>();
        Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
        for (const char *n : {"a.mp3", "b.mp3"})
            EditorList(*Form)->addTopLevelItem(new QTreeWidgetItem({n, "E:\\m\\", ""}));
    }
    void TearDown() override {
        Sink.reset();
        Form.reset();
        SetRootMaps({});
        MainFileServer().Configure({});
    }
    QStringList Captions() const {
        QStringList r;
        for (int i = 0; i < EditorList(*Form)->topLevelItemCount(); ++i)
            r << EditorList(*Form)->topLevelItem(i)->text(0);
        return r;
    }

    TProgramDir Dir;
    QTemporaryDir Root;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TRecordingSink> Sink;
};
} // namespace

TEST_F(WizardOnMainForm, StopAndAFileCommandArriveWhereTheActionAsked) {
    EditorList(*Form)->topLevelItem(0)->setSelected(true);
    TModalDriver drive;
    QString caption;
    drive.Steps << [&] {
        TCmdWizForm *w = Active<TCmdWizForm>();
        if (!w)
            return false;
        caption = w->windowTitle();
        ChooseRow(w, "Stop");
        QueueKey(w->List(), Qt::Key_Return);
        return true;
    };
    Form->Action("PLInsComm1")->trigger();
    ASSERT_TRUE(drive.Steps.isEmpty());
    EXPECT_EQ(S(caption), S(Tr("Wiz-Caption")));
    EXPECT_EQ(Captions(), (QStringList{"a.mp3", "stop.command", "b.mp3"}));
    QTreeWidgetItem *stop = EditorList(*Form)->topLevelItem(1);
    EXPECT_EQ(S(stop->text(2)), "#EXTINF:0,stop -");
    EXPECT_EQ(RowImage(stop), ImgCommand);
    EXPECT_TRUE(stop->isSelected());
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    for (const char *key : {"Trk-Cmd-Ins-Msg", "Wiz-Open-Msg", "Wiz-Cmd-Stop-Hnt"})
        EXPECT_TRUE(Sink->Said(Tr(key))) << key;

    // After "stop": a playlist to load, chosen on the server with the picker.
    Sink->Spoken.clear();
    QString pickerDir;
    QStringList pickerRows;
    drive.Steps << [&] {
        TCmdWizForm *w = Active<TCmdWizForm>();
        if (!w)
            return false;
        ChooseRow(w, "LoadFile");
        QTest::keyClick(w->List(), Qt::Key_Tab); // to the file edit
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to its pick button
        EXPECT_EQ(QApplication::focusWidget(), w->PickButton(0));
        QueueKey(w->PickButton(0), Qt::Key_Space);
        return true;
    } << [&] {
        // The picker reads its folders in the background.
        TFTPPickForm *p = Active<TFTPPickForm>();
        if (!p || p->Loading())
            return false;
        pickerDir = p->Dir();
        QTreeWidget *l = p->List();
        l->setFocus();
        QTest::keyClick(l, Qt::Key_Return); // the first folder: "lists"
        return true;
    } << [&] {
        TFTPPickForm *p = Active<TFTPPickForm>();
        if (!p || p->Loading() || p->Dir() == pickerDir)
            return false;
        QTreeWidget *l = p->List();
        l->setFocus();
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            pickerRows << l->topLevelItem(i)->text(0);
        QTest::keyClick(l, Qt::Key_Down);
        QueueKey(l, Qt::Key_Return);
        return true;
    } << [&] {
        TCmdWizForm *w = Active<TCmdWizForm>();
        if (!w || w->Preview()->text().isEmpty() || !w->Preview()->text().startsWith("load "))
            return false;
        QueueKey(QApplication::focusWidget(), Qt::Key_Return);
        return true;
    };
    Form->Action("PLInsComm1")->trigger();
    ASSERT_TRUE(drive.Steps.isEmpty());
    EXPECT_EQ(S(pickerDir), "/");
    EXPECT_EQ(pickerRows, (QStringList{"..", "show.m3u8"}));
    // notes.txt is not offered: "load" takes playlists and settings files only.
    EXPECT_EQ(Captions(), (QStringList{"a.mp3", "stop.command", "load E:\\lists\\show.m3u8.command", "b.mp3"}));
    EXPECT_EQ(S(EditorList(*Form)->topLevelItem(2)->text(2)), "#EXTINF:0,\\lists\\show.m3u8 -");
    for (const QString &t : {Tr("Wiz-Cmd-LoadFile-Hnt"), TransLang("Pick-Dir-Msg", {"/", 2}),
                             TransLang("Pick-Dir-Msg-1", {"/lists", 1}), TransLang("Pick-Sel-File-Msg", {"show.m3u8"})})
        EXPECT_TRUE(Sink->Said(t)) << S(t) << "\n" << S(Sink->Spoken.join(" | "));

    // Editing the stop row opens the wizard on "stop"; Cancel keeps the row.
    EditorList(*Form)->clearSelection();
    EditorList(*Form)->topLevelItem(1)->setSelected(true);
    int cmd = -1;
    drive.Steps << [&] {
        TCmdWizForm *w = Active<TCmdWizForm>();
        if (!w)
            return false;
        cmd = w->State().Cmd;
        QueueKey(w, Qt::Key_Escape);
        return true;
    };
    const quint64 edits = Form->PlaylistEditor().Document().Edits().Now().Edit;
    Form->Action("PLEditComm1")->trigger();
    EXPECT_EQ(cmd, CmdIndexOf("Stop"));
    EXPECT_EQ(S(EditorList(*Form)->topLevelItem(1)->text(0)), "stop.command");
    EXPECT_EQ(Form->PlaylistEditor().Document().Edits().Now().Edit, edits); // no edit counted
    EXPECT_TRUE(Sink->Said(Tr("Trk-Cmd-Edit-Msg")));
}

// While the wizard is open, rows come in above the selected one (a drop's
// upload that finished): the command goes after the row it was asked after.
// That row gone meanwhile: nothing is put in, and that is said.
TEST_F(WizardOnMainForm, AnEditorCommandGoesAfterItsRowWhereverItStandsOnceTheWizardClosed) {
    struct Case {
        const char *Name;
        bool TakeTheRow;
        QStringList Rows;
    };
    const Case cases[] = {{"rows put in above", false, {"x.mp3", "a.mp3", "stop.command", "b.mp3"}},
                          {"the row taken out", true, {"x.mp3", "b.mp3"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EditorList(*Form)->clear();
        for (const char *n : {"a.mp3", "b.mp3"})
            EditorList(*Form)->addTopLevelItem(new QTreeWidgetItem({n, "E:\\m\\", ""}));
        EditorList(*Form)->clearSelection();
        EditorList(*Form)->topLevelItem(0)->setSelected(true);
        Sink->Spoken.clear();
        TModalDriver drive;
        drive.Steps << [&] {
            TCmdWizForm *w = Active<TCmdWizForm>();
            if (!w)
                return false;
            QTreeWidget *l = EditorList(*Form);
            l->insertTopLevelItem(0, new QTreeWidgetItem({QStringLiteral("x.mp3"), QStringLiteral("E:\\up\\")}));
            if (c.TakeTheRow)
                delete l->takeTopLevelItem(1);
            ChooseRow(w, "Stop");
            QueueKey(w->List(), Qt::Key_Return);
            return true;
        };
        Form->Action("PLInsComm1")->trigger();
        ASSERT_TRUE(drive.Steps.isEmpty());
        EXPECT_EQ(Captions(), c.Rows);
        EXPECT_EQ(Sink->Said(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {QStringLiteral("a.mp3")})), c.TakeTheRow);
    }
}

TEST_F(WizardOnMainForm, LiveListGetsTheWizardLineAfterTheSelectedEntry) {
    TPlayoutSim sim;
    if (!sim.Running())
        GTEST_SKIP() << "playout simulator not available";
    sim.Install(false);
    Form->SetTabOnAirPLVisible(true);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    // The simulator's entry 4: the insert goes where that entry stands when the wizard closes.
    auto *row = new QTreeWidgetItem(Form->OnAirList, {"Mila & Co - Rain \"Live\".mp3", "D:\\Music\\Pop\\",
                                                      "Mila & Co - Rain", "", "4"});
    row->setSelected(true);
    sim.ClearRequests();
    TModalDriver drive;
    drive.Steps << [&] {
        TCmdWizForm *w = Active<TCmdWizForm>();
        if (!w)
            return false;
        ChooseRow(w, "SetVol");
        QTest::keyClick(w->List(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "80");
        QueueKey(QApplication::focusWidget(), Qt::Key_Return);
        return true;
    };
    Form->Action("PLInsComm1")->trigger();
    ASSERT_TRUE(drive.Steps.isEmpty());
    // The insert runs in the background.
    QDeadlineTimer sentBy(10000);
    while (Form->Entries()->PendingLive() > 0 && !sentBy.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QStringList sent;
    for (const QString &r : sim.Requests())
        sent << QUrl::fromPercentEncoding(r.toUtf8());
    EXPECT_TRUE(sent.filter("setvol 80.command").size() == 1) << S(sent.join("\n"));
    EXPECT_TRUE(sent.filter("pos=4").size() == 1) << S(sent.join("\n"));
    // The list is read again; let that finish before the window goes.
    QDeadlineTimer dl(10000);
    while (Form->PendingRefreshes() > 0 && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
