// The presenter's path through song requests and listener messages on the
// real window, started from the demo station and driven by keys: Ctrl+W,
// a request inserted after the playing title, one deleted; a new message on
// the demo's file server announced once and opened from the status bar's
// panel and by Ctrl+N.
#include "backend/backendintf.h"
#include "backend/radiobossbackend.h"
#include "library/msgwatch/msgwatch.h"
#include "library/reqmsg/ui/msgform.h"
#include "library/reqmsg/ui/songreqform.h"
#include "mainwindow/reqmsg/reqmsgconcern.h"
#include "support/demostation.h"
#include "widgets/statusbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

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
        ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::activeWindow() == form; })) << "the dialog is not active";
        list->setFocus();
        ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::focusWidget() == list; }));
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
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("1 Wunsch eingefügt.")));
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
        ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::activeWindow() == form; })) << "the dialog is not active";
        list->setFocus();
        ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::focusWidget() == list; }));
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
