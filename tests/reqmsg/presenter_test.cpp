// The presenter's path through song requests and listener messages on the
// real window, started from the demo station and driven by keys: Ctrl+W,
// a request inserted after the playing title, one deleted; a new message on
// the demo's file server announced once and opened from the status bar's
// panel and by Ctrl+N; a request and a message put into the playlist editor
// while the file server stalls; requests and messages put on air against a
// playout that takes, refuses or leaves them unanswered.
#include "backend/backendintf.h"
#include "support/editorlist.h"
#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "backend/radiobossbackend.h"
#include "library/msgwatch/msgwatch.h"
#include "library/reqmsg/ui/msgform.h"
#include "library/reqmsg/ui/songreqform.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/playlists/playlistfiles.h"
#include "mainwindow/reqmsg/reqmsgconcern.h"
#include "core/texts/texts.h"
#include "support/demostation.h"
#include "widgets/statusbar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

QStringList LiveFiles() {
    TPlaylistData d;
    QString err;
    IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
    if (!ctl || ctl->GetPlaylist(tgMain, d, err) != crOk)
        return {};
    QStringList out;
    for (const TPlayEntry &e : d.Entries)
        out << e.FileName;
    return out;
}

int RowOf(const QTreeWidget *List, const QString &Caption) {
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->text(0) == Caption)
            return i;
    return -1;
}

// Moves the current row of a list to Row by the arrow keys, as a presenter does.
void KeyToRow(QTreeWidget *List, int Row) {
    // End first: Home on the row that is already current selects nothing.
    QTest::keyClick(List, Qt::Key_End);
    QTest::keyClick(List, Qt::Key_Home);
    for (int i = 0; i < Row; ++i)
        QTest::keyClick(List, Qt::Key_Down);
}

// The program's own file access with a file server that stalls: every
// worker's fetch of a file for its length and title waits until the test
// lets it go (bounded, so that a failed test never leaves a worker hanging).
class TStallingFiles : public IPlaylistFiles {
public:
    TStallingFiles() : FReal(PlaylistFiles()) { SetPlaylistFilesForTests(this); }
    ~TStallingFiles() override {
        SetPlaylistFilesForTests(nullptr);
        FState->Gate.release(1000);
    }
    // Fetches waiting now.
    int Waiting() const { return FState->Waiting.loadAcquire(); }
    void Release(int N) { FState->Gate.release(N); }

    void Connect() override { FReal.Connect(); }
    bool Download(const QString &Remote, const QString &LocalFile) override { return FReal.Download(Remote, LocalFile); }
    bool IsLocalMode() const override { return FReal.IsLocalMode(); }
    TUploadJob MakeUploadJob() override { return FReal.MakeUploadJob(); }
    TInfoReader MakeInfoReader() override {
        TInfoReader r = FReal.MakeInfoReader();
        r.LocalCopy = [copy = r.LocalCopy, state = FState](const QString &ServerPath, const QString &Temp) {
            state->Waiting.fetchAndAddOrdered(1);
            state->Gate.tryAcquire(1, 60000);
            state->Waiting.fetchAndAddOrdered(-1);
            return copy(ServerPath, Temp);
        };
        return r;
    }
    void CategoryIcon(const QString &ServerPath, int &ImgIdx) override { FReal.CategoryIcon(ServerPath, ImgIdx); }
    QString FtpToDrive(const QString &ServerPath) override { return FReal.FtpToDrive(ServerPath); }
    QString DriveToFtp(const QString &DrivePath) override { return FReal.DriveToFtp(DrivePath); }
    bool FileTime(const QString &ServerPath, QDateTime &LocalTime) override {
        return FReal.FileTime(ServerPath, LocalTime);
    }

private:
    struct TState {
        QSemaphore Gate;
        QAtomicInt Waiting = 0;
    };
    IPlaylistFiles &FReal;
    // Shared with the workers, which may outlive the test's object.
    std::shared_ptr<TState> FState = std::make_shared<TState>();
};

class ReqMsgPresenter : public DemoWindowTest {
protected:
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Msg-Folder")] = QStringLiteral("/Messages");
        return o;
    }
    // The main timer's message ticks up to the next timed poll, and its result.
    void PollByTicks() {
        bool done = false;
        auto c = QObject::connect(&MsgWatch(), &TMsgWatch::Polled, [&done](bool) { done = true; });
        for (int i = 0; i < MsgWatch().IntervalTicks() && !MsgWatch().Polling(); ++i)
            MsgWatchTick();
        ASSERT_TRUE(MsgWatch().Polling()) << "no poll started";
        ASSERT_TRUE(Demo.WaitFor([&] { return done; })) << "the poll did not come back";
        QObject::disconnect(c);
    }
    // A dialog open: active, its list focused, as a presenter finds it.
    void FocusDialogList(QWidget *Dialog, QTreeWidget *List) {
        ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::activeWindow() == Dialog; })) << "the dialog is not active";
        List->setFocus();
        ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::focusWidget() == List; }));
    }
    void PutMessage(const QString &Name) {
        ASSERT_TRUE(QDir().mkpath(Demo.File(QStringLiteral("Messages"))));
        ASSERT_TRUE(QFile::copy(Demo.File(QStringLiteral("Music/Noon.mp3")), Demo.File(QStringLiteral("Messages/") + Name)));
    }
};
} // namespace

