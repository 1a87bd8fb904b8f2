// Restoring scheduler events from a backup file, against the playout
// simulator: what each backup event is judged to be, restoring one and all,
// look-alikes in the backup, a live list that cannot be read, failures
// counted, and the backup file's own limits.

#include "backend/curltransport.h"
#include "backend/scheduler/schedcontrol.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "core/kvxshared.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "scheduler/schedformstate.h"
#include "scheduler/schedrestorestate.h"
#include "simsupport/playoutsim.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class SchedRestore : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_SIM(Sim);
        Sim.Install();
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
        ASSERT_TRUE(Sched_List(&Live, false));
        ASSERT_EQ(Live.Count(), 3); // 1 News, 2 Morning Show, 3 Ad Break & Promo
    }
    void TearDown() override { ResetTextsForTests(); }

    // A copy of a live event, changed.
    TSchedEvent *Copy(TSchedEvents &Into, int LiveIndex, const QString &Id) {
        auto *ev = Into.Add(new TSchedEvent);
        ev->Assign(Live[LiveIndex]);
        ev->Put(QStringLiteral("Id"), Id);
        return ev;
    }
    TSchedEvent *Event(TSchedEvents &Into, const QString &Id, const QString &Task, const QString &Time) {
        auto *ev = Into.Add(new TSchedEvent);
        if (!Id.isEmpty())
            ev->Put(QStringLiteral("Id"), Id);
        ev->Put(QStringLiteral("TaskName"), Task);
        ev->Put(QStringLiteral("Time"), Time);
        ev->Put(QStringLiteral("Days"), QStringLiteral("0111110"));
        ev->Put(QStringLiteral("FileName"), QStringLiteral("D:\\Sport\\%1.mp3").arg(Task));
        return ev;
    }
    // The backup as the playout layer writes it: the list answer, UTF-8 with a byte-order mark.
    QString WriteBackup(const TSchedEvents &Evs, const QString &Name = QStringLiteral("SchedBackup_t.xml")) {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<items>\r\n");
        for (int i = 0; i < Evs.Count(); ++i)
            text += Evs[i]->ToXML() + QStringLiteral("\r\n");
        text += QStringLiteral("</items>\r\n");
        QFile f(Dir.File(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + text.toUtf8());
        return f.fileName();
    }
    QStringList SimTasks() {
        TSchedEvents now;
        EXPECT_TRUE(Sched_List(&now, false));
        QStringList t;
        for (int i = 0; i < now.Count(); ++i)
            t << now[i]->TaskName();
        return t;
    }
    QString Opened(TSchedRestoreState &R, const TSchedEvents &Backup) {
        QString error;
        EXPECT_TRUE(R.LoadFile(WriteBackup(Backup), error)) << S(error);
        R.LoadLive();
        Finish(R);
        return error;
    }
    QStringList States(const TSchedRestoreState &R) const {
        QStringList s;
        for (int i = 0; i < R.Count(); ++i)
            s << TSchedRestoreState::StateText(R.StateOf(i));
        return s;
    }
    static QString St(const char *Key) { return Tr(QLatin1String(Key)); }
    // Every request runs on a worker: its end comes back through the event loop.
    static void Finish(TSchedRestoreState &R) {
        const QDeadlineTimer deadline(60000);
        while ((R.Running() || R.Busy()) && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ASSERT_FALSE(R.Running() || R.Busy()) << "the restore did not end";
    }

    TPlayoutSim Sim{QString(), QStringLiteral("demo")};
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TRecVoice Voice;
    TSchedContext Ctx;
    TSchedEvents Live;
};
} // namespace

TEST_F(SchedRestore, EachBackupEventIsJudgedAndRestoreAllWritesWhatIsNeeded) {
    TSchedEvents backup;
    // Exists: the same Id, another name and time.
    Copy(backup, 0, QStringLiteral("1"))->Put(QStringLiteral("TaskName"), QStringLiteral("Nachrichten"));
    // A look-alike of Morning Show under another Id.
    Copy(backup, 1, QStringLiteral("77"));
    // Missing, one without an Id.
    Event(backup, QString(), QStringLiteral("Jingle Hour"), QStringLiteral("2025-01-01 11:00:00"));
    Event(backup, QStringLiteral("88"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
    TSchedRestoreState r(Ctx, false);
    Opened(r, backup);
    ASSERT_TRUE(r.LiveOk());
    EXPECT_EQ(States(r), (QStringList{St("Sched-Rest-St-Renamed"), St("Sched-Rest-St-Dup"), St("Sched-Rest-St-Missing"),
                                      St("Sched-Rest-St-Missing")}));
    EXPECT_EQ(S(r.LoadedMessage()), "4 Ereignisse in der Sicherung, 2 fehlen");
    EXPECT_EQ(S(r.SelectionSpeech(3)), S(QStringLiteral("Sport, 18:00:00, Mo Di Mi Do Fr, ") + St("Sched-Rest-St-Missing")));

    // The one under another name is asked about before it is overwritten.
    Dialogs.Answers = {mrYes, mrYes};
    r.RestoreAll();
    Finish(r);
    ASSERT_EQ(Dialogs.Questions.size(), 2);
    EXPECT_EQ(S(Dialogs.Questions[0].Text), "Alle 4 Ereignisse der Sicherung wiederherstellen?");
    EXPECT_EQ(S(Dialogs.Questions[1].Text),
              S(TransLang(QStringLiteral("Sched-Rest-Renamed-Qry"), {QStringLiteral("News"), QStringLiteral("Nachrichten")})));
    EXPECT_EQ(r.LastCounts().Restored, 3);
    EXPECT_EQ(r.LastCounts().Skipped, 1);
    EXPECT_EQ(r.LastCounts().Failed, 0);
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: Wiederhergestellt: 3, übersprungen: 1, fehlgeschlagen: 0")));
    EXPECT_TRUE(r.DidRestore());
    EXPECT_EQ(SimTasks(), (QStringList{QStringLiteral("Nachrichten"), QStringLiteral("Morning Show"),
                                       QStringLiteral("Ad Break & Promo"), QStringLiteral("Jingle Hour"),
                                       QStringLiteral("Sport")}));
    // The live list was read again: the added ones now have look-alikes (the
    // playout system gave them new Ids), the updated one exists.
    EXPECT_EQ(States(r), (QStringList{St("Sched-Rest-St-Exists"), St("Sched-Rest-St-Dup"), St("Sched-Rest-St-Dup"),
                                      St("Sched-Rest-St-Dup")}));
}

TEST_F(SchedRestore, LookAlikesInTheBackupAreAddedOnce) {
    TSchedEvents backup;
    Event(backup, QStringLiteral("50"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
    Event(backup, QStringLiteral("51"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
    TSchedRestoreState r(Ctx, false);
    Opened(r, backup);
    EXPECT_EQ(r.MissingCount(), 2); // each alone is missing
    Dialogs.Answers = {mrYes};
    r.RestoreAll();
    Finish(r);
    EXPECT_EQ(r.LastCounts().Restored, 1);
    EXPECT_EQ(r.LastCounts().Skipped, 1);
    EXPECT_EQ(SimTasks().count(QStringLiteral("Sport")), 1);
}

// Until the live list is first answered no row says a state (it says that
// the state is being read); the counts are said in their right forms.
TEST_F(SchedRestore, NoStateBeforeTheLiveListAndTheCountsInTheirForms) {
    TSchedEvents backup;
    Event(backup, QStringLiteral("88"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
    TSchedRestoreState r(Ctx, false);
    QString error;
    ASSERT_TRUE(r.LoadFile(WriteBackup(backup), error));
    Sim.Control(QStringLiteral("stall=1"));
    r.LoadLive();
    EXPECT_EQ(r.StateTextOf(0), St("Sched-Rest-St-Reading"));
    EXPECT_FALSE(r.SelectionSpeech(0).contains(St("Sched-Rest-St-Unknown"))) << S(r.SelectionSpeech(0));
    EXPECT_FALSE(r.SelectionSpeech(0).contains(St("Sched-Rest-St-Missing"))) << S(r.SelectionSpeech(0));
    EXPECT_FALSE(r.LiveAnswered());
    Sim.Control(QStringLiteral("unstall"));
    Finish(r);
    EXPECT_TRUE(r.LiveAnswered());
    EXPECT_EQ(r.StateTextOf(0), St("Sched-Rest-St-Missing"));
    EXPECT_EQ(S(r.LoadedMessage()), "1 Ereignis in der Sicherung, 1 fehlt");

    const struct {
        int Existing, Missing;
        const char *Said;
    } counts[] = {{2, 1, "3 Ereignisse in der Sicherung, 1 fehlt"},
                  {2, 0, "2 Ereignisse in der Sicherung, keines fehlt"},
                  {0, 2, "2 Ereignisse in der Sicherung, 2 fehlen"}};
    for (const auto &c : counts) {
        TSchedEvents b;
        for (int i = 0; i < c.Existing; ++i)
            Copy(b, i, QString::number(i + 1));
        for (int i = 0; i < c.Missing; ++i)
            Event(b, QString::number(90 + i), QStringLiteral("Neu %1").arg(i), QStringLiteral("2025-01-01 18:00:00"));
        TSchedRestoreState one(Ctx, false);
        Opened(one, b);
        EXPECT_EQ(S(one.LoadedMessage()), c.Said);
    }
}

TEST_F(SchedRestore, UnreadableLiveListRefusesAndAddsNothing) {
    TSchedEvents backup;
    Copy(backup, 0, QStringLiteral("1"));
    Event(backup, QStringLiteral("88"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
    TSchedRestoreState r(Ctx, false);
    QString error;
    ASSERT_TRUE(r.LoadFile(WriteBackup(backup), error));
    Sim.Control(QStringLiteral("fail=1"));
    r.LoadLive();
    Finish(r);
    EXPECT_FALSE(r.LiveOk());
    EXPECT_EQ(States(r), (QStringList{St("Sched-Rest-St-Unknown"), St("Sched-Rest-St-Unknown")}));
    EXPECT_EQ(r.MissingCount(), 0);
    EXPECT_TRUE(r.LoadedMessage().endsWith(St("Sched-Rest-NoLive-Msg")));

    // Still unreadable when restoring: nothing is sent.
    Sim.ClearRequests();
    Sim.Control(QStringLiteral("fail=1"));
    Dialogs.Answers = {mrYes};
    r.RestoreAll();
    Finish(r);
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: ") + St("Sched-Rest-NoLive-Msg")));
    Sim.Control(QStringLiteral("fail=1"));
    Voice.Said.clear();
    r.RestoreRow(1);
    Finish(r);
    EXPECT_EQ(Voice.Said, QStringList{QStringLiteral("R: ") + St("Sched-Rest-NoLive-Msg")});
    const QString requests = Sim.Requests().join(u'\n');
    EXPECT_FALSE(requests.contains(QStringLiteral("type=add"))) << S(requests);
    EXPECT_FALSE(requests.contains(QStringLiteral("type=update"))) << S(requests);
    EXPECT_FALSE(r.DidRestore());
    EXPECT_EQ(SimTasks().size(), 3);

    // Readable again: the restore reads it first and judges against it.
    Voice.Said.clear();
    r.RestoreRow(1);
    Finish(r);
    EXPECT_TRUE(r.LiveOk());
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: Ereignis Sport wieder angelegt"))) << S(Voice.Said.join(" / "));
    EXPECT_EQ(SimTasks().size(), 4);
}

TEST_F(SchedRestore, IdInAnotherCaseExistsAndFailuresAreCounted) {
    // A playout version whose Ids hold letters (one listing answered so).
    TSchedEvents liveAnswer;
    Copy(liveAnswer, 0, QStringLiteral("Ev-A7"));
    Copy(liveAnswer, 1, QStringLiteral("2"));
    QString text = QStringLiteral("<items>\r\n");
    for (int i = 0; i < liveAnswer.Count(); ++i)
        text += liveAnswer[i]->ToXML() + QStringLiteral("\r\n");
    text += QStringLiteral("</items>\r\n");

    TSchedEvents backup;
    Copy(backup, 0, QStringLiteral("EV-a7"))->Put(QStringLiteral("TaskName"), QStringLiteral("Nachrichten"));
    Copy(backup, 1, QStringLiteral("2"))->Put(QStringLiteral("TaskName"), QStringLiteral("Frühsendung"));
    TSchedRestoreState r(Ctx, false);
    QString error;
    ASSERT_TRUE(r.LoadFile(WriteBackup(backup), error));
    Sim.NextAnswer(text);
    r.LoadLive();
    Finish(r);
    ASSERT_TRUE(r.LiveOk());
    EXPECT_EQ(States(r), (QStringList{St("Sched-Rest-St-Renamed"), St("Sched-Rest-St-Renamed")}));
    // Restore all reads the list when it is asked for and again as its run
    // starts: the same version answers both.
    Sim.NextAnswer(text);
    Sim.NextAnswer(text);

    // The simulator knows no "EV-a7": its update fails and is counted; the other goes through.
    Dialogs.Answers = {mrYes, mrYes, mrYes};
    r.RestoreAll();
    Finish(r);
    EXPECT_EQ(r.LastCounts().Restored, 1);
    EXPECT_EQ(r.LastCounts().Failed, 1);
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: Wiederhergestellt: 1, übersprungen: 0, fehlgeschlagen: 1")));
    EXPECT_TRUE(r.DidRestore()); // one went through
    EXPECT_TRUE(SimTasks().contains(QStringLiteral("Frühsendung")));
}

TEST_F(SchedRestore, SingleRestoreSkipsLookAlikesAndSaysFailures) {
    TSchedEvents backup;
    Copy(backup, 1, QStringLiteral("77"));
    Event(backup, QStringLiteral("88"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
    TSchedRestoreState r(Ctx, false);
    Opened(r, backup);
    r.RestoreRow(0);
    Finish(r);
    EXPECT_EQ(S(Voice.Said.last()), "R: Morning Show: ein gleiches Ereignis ist schon vorhanden, nichts geändert");
    r.RestoreRow(-1);
    Finish(r);
    EXPECT_EQ(S(Voice.Said.last()), S(QStringLiteral("R: ") + St("Sched-NoSel-Msg")));
    // The backup before the add fails (its folder cannot be made): the add
    // is not sent, that is said, and the live list, read again, still lacks
    // the event.
    Sim.ClearRequests();
    QDir(BackupDir()).removeRecursively();
    {
        QFile blocker(BackupDir());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    r.RestoreRow(1);
    Finish(r);
    QFile::remove(BackupDir());
    EXPECT_EQ(S(Voice.Said.last()), S(QStringLiteral("R: ") + TransLang(QStringLiteral("Sched-NoBackup-Msg"), {QStringLiteral("Sport")})));
    EXPECT_FALSE(Sim.Requests().join(u'\n').contains(QStringLiteral("type=add")));
    EXPECT_TRUE(r.LiveOk());
    EXPECT_EQ(r.StateOf(1), rsMissing);
    EXPECT_FALSE(r.DidRestore());
    r.RestoreRow(1);
    Finish(r);
    EXPECT_EQ(S(Voice.Said.last()), "R: Ereignis Sport wieder angelegt");
    EXPECT_TRUE(r.DidRestore());
    EXPECT_EQ(r.StateOf(1), rsDuplicate);
}

TEST_F(SchedRestore, BackupFileLimits) {
    TSchedRestoreState r(Ctx, false);
    QString error;
    EXPECT_FALSE(r.LoadFile(Dir.File(QStringLiteral("gone.xml")), error));
    EXPECT_FALSE(error.isEmpty());

    // Beyond the cap: refused before it is read into memory.
    QFile big(Dir.File(QStringLiteral("big.xml")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(TSchedRestoreState::MaxBackupBytes + 1));
    big.close();
    error.clear();
    EXPECT_FALSE(r.LoadFile(big.fileName(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << S(error);
    EXPECT_EQ(r.Count(), 0);

    // A file without events: nothing to show; restoring all asks with 0 and reports 0, 0, 0.
    TSchedRestoreState empty(Ctx, false);
    Opened(empty, TSchedEvents());
    EXPECT_EQ(empty.Count(), 0);
    Dialogs.Answers = {mrYes};
    empty.RestoreAll();
    Finish(empty);
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "Alle 0 Ereignisse der Sicherung wiederherstellen?");
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: Wiederhergestellt: 0, übersprungen: 0, fehlgeschlagen: 0")));
    // No answers Yes: nothing happens, nothing is said.
    Voice.Said.clear();
    Dialogs.Answers = {mrNo};
    empty.RestoreAll();
    Finish(empty);
    EXPECT_EQ(Voice.Said.size(), 1); // only the question, announced
}

TEST_F(SchedRestore, ErrorTextInPlaceOfTheListRefusesAndAddsNothing) {
    // A playout system that answers the list with a refusal and status 200.
    TSchedEvents backup;
    Copy(backup, 0, QStringLiteral("1"));
    Event(backup, QStringLiteral("88"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
    TSchedRestoreState r(Ctx, false);
    QString error;
    ASSERT_TRUE(r.LoadFile(WriteBackup(backup), error));
    Sim.Control(QStringLiteral("schedlist=Error%3A%20access%20denied"));
    r.LoadLive();
    Finish(r);
    EXPECT_FALSE(r.LiveOk());
    EXPECT_EQ(States(r), (QStringList{St("Sched-Rest-St-Unknown"), St("Sched-Rest-St-Unknown")}));
    EXPECT_TRUE(r.LoadedMessage().endsWith(St("Sched-Rest-NoLive-Msg")));

    Sim.ClearRequests();
    Dialogs.Answers = {mrYes};
    r.RestoreAll();
    Finish(r);
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: ") + St("Sched-Rest-NoLive-Msg"))) << S(Voice.Said.join(" / "));
    const QString requests = Sim.Requests().join(u'\n');
    EXPECT_FALSE(requests.contains(QStringLiteral("type=add"))) << S(requests);
    EXPECT_FALSE(requests.contains(QStringLiteral("type=update"))) << S(requests);
    EXPECT_FALSE(r.DidRestore());
    // The refusal's wording is in the log.
    EXPECT_TRUE(Dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("Error: access denied")));
    Sim.Control(QStringLiteral("schedlist="));
    EXPECT_EQ(SimTasks().size(), 3);
}

TEST_F(SchedRestore, SameIdUnderAnotherNameIsAskedAndNoKeepsTheLiveEvent) {
    TSchedEvents backup;
    // The backup's event 2 was "Morning Show"; live, Id 2 is now something else.
    Copy(backup, 1, QStringLiteral("2"))->Put(QStringLiteral("TaskName"), QStringLiteral("Early Show"));
    TSchedRestoreState r(Ctx, false);
    Opened(r, backup);
    EXPECT_EQ(States(r), QStringList{St("Sched-Rest-St-Renamed")});
    EXPECT_EQ(r.LiveNameOf(0), QStringLiteral("Morning Show"));
    const QString question =
        TransLang(QStringLiteral("Sched-Rest-Renamed-Qry"), {QStringLiteral("Morning Show"), QStringLiteral("Early Show")});

    // No, for the one row and for all: nothing is sent, the live event stays.
    Sim.ClearRequests();
    Dialogs.Answers = {mrNo};
    r.RestoreRow(0);
    Finish(r);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions[0].Text), S(question));
    EXPECT_TRUE(Voice.Has(QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-Rest-Renamed-Kept-Msg"),
                                                             {QStringLiteral("Morning Show")})));
    Dialogs.Answers = {mrYes, mrNo};
    r.RestoreAll();
    Finish(r);
    EXPECT_EQ(S(Dialogs.Questions.last().Text), S(question));
    EXPECT_EQ(r.LastCounts().Skipped, 1);
    EXPECT_EQ(r.LastCounts().Restored, 0);
    EXPECT_FALSE(Sim.Requests().join(u'\n').contains(QStringLiteral("type=update")));
    EXPECT_FALSE(r.DidRestore());
    EXPECT_TRUE(SimTasks().contains(QStringLiteral("Morning Show")));

    // Yes overwrites it.
    Dialogs.Answers = {mrYes};
    r.RestoreRow(0);
    Finish(r);
    EXPECT_TRUE(r.DidRestore());
    EXPECT_TRUE(SimTasks().contains(QStringLiteral("Early Show")));
    EXPECT_FALSE(SimTasks().contains(QStringLiteral("Morning Show")));
    EXPECT_EQ(States(r), QStringList{St("Sched-Rest-St-Exists")});
}

// The playout system takes an add but its answer never comes: the restore
// cannot know, so the live list is read again before the next restore judges
// the event, and it is not added a second time (one event, and all).
TEST_F(SchedRestore, AnAddTakenWithoutAnAnswerIsNotAddedAgain) {
    TCurlTransport quick(2000, 1500);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    struct TCase {
        const char *Name;
        std::function<void(TSchedRestoreState &)> Restore;
    };
    const QList<TCase> cases = {
        {"the one event", [](TSchedRestoreState &R) { R.RestoreRow(0); }},
        {"all", [this](TSchedRestoreState &R) {
             Dialogs.Answers = {mrYes};
             R.RestoreAll();
         }},
    };
    for (const TCase &c : cases) {
        Sim.Control(QStringLiteral("reset"));
        TSchedEvents backup;
        Event(backup, QStringLiteral("88"), QStringLiteral("Sport"), QStringLiteral("2025-01-01 18:00:00"));
        TSchedRestoreState r(Ctx, false);
        Opened(r, backup);
        ASSERT_EQ(r.StateOf(0), rsMissing) << c.Name;
        Sim.Control(QStringLiteral("applysilent=add"));
        c.Restore(r);
        Finish(r);
        ASSERT_EQ(SimTasks().count(QStringLiteral("Sport")), 1) << c.Name << ": the add was not taken";
        EXPECT_NE(r.StateOf(0), rsMissing) << c.Name;
        c.Restore(r);
        Finish(r);
        EXPECT_EQ(SimTasks().count(QStringLiteral("Sport")), 1) << c.Name << ": " << S(Voice.Said.join(" / "));
    }
}

// A new event whose add the playout takes without answering, and whose list
// cannot be read right after: the editor opens again on the edit; OK there
// reads the list first, finds the event and changes it, never adds it twice.
// A change whose backup failed is not sent, and that is said.
TEST_F(SchedRestore, ANewEventAddedWithoutAnAnswerIsThereOnceAfterTheRetry) {
    TCurlTransport quick(2000, 1500);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    TSchedFormState st(Ctx);
    int edits = 0;
    st.EditEvent = [&](TSchedEvent &Ev, const QStringList &, bool IsNew, TSchedEditDoc &) {
        ++edits;
        if (edits == 1) {
            EXPECT_TRUE(IsNew);
            Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Quiz"));
            Ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 20:00:00"));
            Ev.Put(QStringLiteral("FileName"), QStringLiteral("D:\\Quiz\\intro.mp3"));
            return true;
        }
        // Reopened after the silent add: the list answers again; OK.
        EXPECT_EQ(Ev.TaskName(), QStringLiteral("Quiz"));
        Sim.Control(QStringLiteral("schedlist="));
        return true;
    };
    // Until no request runs and none followed (a reopened editor sends again).
    auto settle = [&st] {
        const QDeadlineTimer deadline(30000);
        int quiet = 0;
        while (quiet < 5 && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
            quiet = st.Busy() ? 0 : quiet + 1;
        }
    };
    st.Reload(QString());
    settle();
    ASSERT_TRUE(st.ListOk());
    Dialogs.Answers = {mrYes}; // from the template
    Sim.Control(QStringLiteral("applysilent=add"));
    st.NewEvent(0);
    // Once the add is in, the list cannot be read for a while.
    const QDeadlineTimer seen(10000);
    while (!Sim.Requests().join(u'\n').contains(QStringLiteral("type=add")) && !seen.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Sim.Control(QStringLiteral("schedlist=%3Chtml%3Eerror%3C%2Fhtml%3E"));
    const QDeadlineTimer done(30000);
    while (edits < 2 && !done.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_EQ(edits, 2) << S(Voice.Said.join(" / "));
    // No answer is said at the time-out, as an add; the list could not be
    // read again: that it would show it is not said.
    EXPECT_TRUE(Voice.Said.join(u'|').contains(TransLang(QStringLiteral("Sched-NoAnswer-Add-Msg"), {QStringLiteral("Quiz")})))
        << S(Voice.Said.join(" / "));
    EXPECT_FALSE(Voice.Said.join(u'|').contains(TransLang(QStringLiteral("Sched-Maybe-Add-Msg"), {QStringLiteral("Quiz")})))
        << S(Voice.Said.join(" / "));
    settle();
    ASSERT_FALSE(st.Busy());
    EXPECT_EQ(SimTasks().count(QStringLiteral("Quiz")), 1) << S(Voice.Said.join(" / "));
    EXPECT_EQ(edits, 2);

    // The backup's list refused: nothing is sent, and the presenter hears why.
    Sim.ClearRequests();
    Sim.Control(QStringLiteral("fail=1"));
    const int row = int(st.Rows().size()) - 1;
    int opened = 0;
    // The editor opens again on the edit; the presenter leaves it then.
    st.EditEvent = [&opened](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) {
        Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Quiz 2"));
        return ++opened == 1;
    };
    st.EditEventAt(row);
    settle();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(Voice.Said.join(u'|').contains(TransLang(QStringLiteral("Sched-NoBackup-Msg"), {QStringLiteral("Quiz 2")})))
        << S(Voice.Said.join(" / "));
    EXPECT_FALSE(Sim.Requests().join(u'\n').contains(QStringLiteral("type=update")));
}