TEST_F(ReqMsgPresenter, SongRequestInsertedAfterThePlayingTitleAndOneDeletedByKeys) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    // A listener asks for a title of the demo station, with a greeting.
    ASSERT_TRUE(GetBackend()->Requests()->Add(QStringLiteral("E:\\Music\\Noon.mp3"), QStringLiteral("Grüße an alle"),
                                              tgMain));
    onair->setFocus();
    KeyToRow(onair, 0); // the playing title
    ASSERT_TRUE(onair->topLevelItem(0)->isSelected());
    const QStringList before = LiveFiles();
    ASSERT_GE(before.size(), 2);
    Demo.TakeSpoken();

    bool walked = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TSongReqForm *>(W);
        ASSERT_TRUE(form) << "Ctrl+W opened no song-request dialog";
        QTreeWidget *list = form->List();
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() >= 1 && list->topLevelItemCount() == 3; }));
        // The list announces its row when it gets the focus, which may cut
        // the count of the first load short; F5 says it again.
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
        const int first = form->Loads();
        QTest::keyClick(list, Qt::Key_F5);
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() > first && !form->Busy(); }));
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("3 Hörerwünsche")));
        const int noon = RowOf(list, QStringLiteral("Noon.mp3"));
        ASSERT_GE(noon, 0);
        KeyToRow(list, noon);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Noon.mp3, offen")));

        // Enter opens the insert menu; "after" the playing title; the
        // question whether to delete the request is answered No.
        QString asked;
        Demo.OnNextModal([&](QWidget *Box) {
            asked = TDemoStation::BoxText(Box);
            QTest::keyClick(Box, Qt::Key_Escape);
        });
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("MiAfter")));
        ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty(); })) << "no question after the insert";
        EXPECT_TRUE(asked.contains(QStringLiteral("Aus der Wunschliste"))) << S(asked);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("1 Wunsch in die Sendeliste nach „")));
        const QStringList after = LiveFiles();
        ASSERT_GE(after.size(), 3);
        EXPECT_EQ(after.at(0), before.at(0));
        EXPECT_EQ(after.at(1), QStringLiteral("tts=Grüße an alle"));
        EXPECT_EQ(after.at(2), QStringLiteral("E:\\Music\\Noon.mp3"));
        EXPECT_EQ(after.mid(3), before.mid(1));
        ASSERT_TRUE(Demo.WaitFor([&] { return list->topLevelItemCount() == 3 && !form->Busy(); }));
        EXPECT_EQ(list->topLevelItem(RowOf(list, QStringLiteral("Noon.mp3")))->text(2), QStringLiteral("eingeplant"));
        // The window's on-air list shows it too.
        EXPECT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() == after.size(); }));

        // Delete one request: the question is answered Yes by Enter.
        const int sunny = RowOf(list, QStringLiteral("Sunny Days - Summer.mp3"));
        ASSERT_GE(sunny, 0);
        KeyToRow(list, sunny);
        QString deleteAsked;
        Demo.OnNextModal([&](QWidget *Box) {
            deleteAsked = TDemoStation::BoxText(Box);
            QTest::keyClick(Box, Qt::Key_Return);
        });
        const int loads = form->Loads();
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(deleteAsked, QStringLiteral("Den gewählten Wunsch löschen?"));
        // The deletion runs in the background; its outcome comes in a box
        // (watched for only now: the dialog itself is the modal in between).
        QString told;
        Demo.OnNextModal([&](QWidget *Done) {
            told = TDemoStation::BoxText(Done);
            // Answered once heard, as a presenter would.
            EXPECT_TRUE(Demo.Spoken(told)) << told.toStdString();
            QTest::keyClick(Done, Qt::Key_Return);
        });
        ASSERT_TRUE(Demo.WaitFor([&] { return !told.isEmpty(); })) << "no box after the deletion";
        EXPECT_EQ(told, QStringLiteral("1 Wunsch gelöscht."));
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() > loads && !form->Busy(); }));
        EXPECT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(RowOf(list, QStringLiteral("Sunny Days - Summer.mp3")), -1);
        TSongRequests left;
        ASSERT_TRUE(GetBackend()->Requests()->List(left, tgMain));
        EXPECT_EQ(left.size(), 2);

        QTest::keyClick(list, Qt::Key_Escape);
        walked = true;
    });
    Demo.Key(onair, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(walked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Another workstation deletes a request above the chosen one while the
// dialog is open; F5 reads the list again and says the chosen request, and
// "next" puts that request on air, not the one that took its row.
TEST_F(ReqMsgPresenter, TheChosenRequestGoesOnAirAfterTheListShifted) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    ASSERT_TRUE(GetBackend()->Requests()->Add(QStringLiteral("E:\\Music\\Noon.mp3"), QStringLiteral("Grüße an alle"),
                                              tgMain));
    const QStringList before = LiveFiles();
    ASSERT_GE(before.size(), 2);
    onair->setFocus();

    bool walked = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TSongReqForm *>(W);
        ASSERT_TRUE(form) << "Ctrl+W opened no song-request dialog";
        QTreeWidget *list = form->List();
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() >= 1 && !form->Busy() && list->topLevelItemCount() == 3; }));
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
        const int noon = RowOf(list, QStringLiteral("Noon.mp3"));
        ASSERT_GT(noon, 0) << "no request above the chosen one";
        KeyToRow(list, noon);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Noon.mp3, offen")));

        // Elsewhere, the first request is taken out of the list.
        TSongRequests reqs;
        ASSERT_TRUE(GetBackend()->Requests()->List(reqs, tgMain));
        ASSERT_EQ(reqs.size(), 3);
        ASSERT_NE(reqs.first().FileName, QStringLiteral("E:\\Music\\Noon.mp3"));
        ASSERT_TRUE(GetBackend()->Requests()->Delete(reqs.first().Id, tgMain));

        Demo.TakeSpoken();
        const int loads = form->Loads();
        QTest::keyClick(list, Qt::Key_F5);
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() > loads && !form->Busy(); }));
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // The count, then the request that is still chosen.
        QStringList all;
        ASSERT_TRUE(Demo.WaitFor([&] {
            all += Demo.TakeSpoken();
            const int n = int(all.indexOf(QStringLiteral("2 Hörerwünsche")));
            return n >= 0 && n + 1 < all.size() && all.at(n + 1).startsWith(QStringLiteral("Noon.mp3, offen"));
        })) << "the reload did not say the chosen request: " << S(all.join(QStringLiteral(" / ")));
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("Noon.mp3"));

        // Enter, "next"; the question whether to delete the request: No.
        QString asked;
        Demo.OnNextModal([&](QWidget *Box) {
            asked = TDemoStation::BoxText(Box);
            QTest::keyClick(Box, Qt::Key_Escape);
        });
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("MiNext")));
        ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty(); })) << "no question after the insert";
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("1 Wunsch nach dem laufenden Titel eingefügt.")));
        const QStringList after = LiveFiles();
        ASSERT_GE(after.size(), 3);
        EXPECT_EQ(after.at(0), before.at(0));
        EXPECT_EQ(after.at(1), QStringLiteral("tts=Grüße an alle"));
        EXPECT_EQ(after.at(2), QStringLiteral("E:\\Music\\Noon.mp3"));
        EXPECT_EQ(after.mid(3), before.mid(1));
        QTest::keyClick(list, Qt::Key_Escape);
        walked = true;
    });
    Demo.Key(onair, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(walked);
}

// The question whether to take the inserted request out of the list is
// asked outside the on-air queue: while it is open, another on-air change
// goes out and is answered.
TEST_F(ReqMsgPresenter, TheQuestionAfterAnInsertHoldsNoOtherOnAirChange) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    ASSERT_TRUE(GetBackend()->Requests()->Add(QStringLiteral("E:\\Music\\Noon.mp3"), QString(), tgMain));
    onair->setFocus();

    bool walked = false, otherDone = false, otherInBox = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TSongReqForm *>(W);
        ASSERT_TRUE(form) << "Ctrl+W opened no song-request dialog";
        QTreeWidget *list = form->List();
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() >= 1 && !form->Busy() && list->topLevelItemCount() == 3; }));
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
        KeyToRow(list, RowOf(list, QStringLiteral("Noon.mp3")));
        QString asked;
        Demo.OnNextModal([&](QWidget *Box) {
            asked = TDemoStation::BoxText(Box);
            // An insert at the end, made while the question is open.
            TLiveRequest r = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("stop.command"), QStringLiteral("stop -"));
            r.Caption = QStringLiteral("stop.command");
            F().Entries()->SendChange(LiveInsertChange({r}, TLiveTarget::End(), false),
                                      [&](const TLiveAnswer &) { otherDone = true; });
            otherInBox = Demo.WaitFor([&] { return otherDone; }, 5000);
            QTest::keyClick(Box, Qt::Key_Escape);
        });
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("MiNext")));
        ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty(); })) << "no question after the insert";
        EXPECT_TRUE(otherInBox) << "the other change waited for the question";
        ASSERT_TRUE(Demo.WaitFor([&] { return otherDone; }));
        EXPECT_EQ(LiveFiles().value(LiveFiles().size() - 1), QStringLiteral("stop.command"));
        QTest::keyClick(list, Qt::Key_Escape);
        walked = true;
    });
    Demo.Key(onair, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(walked);
}

// The playout refuses every insert: "next" in the request dialog says the
// refusal once, in the playout's own words, and nothing went on air.
TEST_F(ReqMsgPresenter, ARefusedRequestIsSaidWithThePlayoutsWords) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    ASSERT_TRUE(GetBackend()->Requests()->Add(QStringLiteral("E:\\Music\\Noon.mp3"), QStringLiteral("Grüße an alle"),
                                              tgMain));
    const QStringList before = LiveFiles();
    ASSERT_GE(before.size(), 2);
    Demo.Sim().Control(QStringLiteral("refuse=inserttrack&text=Error%3A+playlist+locked"));
    onair->setFocus();

    bool walked = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TSongReqForm *>(W);
        ASSERT_TRUE(form) << "Ctrl+W opened no song-request dialog";
        QTreeWidget *list = form->List();
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() >= 1 && !form->Busy() && list->topLevelItemCount() == 3; }));
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
        const int noon = RowOf(list, QStringLiteral("Noon.mp3"));
        ASSERT_GE(noon, 0);
        KeyToRow(list, noon);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Noon.mp3, offen")));
        Demo.TakeSpoken();

        QString told;
        Demo.OnNextModal([&](QWidget *Box) {
            told = TDemoStation::BoxText(Box);
            EXPECT_TRUE(Demo.Spoken(told)) << S(told);
            QTest::keyClick(Box, Qt::Key_Return);
        });
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("MiNext")));
        ASSERT_TRUE(Demo.WaitFor([&] { return !told.isEmpty(); })) << "no outcome after the insert";
        EXPECT_TRUE(told.contains(QStringLiteral("Noon.mp3 nicht eingefügt: Error: playlist locked"))) << S(told);
        ASSERT_TRUE(Demo.WaitFor([&] { return !form->Busy(); }));
        // Said once: the box's text and nothing else of the refusal.
        EXPECT_EQ(Demo.Queued().filter(QStringLiteral("playlist locked")).size(), 1)
            << S(Demo.Queued().join(QStringLiteral(" / ")));
        EXPECT_EQ(LiveFiles(), before);
        EXPECT_EQ(list->topLevelItem(RowOf(list, QStringLiteral("Noon.mp3")))->text(2), QStringLiteral("offen"));
        QTest::keyClick(list, Qt::Key_Escape);
        walked = true;
    });
    Demo.Key(onair, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(walked);
}

// RadioBOSS holds its answers while a request goes on air from the request
// dialog: the wait is said once, in one wording (the on-air change's, which
// names the title), then the outcome once the answer comes.
TEST_F(ReqMsgPresenter, AnInsertRadioBossHoldsSaysItsWaitOnce) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    ASSERT_TRUE(GetBackend()->Requests()->Add(QStringLiteral("E:\\Music\\Noon.mp3"), QString(), tgMain));
    onair->setFocus();
    // The insert's waits (the request list read again has its own).
    const auto waits = [&] {
        int n = 0;
        for (const QString &t : Demo.Queued())
            n += t.contains(QStringLiteral("warte auf RadioBOSS"), Qt::CaseInsensitive) &&
                 !t.contains(QStringLiteral("Wunschliste"));
        return n;
    };

    bool walked = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TSongReqForm *>(W);
        ASSERT_TRUE(form) << "Ctrl+W opened no song-request dialog";
        QTreeWidget *list = form->List();
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() >= 1 && !form->Busy() && list->topLevelItemCount() == 3; }));
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
        const int noon = RowOf(list, QStringLiteral("Noon.mp3"));
        ASSERT_GE(noon, 0);
        KeyToRow(list, noon);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Noon.mp3, offen")));
        Demo.TakeSpoken();
        const int before = waits();

        QString told;
        Demo.OnNextModal([&](QWidget *Box) {
            told = TDemoStation::BoxText(Box);
            QTest::keyClick(Box, Qt::Key_Escape);
        });
        QTest::keyClick(list, Qt::Key_Return);
        Demo.Sim().Control(QStringLiteral("stall=100000"));
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("MiNext")));
        ASSERT_TRUE(Demo.WaitFor([&] { return waits() > before; }, 5000)) << "no wait said";
        EXPECT_LT(took.elapsed(), 1500);
        // The on-air change's wording, the last of the waits to come.
        ASSERT_TRUE(Demo.WaitFor([&] {
            return !Demo.Queued().filter(QStringLiteral("Noon.mp3: warte auf RadioBOSS")).isEmpty();
        }, 5000)) << S(Demo.Queued().join(QStringLiteral(" / ")));
        Demo.Sim().Control(QStringLiteral("unstall"));
        ASSERT_TRUE(Demo.WaitFor([&] { return !told.isEmpty(); })) << "no outcome after the insert";
        ASSERT_TRUE(Demo.WaitFor([&] { return !form->Busy(); }));
        EXPECT_EQ(waits() - before, 1) << S(Demo.Queued().join(QStringLiteral(" / ")));
        QTest::keyClick(list, Qt::Key_Escape);
        walked = true;
    });
    Demo.Key(onair, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(walked);
}

TEST_F(ReqMsgPresenter, ANewMessageIsAnnouncedOnceAndOpenedFromThePanel) {
    ASSERT_TRUE(MsgWatchEnabled());
    ASSERT_GE(F().StatusBar1->PanelCount(), 3) << "no message panel";
    PutMessage(QStringLiteral("Gruss_2025-01-01__08-00-00.mp3"));
    PutMessage(QStringLiteral("Hallo_2025-01-01__09-00-00.mp3"));
    PollByTicks(); // the first listing records only
    ASSERT_EQ(MsgWatch().Files().size(), 2);
    EXPECT_EQ(MsgNewCount(), 0);

    const QString news = QStringLiteral("Zuruf_2025-01-01__10-00-00.mp3");
    PutMessage(news);
    Demo.TakeSpoken();
    PollByTicks();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("1 neue Hörernachricht")));
    TStatusPanel *panel = F().StatusBar1->Panel(2);
    ASSERT_TRUE(Demo.WaitFor([&] { return panel->text() == QStringLiteral("1 neue Nachricht"); })) << S(panel->text());
    // Listed again: not announced a second time.
    PollByTicks();
    EXPECT_FALSE(Demo.TakeSpoken().join(QLatin1Char('\n')).contains(QStringLiteral("neue Hörernachricht")));

    QStringList handed;
    auto *concern = F().findChild<TReqMsgConcern *>();
    ASSERT_TRUE(concern);
    concern->PreListen = [&handed](const QString &Path) {
        handed << Path;
        return true;
    };
    bool opened = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TMsgForm *>(W);
        ASSERT_TRUE(form) << "the panel opened no message dialog";
        ASSERT_TRUE(Demo.WaitFor([&] { return !form->Waiting(); }));
        QTreeWidget *list = form->List();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(0)->text(0), news);
        EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("neu"));
        EXPECT_EQ(MsgNewCount(), 0); // the signal ends when the dialog opens
        // The newest row is chosen; Tab twice to "Abspielen", Space plays it.
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), form->Buttons().at(1))
            << (QApplication::focusWidget() ? S(QApplication::focusWidget()->objectName()) : "none");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(handed, QStringList({QStringLiteral("/Messages/") + news}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        opened = true;
    });
    QTest::mouseClick(panel, Qt::LeftButton);
    // The dialog opens once the click is over.
    EXPECT_TRUE(Demo.WaitFor([&] { return opened; }));
    ASSERT_TRUE(Demo.WaitFor([&] { return panel->text().isEmpty(); }));
    EXPECT_TRUE(MsgWatch().NewFiles().isEmpty());

    // Ctrl+N opens it as well; the message is known now.
    bool again = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TMsgForm *>(W);
        ASSERT_TRUE(form);
        ASSERT_TRUE(Demo.WaitFor([&] { return !form->Waiting(); }));
        EXPECT_EQ(form->List()->topLevelItem(0)->text(2), QStringLiteral("bekannt"));
        QTest::keyClick(form->List(), Qt::Key_Escape);
        again = true;
    });
    Demo.Key(F().OnAirList, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(again);
}

// The file server stalls while a request (with its greeting) and a listener
// message go to the end of the playlist editor: the rows are there at once,
// the window and the dialogs keep answering while their lengths are pending,
// and each file's row gets its length and title once the server answers; the
// start times follow. A row deleted before its answer came stays deleted.
TEST_F(ReqMsgPresenter, EditorInsertsWaitForTheFileServerInTheBackground) {
    TStallingFiles stall;
    QTreeWidget *pl = EditorList(F());
    Demo.ClickTab(F().PageCtrlLeft, F().TabPlay);
    ASSERT_EQ(F().PageCtrlLeft->currentWidget(), F().TabPlay);
    pl->clear();
    ASSERT_TRUE(GetBackend()->Requests()->Add(QStringLiteral("E:\\Music\\Noon.mp3"), QStringLiteral("Hallo Studio"),
                                              tgMain));
    PutMessage(QStringLiteral("Zuruf_2025-01-01__10-00-00.mp3"));
    PollByTicks();
    ASSERT_EQ(MsgWatch().Files().size(), 1);
    auto rowNamed = [pl](const QString &Caption) -> QTreeWidgetItem * {
        const int r = RowOf(pl, Caption);
        return r < 0 ? nullptr : pl->topLevelItem(r);
    };
    // The window's main timer goes on: two more ticks.
    auto ticking = [this] {
        const quint64 t = F().TickCount();
        return Demo.WaitFor([&] { return F().TickCount() >= t + 2; });
    };

    bool requested = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TSongReqForm *>(W);
        ASSERT_TRUE(form) << "Ctrl+W opened no song-request dialog";
        QTreeWidget *list = form->List();
        ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() >= 1 && !form->Busy() && list->topLevelItemCount() == 3; }));
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
        KeyToRow(list, RowOf(list, QStringLiteral("Noon.mp3")));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("MiEnd")));
        // In at once: the greeting, then the file with its name only.
        const QStringList rows = TDemoStation::Rows(pl);
        ASSERT_EQ(rows, QStringList({QStringLiteral("tts=Hallo Studio"), QStringLiteral("Noon.mp3")}));
        EXPECT_EQ(pl->topLevelItem(1)->text(2), QStringLiteral("#EXTINF:0,Noon.mp3"));
        ASSERT_TRUE(Demo.WaitFor([&] { return stall.Waiting() == 1; })) << "no fetch for the file's length";
        // The dialog answers while the server stalls: the list is read again
        // and the outcome said; the window ticks on.
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("1 Wunsch in die Playlist an Position 1 eingefügt.")));
        ASSERT_TRUE(Demo.WaitFor([&] { return !form->Busy(); }));
        EXPECT_EQ(list->topLevelItem(RowOf(list, QStringLiteral("Noon.mp3")))->text(2), QStringLiteral("eingeplant"));
        EXPECT_TRUE(ticking());
        EXPECT_EQ(F().Entries()->PendingInfo(), 1);
        QTest::keyClick(list, Qt::Key_Escape);
        requested = true;
    });
    Demo.Key(pl, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(requested);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(pl->topLevelItem(1)->text(2), QStringLiteral("#EXTINF:0,Noon.mp3"));
    EXPECT_TRUE(ticking());

    // A listener message to the end, twice; the server still stalls.
    const QString msg = QStringLiteral("Zuruf_2025-01-01__10-00-00.mp3");
    for (int round = 0; round < 2; ++round) {
        bool inserted = false;
        Demo.OnNextModal([&](QWidget *W) {
            auto *form = qobject_cast<TMsgForm *>(W);
            ASSERT_TRUE(form) << "Ctrl+N opened no message dialog";
            ASSERT_TRUE(Demo.WaitFor([&] { return !form->Waiting(); }));
            QTreeWidget *list = form->List();
            ASSERT_EQ(list->topLevelItemCount(), 1);
            ASSERT_NO_FATAL_FAILURE(FocusDialogList(form, list));
            KeyToRow(list, 0);
            QTest::keyClick(list, Qt::Key_Return);
            ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("MiEnd")));
            ASSERT_EQ(pl->topLevelItemCount(), 3 + round);
            EXPECT_EQ(pl->topLevelItem(2 + round)->text(0), msg);
            EXPECT_EQ(pl->topLevelItem(2 + round)->text(2), QStringLiteral("#EXTINF:0,") + msg);
            ASSERT_TRUE(Demo.Spoken(QStringLiteral("1 Nachricht in die Playlist an Position")));
            QTest::keyClick(list, Qt::Key_Escape);
            inserted = true;
        });
        Demo.Key(pl, Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(inserted);
    }
    ASSERT_TRUE(ticking());
    EXPECT_EQ(F().Entries()->PendingInfo(), 3);
    // The second copy of the message goes before its answer came.
    delete pl->takeTopLevelItem(3);

    // The server answers: each row that is still there gets its line.
    stall.Release(3);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().Entries()->PendingInfo() == 0; })) << "the lengths did not come";
    ASSERT_EQ(TDemoStation::Rows(pl),
              QStringList({QStringLiteral("tts=Hallo Studio"), QStringLiteral("Noon.mp3"), msg}));
    EXPECT_EQ(rowNamed(QStringLiteral("Noon.mp3"))->text(2), QStringLiteral("#EXTINF:5,Demo - Noon"));
    EXPECT_EQ(rowNamed(msg)->text(2), QStringLiteral("#EXTINF:5,Demo - Noon")); // a copy of Noon.mp3
    EXPECT_EQ(pl->topLevelItem(0)->text(2), QStringLiteral("#EXTINF:0,tts=Hallo Studio"));
    // The start times are made again with the lengths: the message starts
    // after the file's 5 seconds.
    EXPECT_EQ(rowNamed(msg)->text(3), QStringLiteral("+ 00:00:05 - 00:00:10"));
}

// Requests and messages put on air from their dialogs, against a playout
// that takes the insert, refuses it in its own words, or takes it without
// an answer: what is said, and what the playout's list holds after, in order.
namespace {
// The chosen row that moved: another entry goes in above it while the
// dialog is open; the request lands before that row where it stands now.
enum class TOnAirWhat { RequestAfterPlaying, RequestBeforeRow, RequestBeforeRowThatMoved, TwoMessagesAtEnd };
enum class TOnAirAnswer { Applied, Refused, Silent };

// A silent playout is given up after two seconds; the transport outlives
// the window's workers.
TCurlTransport &QuickTransport() {
    static TCurlTransport quick(2000, 1500);
    return quick;
}

class ReqMsgOnAir : public ReqMsgPresenter,
                    public ::testing::WithParamInterface<std::tuple<TOnAirWhat, TOnAirAnswer>> {
protected:
    void TearDown() override {
        ReqMsgPresenter::TearDown();
        SetHttpTransportForTests(nullptr);
    }
};

const QString Noon = QStringLiteral("E:\\Music\\Noon.mp3");
const QString Greeting = QStringLiteral("tts=Grüße an alle");
const QString MsgOld = QStringLiteral("Gruss_2025-01-01__08-00-00.mp3");
const QString MsgNew = QStringLiteral("Hallo_2025-01-01__09-00-00.mp3");

QStringList Inserted(QStringList L, int At, const QStringList &New) {
    for (int i = 0; i < New.size(); ++i)
        L.insert(At + i, New.at(i));
    return L;
}
} // namespace

std::string OnAirCaseName(const ::testing::TestParamInfo<ReqMsgOnAir::ParamType> &I) {
    static const char *const what[] = {"RequestAfterPlaying", "RequestBeforeRow", "RequestBeforeRowThatMoved",
                                       "TwoMessagesAtEnd"};
    static const char *const answer[] = {"Applied", "Refused", "NoAnswer"};
    return std::string(what[int(std::get<0>(I.param))]) + answer[int(std::get<1>(I.param))];
}

TEST_P(ReqMsgOnAir, SaysTheOutcomeAndLeavesTheListInOrder) {
    const auto [what, answer] = GetParam();
    const bool request = what != TOnAirWhat::TwoMessagesAtEnd;
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 5; })) << "the on-air list did not fill";
    if (request) {
        ASSERT_TRUE(GetBackend()->Requests()->Add(Noon, QStringLiteral("Grüße an alle"), tgMain));
    } else {
        PutMessage(MsgOld);
        PutMessage(MsgNew);
        PollByTicks();
        ASSERT_EQ(MsgWatch().Files().size(), 2);
    }
    const bool moves = what == TOnAirWhat::RequestBeforeRowThatMoved;
    const bool beforeRow = what == TOnAirWhat::RequestBeforeRow || moves;
    const int row = beforeRow ? 3 : 0;
    onair->setFocus();
    KeyToRow(onair, row);
    ASSERT_TRUE(onair->topLevelItem(row)->isSelected());
    const QString caption = onair->topLevelItem(row)->text(0);
    const QStringList before = LiveFiles();
    ASSERT_GE(before.size(), 5);
    if (answer == TOnAirAnswer::Silent)
        SetHttpTransportForTests(&QuickTransport());
    const QString msgOld = QStringLiteral("E:\\Messages\\") + MsgOld, msgNew = QStringLiteral("E:\\Messages\\") + MsgNew;
    const QString other = QStringLiteral("E:\\Music\\Other.mp3");
    // The playout's list after the insert, from the list it was made on.
    auto expectedAfter = [&](const QStringList &Now, int Row) {
        if (what == TOnAirWhat::TwoMessagesAtEnd)
            return answer == TOnAirAnswer::Applied  ? Now + QStringList{msgNew, msgOld}
                   : answer == TOnAirAnswer::Silent ? Now + QStringList{msgNew}
                                                    : Now;
        if (answer == TOnAirAnswer::Refused)
            return Now;
        return Inserted(Now, what == TOnAirWhat::RequestAfterPlaying ? 1 : Row,
                        answer == TOnAirAnswer::Applied ? QStringList{Greeting, Noon} : QStringList{Greeting});
    };
    QStringList expected = expectedAfter(before, row);
    const QString noAnswer =
        TransLang(QStringLiteral("OAL-Chg-NoAnswer-Msg"), {request ? QStringLiteral("Noon.mp3") : MsgNew});

    bool walked = false;
    Demo.OnNextModal([&](QWidget *W) {
        QTreeWidget *list = nullptr;
        std::function<bool()> busy;
        if (request) {
            auto *form = qobject_cast<TSongReqForm *>(W);
            ASSERT_TRUE(form) << "Ctrl+W opened no song-request dialog";
            list = form->List();
            busy = [form] { return form->Busy(); };
            ASSERT_TRUE(Demo.WaitFor([&] { return form->Loads() >= 1 && !form->Busy() && list->topLevelItemCount() == 3; }));
        } else {
            auto *form = qobject_cast<TMsgForm *>(W);
            ASSERT_TRUE(form) << "Ctrl+N opened no message dialog";
            list = form->List();
            busy = [form] { return form->Busy() || form->Waiting(); };
            ASSERT_TRUE(Demo.WaitFor([&] { return !form->Waiting() && list->topLevelItemCount() == 2; }));
        }
        ASSERT_NO_FATAL_FAILURE(FocusDialogList(W, list));
        if (request) {
            KeyToRow(list, RowOf(list, QStringLiteral("Noon.mp3")));
            ASSERT_TRUE(Demo.Spoken(QStringLiteral("Noon.mp3, offen")));
            if (moves) {
                // Elsewhere, an entry goes in right after the playing title.
                TDemoStation::TTestCode test;
                IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
                ASSERT_TRUE(ctl && ctl->AddEntry(2, other, QString(), tgMain));
                expected = expectedAfter(Inserted(before, 1, {other}), row + 1);
            }
        } else {
            ASSERT_EQ(list->topLevelItem(0)->text(0), MsgNew);
            KeyToRow(list, 0);
            QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
            ASSERT_EQ(list->selectedItems().size(), 2);
        }
        {
            // The playout's answer to the insert, from now on.
            TDemoStation::TTestCode test;
            if (answer == TOnAirAnswer::Refused)
                Demo.Sim().Control(QStringLiteral("refuse=inserttrack&text=%3Cb%3EError%3A+playlist+locked%3C%2Fb%3E"));
            else if (answer == TOnAirAnswer::Silent)
                Demo.Sim().Control(QStringLiteral("applysilent=inserttrack"));
        }
        Demo.TakeSpoken();

        // The first box after the insert: the question whether to delete an
        // inserted request (No), or the outcome.
        QString told;
        const bool boxComes = answer != TOnAirAnswer::Applied || request;
        if (boxComes)
            Demo.OnNextModal([&](QWidget *Box) {
                told = TDemoStation::BoxText(Box);
                QTest::keyClick(Box, Qt::Key_Escape);
            });
        QTest::keyClick(list, Qt::Key_Return);
        const char *item = what == TOnAirWhat::RequestAfterPlaying ? "MiAfter"
                           : beforeRow                             ? "MiBefore"
                                                                   : "MiEnd";
        ASSERT_TRUE(Demo.ChooseInMenu(QLatin1String(item)));
        if (boxComes) {
            ASSERT_TRUE(Demo.WaitFor([&] { return !told.isEmpty(); })) << "no box after the insert";
        }
        ASSERT_TRUE(Demo.WaitFor([&] { return !busy(); }));

        switch (answer) {
        case TOnAirAnswer::Applied:
            if (request) {
                EXPECT_TRUE(told.contains(QStringLiteral("Aus der Wunschliste"))) << S(told);
                ASSERT_TRUE(Demo.Spoken(QStringLiteral("1 Wunsch in die Sendeliste ") +
                                        (beforeRow ? QStringLiteral("vor „") : QStringLiteral("nach „")) +
                                        caption + QStringLiteral("“ eingefügt.")));
            } else {
                ASSERT_TRUE(Demo.Spoken(QStringLiteral("2 Nachrichten ans Ende der Sendeliste eingefügt.")));
            }
            break;
        case TOnAirAnswer::Refused:
            EXPECT_TRUE(told.contains((request ? QStringLiteral("Noon.mp3") : MsgNew) +
                                      QStringLiteral(" nicht eingefügt: Error: playlist locked")))
                << S(told);
            if (!request) {
                EXPECT_TRUE(told.startsWith(QStringLiteral("2 Nachrichten konnten nicht eingefügt werden."))) << S(told);
            }
            break;
        case TOnAirAnswer::Silent:
            // Maybe on air: said as no answer, never as not inserted.
            EXPECT_TRUE(told.contains(noAnswer)) << S(told);
            EXPECT_FALSE(told.contains(QStringLiteral("nicht eingefügt"))) << S(told);
            if (!request) {
                EXPECT_TRUE(told.contains(QStringLiteral("1 weiterer Eintrag nicht gesendet"))) << S(told);
            }
            break;
        }
        {
            TDemoStation::TTestCode test;
            EXPECT_EQ(LiveFiles(), expected);
        }
        // Said once, in the dialog's words: the on-air routine adds none of its own.
        const QString once = answer == TOnAirAnswer::Silent    ? noAnswer
                             : answer == TOnAirAnswer::Refused ? QStringLiteral("playlist locked")
                             : request                         ? QStringLiteral("1 Wunsch in die Sendeliste")
                                                               : QStringLiteral("2 Nachrichten ans Ende");
        EXPECT_EQ(Demo.Queued().filter(once).size(), 1) << S(Demo.Queued().join(QStringLiteral(" / ")));
        if (request) {
            EXPECT_EQ(list->topLevelItem(RowOf(list, QStringLiteral("Noon.mp3")))->text(2),
                      answer == TOnAirAnswer::Applied ? QStringLiteral("eingeplant") : QStringLiteral("offen"));
        }
        // The window's on-air list shows what the playout holds.
        EXPECT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(onair).size() == expected.size(); }))
            << TDemoStation::Rows(onair).size();
        QTest::keyClick(list, Qt::Key_Escape);
        walked = true;
    });
    Demo.Key(onair, request ? Qt::Key_W : Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(walked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ReqMsgOnAir,
    ::testing::Combine(::testing::Values(TOnAirWhat::RequestAfterPlaying, TOnAirWhat::RequestBeforeRow,
                                         TOnAirWhat::RequestBeforeRowThatMoved, TOnAirWhat::TwoMessagesAtEnd),
                       ::testing::Values(TOnAirAnswer::Applied, TOnAirAnswer::Refused, TOnAirAnswer::Silent)),
    OnAirCaseName);
