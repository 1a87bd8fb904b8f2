// Every write of the scheduler windows against the playout simulator, which
// fills the attributes it computes itself (next and last run) as a real
// RadioBOSS does: new, edit, toggle, run, delete, restore one and restore all,
// each applied, refused, lost on its way (silent) and applied without an
// answer. Every event exists once afterwards, the outcome is said, and the
// window shows the list as the playout system has it.
//
// Then every request bound to its station: a profile loaded while a write
// waits sends nothing to the new station.

#include "backend/curltransport.h"
#include "backend/scheduler/schedcontrol.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedstation.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/schedformstate.h"
#include "scheduler/schedrestorestate.h"
#include "simsupport/playoutsim.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

enum TOp { opNew, opEdit, opToggle, opRun, opDelete, opRestoreOne, opRestoreAll };
enum TPeer { pApplied, pRefused, pSilent, pAppliedNoAnswer };

const char *OpName(TOp O) {
    static const char *const names[] = {"new", "edit", "toggle", "run", "delete", "restore one", "restore all"};
    return names[O];
}
const char *PeerName(TPeer P) {
    static const char *const names[] = {"applied", "refused", "silent", "applied without answer"};
    return names[P];
}

class SchedWrites : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_SIM(Sim);
        Sim.Install();
        SetHttpTransportForTests(&Quick);
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
    }
    void TearDown() override {
        SetHttpTransportForTests(nullptr);
        ResetTextsForTests();
    }
    static QString R(const QString &Key, const TFmtArgs &Args = {}) { return QStringLiteral("R: ") + TransLang(Key, Args); }
    // The task names the playout system lists now, sorted.
    QStringList SimTasks() {
        TSchedEvents now;
        EXPECT_TRUE(Sched_List(&now, false));
        QStringList t;
        for (int i = 0; i < now.Count(); ++i)
            t << now[i]->TaskName();
        std::sort(t.begin(), t.end());
        return t;
    }
    static QStringList Tasks(const TSchedEvents &Evs) {
        QStringList t;
        for (int i = 0; i < Evs.Count(); ++i)
            t << Evs[i]->TaskName();
        std::sort(t.begin(), t.end());
        return t;
    }
    static QStringList Tasks(const TSchedFormState &St) {
        QStringList t;
        for (const TSchedRow &r : St.Rows())
            t << r.Task;
        std::sort(t.begin(), t.end());
        return t;
    }
    // Runs the event loop until Done holds (bounded).
    static bool WaitFor(const std::function<bool()> &Done, int Ms = 20000) {
        const QDeadlineTimer deadline(Ms);
        while (!Done() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return Done();
    }
    int RowOf(const TSchedFormState &St, const QString &Task) {
        for (int i = 0; i < St.Rows().size(); ++i)
            if (St.Rows().at(i).Task == Task)
                return i;
        return -1;
    }
    QString WriteBackup(const TSchedEvents &Evs) {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<items>\r\n");
        for (int i = 0; i < Evs.Count(); ++i)
            text += Evs[i]->ToXML() + QStringLiteral("\r\n");
        text += QStringLiteral("</items>\r\n");
        QFile f(Dir.File(QStringLiteral("SchedBackup_t.xml")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + text.toUtf8());
        return f.fileName();
    }

    TPlayoutSim Sim{QString(), QStringLiteral("demo")};
    TCurlTransport Quick{2000, 1500};
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TRecVoice Voice;
    TSchedContext Ctx;
};
} // namespace

TEST_F(SchedWrites, EveryWriteAndAnswerLeavesEachEventOnceAndSaysTheOutcome) {
    const QString news = QStringLiteral("News"), sport = QStringLiteral("Sport"), renamed = QStringLiteral("News neu");
    const QStringList seeded{QStringLiteral("Ad Break & Promo"), QStringLiteral("Morning Show"), news};
    for (TOp op : {opNew, opEdit, opToggle, opRun, opDelete, opRestoreOne, opRestoreAll}) {
        for (TPeer peer : {pApplied, pRefused, pSilent, pAppliedNoAnswer}) {
            const std::string name = std::string(OpName(op)) + ", " + PeerName(peer);
            Sim.Control(QStringLiteral("reset"));
            Voice.Said.clear();
            Dialogs.Answers.clear();
            static const char *const kinds[] = {"add", "update", "update", "run", "delete", "add", "add"};
            const QString kind = QLatin1String(kinds[op]);
            const QString control = peer == pApplied   ? QString()
                                    : peer == pRefused ? QStringLiteral("refuse=") + kind + QStringLiteral("&times=1")
                                    : peer == pSilent  ? QStringLiteral("ignore=") + kind
                                                       : QStringLiteral("applysilent=") + kind;
            QStringList expected = seeded; // the tasks afterwards
            QStringList said;              // what must have been reported (in this order)

            if (op == opRestoreOne || op == opRestoreAll) {
                // News is in the backup and gone from the list: restoring adds it.
                TSchedEvents live, backup;
                ASSERT_TRUE(Sched_List(&live, false)) << name;
                backup.Add(new TSchedEvent)->Assign(live.FindById(QStringLiteral("1")));
                ASSERT_TRUE(Sched_Delete(QStringLiteral("1"), false)) << name;
                TSchedRestoreState r(Ctx, false);
                QString error;
                ASSERT_TRUE(r.LoadFile(WriteBackup(backup), error)) << name;
                r.LoadLive();
                ASSERT_TRUE(WaitFor([&] { return !r.Busy(); })) << name;
                const int newsRow = 0;
                ASSERT_EQ(S(r.BackupAt(newsRow)->TaskName()), S(news)) << name;
                Sim.Control(QStringLiteral("clear&") + control);
                if (op == opRestoreOne) {
                    r.RestoreRow(newsRow);
                    said << (peer == pApplied   ? R(QStringLiteral("Sched-Rest-Add-Msg"), {news})
                             : peer == pRefused ? R(QStringLiteral("Sched-Err-Msg"))
                                                : R(QStringLiteral("Sched-Maybe-Msg"), {news}));
                } else {
                    Dialogs.Answers = {mrYes};
                    r.RestoreAll();
                    said << (peer == pApplied   ? R(QStringLiteral("Sched-Rest-Done-Msg"), {1, 0, 0})
                             : peer == pRefused ? R(QStringLiteral("Sched-Rest-Done-Msg"), {0, 0, 1})
                                                : R(QStringLiteral("Sched-Rest-Stopped-Msg"), {0, 0, 1, 0}));
                }
                ASSERT_TRUE(WaitFor([&] { return !r.Busy() && !r.Running(); })) << name;
                for (const QString &line : said)
                    EXPECT_TRUE(Voice.Has(line)) << name << ": " << S(Voice.Said.join(" / "));
                // Made or not, the list was read again: the states are what the playout system has.
                if (peer == pApplied || peer == pAppliedNoAnswer) {
                    EXPECT_EQ(SimTasks(), seeded) << name;
                } else {
                    EXPECT_EQ(SimTasks(), (QStringList{QStringLiteral("Ad Break & Promo"), QStringLiteral("Morning Show")}))
                        << name;
                }
                EXPECT_TRUE(r.LiveOk()) << name << ": the live list was not read again";
                EXPECT_EQ(r.MissingCount(), peer == pApplied || peer == pAppliedNoAnswer ? 0 : 1) << name;
                // A second attempt never adds it twice.
                Dialogs.Answers = {mrYes};
                if (op == opRestoreOne)
                    r.RestoreRow(newsRow);
                else
                    r.RestoreAll();
                ASSERT_TRUE(WaitFor([&] { return !r.Busy() && !r.Running(); })) << name;
                EXPECT_EQ(SimTasks(), seeded) << name << ": " << S(Voice.Said.join(" / "));
                continue;
            }

            TSchedFormState st(Ctx);
            st.Reload(QStringLiteral("1"));
            ASSERT_TRUE(WaitFor([&] { return !st.Busy(); })) << name;
            ASSERT_TRUE(st.ListOk()) << name;
            const int row = RowOf(st, news);
            ASSERT_GE(row, 0) << name;
            int opens = 0;
            st.EditEvent = [&](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) {
                // The editor opens again after a failure: the presenter presses OK once more.
                if (++opens == 1) {
                    Ev.Put(QStringLiteral("TaskName"), op == opNew ? sport : renamed);
                    if (op == opNew) {
                        Ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 12:00:00"));
                        Ev.Put(QStringLiteral("FileName"), QStringLiteral("D:\\Sport\\opener.mp3"));
                    }
                }
                return opens <= 3;
            };
            Sim.Control(QStringLiteral("clear&") + control);
            Dialogs.Answers = {mrYes};
            switch (op) {
            case opNew:
                st.NewEvent(row);
                expected << sport;
                if (peer == pRefused)
                    said << R(QStringLiteral("Sched-Err-Msg"));
                // No answer: said at the time-out, as an add; the list read
                // again then shows whether it came.
                if (peer == pSilent || peer == pAppliedNoAnswer)
                    said << R(QStringLiteral("Sched-NoAnswer-Add-Msg"), {sport});
                if (peer == pSilent)
                    said << QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-NotListed-Add-Msg"), {sport});
                said << (peer == pAppliedNoAnswer ? R(QStringLiteral("Sched-Ed-Added-Late-Msg"), {sport})
                                                  : R(QStringLiteral("Sched-Ed-Added-Msg"), {sport}));
                break;
            case opEdit:
                st.EditEventAt(row);
                expected.replace(expected.indexOf(news), renamed);
                if (peer == pRefused)
                    said << R(QStringLiteral("Sched-Err-Msg"));
                if (peer == pSilent || peer == pAppliedNoAnswer)
                    said << R(QStringLiteral("Sched-NoAnswer-Upd-Msg"), {renamed});
                if (peer == pSilent)
                    said << QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-NotListed-Upd-Msg"), {renamed});
                said << (peer == pAppliedNoAnswer ? R(QStringLiteral("Sched-Ed-Saved-Late-Msg"), {renamed})
                                                  : R(QStringLiteral("Sched-Ed-Saved-Msg"), {renamed}));
                break;
            case opToggle:
                st.ToggleEvent(row);
                // No answer: said at the time-out; the list read again then
                // shows whether it came.
                if (peer == pSilent || peer == pAppliedNoAnswer)
                    said << R(QStringLiteral("Sched-NoAnswer-Upd-Msg"), {news});
                said << (peer == pApplied || peer == pAppliedNoAnswer ? R(QStringLiteral("Sched-Toggle-OK-Msg-0"), {news})
                         : peer == pRefused ? R(QStringLiteral("Sched-Err-Msg"))
                                            : QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-NotListed-Upd-Msg"), {news}));
                break;
            case opRun:
                st.RunEvent(row, false);
                said << (peer == pApplied   ? R(QStringLiteral("Sched-Run-OK-Msg"), {news})
                         : peer == pRefused ? R(QStringLiteral("Sched-Err-Msg"))
                                            : R(QStringLiteral("Sched-Run-Maybe-Msg"), {news}));
                break;
            case opDelete:
                st.DeleteEvent(row);
                if (peer == pApplied || peer == pAppliedNoAnswer)
                    expected.removeAll(news);
                if (peer == pSilent || peer == pAppliedNoAnswer)
                    said << R(QStringLiteral("Sched-NoAnswer-Del-Msg"), {news});
                said << (peer == pApplied || peer == pAppliedNoAnswer ? R(QStringLiteral("Sched-Del-OK-Msg"), {news})
                         : peer == pRefused ? R(QStringLiteral("Sched-Err-Msg"))
                                            : QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-NotListed-Del-Msg"), {news}));
                break;
            default:
                break;
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_TRUE(WaitFor([&] { return !st.Busy() && Voice.Has(said.last()); }))
                << name << ": " << S(Voice.Said.join(" / "));
            for (const QString &line : said)
                EXPECT_TRUE(Voice.Has(line)) << name << ": " << S(line) << " not said in " << S(Voice.Said.join(" / "));
            EXPECT_EQ(SimTasks(), expected) << name;
            // The window shows the list as the playout system has it.
            EXPECT_EQ(Tasks(st), expected) << name;
            if (op == opToggle) {
                const int at = RowOf(st, news);
                ASSERT_GE(at, 0) << name;
                EXPECT_EQ(st.EventOfRow(at)->Enabled(), peer == pRefused || peer == pSilent) << name;
            }
        }
    }
}

// A listing RadioBOSS never answers is said as no answer, not as a list that
// could not be read; the rows are empty and the next answered load fills them.
TEST_F(SchedWrites, AListingWithoutAnswerIsSaidAsNoAnswer) {
    TSchedFormState st(Ctx);
    Sim.Control(QStringLiteral("clear&stall=1"));
    st.Reload(QString());
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    EXPECT_FALSE(st.ListOk());
    EXPECT_TRUE(Voice.Has(R(QStringLiteral("Sched-Load-NoAnswer-Msg")))) << S(Voice.Said.join(" / "));
    EXPECT_FALSE(Voice.Has(R(QStringLiteral("Sched-Load-Err-Msg")))) << S(Voice.Said.join(" / "));
    Sim.Control(QStringLiteral("unstall"));
    st.Reload(QString());
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    EXPECT_TRUE(st.ListOk());
}

// Two stations: the first holds the backup's listing of an add; meanwhile a
// profile naming the second is loaded. Nothing of the add reaches the second.
TEST_F(SchedWrites, AProfileLoadedDuringAStalledWriteSendsNothingToTheNewStation) {
    TPlayoutSim second{QString(), QStringLiteral("demo")};
    KV_REQUIRE_SIM(second);
    // The held request waits for the switch: no short time-out here.
    SetHttpTransportForTests(nullptr);
    TSchedFormState st(Ctx);
    st.Reload(QString());
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    int opens = 0; // after the first, the editor opened again on the failure: Cancel
    st.EditEvent = [&opens](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) {
        Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Sport"));
        return ++opens == 1;
    };
    Sim.Control(QStringLiteral("clear&stall=1"));
    second.ClearRequests();
    Dialogs.Answers = {mrYes};
    st.NewEvent(-1);
    ASSERT_TRUE(st.Busy());
    // The backup's listing is held by the first station.
    ASSERT_TRUE(WaitFor([&] { return !Sim.Requests().filter(QStringLiteral("type=list")).isEmpty(); }));
    // The profile switch: the second station is the main instance now.
    SetBossInstance(false, second.Instance());
    SetSchedProfileName(QStringLiteral("Second"));
    SchedStationsChanged();
    Sim.Control(QStringLiteral("unstall"));
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    ASSERT_TRUE(TNetPool::Idle(20000));
    const QStringList reached = second.Requests();
    EXPECT_TRUE(reached.filter(QStringLiteral("type=add")).isEmpty()) << S(reached.join(" / "));
    EXPECT_TRUE(reached.filter(QStringLiteral("action=schedule")).isEmpty()) << S(reached.join(" / "));
    // Each request of a station snapshot goes to its own station.
    TSchedEvents evs;
    EXPECT_TRUE(Sched_List(&evs, TSchedStation::Now(tgMain)));
    EXPECT_FALSE(second.Requests().filter(QStringLiteral("type=list")).isEmpty());
}

// An editor that stays open while its write waits (as the event editor
// does): a new event's add confirmed while an edit was made meanwhile keeps
// the editor open and changed; its next OK changes the added event, never
// adds it a second time, and that answer closes the editor.
TEST_F(SchedWrites, AnEditorOpenDuringItsStalledAddChangesTheAddedEventOnItsNextOk) {
    TSchedFormState st(Ctx);
    st.Reload(QString());
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    auto named = [](const QString &Name) {
        TSchedEditState v;
        v.Name = Name;
        return v;
    };
    bool closed = false, openAfterFirst = false;
    st.EditEvent = [&](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &Doc) {
        Doc.Show(named(QString()));
        Doc.Answered = [&](bool Confirmed, const std::function<void()> &Say, const std::function<void()> &After) {
            Say();
            if (Confirmed)
                closed = !Doc.Changed();
            After();
        };
        Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Sport"));
        Ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 12:00:00"));
        Ev.Put(QStringLiteral("FileName"), QStringLiteral("D:\\Sport\\opener.mp3"));
        Doc.Edit(named(QStringLiteral("Sport")));
        Sim.Control(QStringLiteral("clear&stall=1"));
        Doc.Send();
        // The first request of the write (the backup's listing) is held.
        EXPECT_TRUE(st.Writing());
        EXPECT_TRUE(WaitFor([&] { return !Sim.Requests().isEmpty(); }));
        // Edited while the add waits.
        Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Sport 2"));
        Doc.Edit(named(QStringLiteral("Sport 2")));
        Sim.Control(QStringLiteral("unstall"));
        EXPECT_TRUE(WaitFor([&] { return !st.Busy(); }));
        openAfterFirst = !closed && Doc.Changed();
        Doc.Send();
        EXPECT_TRUE(WaitFor([&] { return !st.Busy(); }));
        Doc.Answered = nullptr;
        return closed;
    };
    Dialogs.Answers = {mrYes};
    st.NewEvent(-1);
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    EXPECT_TRUE(openAfterFirst);
    EXPECT_TRUE(closed);
    EXPECT_EQ(SimTasks(), (QStringList{QStringLiteral("Ad Break & Promo"), QStringLiteral("Morning Show"),
                                       QStringLiteral("News"), QStringLiteral("Sport 2")}))
        << S(Voice.Said.join(" / "));
}

// A new event with RadioBOSS silent, the list read after it silent too: its
// outcome ("antwortet nicht", as an add) is said at the write's time-out,
// within a second of it, while the list is still read; no word says it changed.
TEST_F(SchedWrites, AnUnansweredAddIsSaidAtItsTimeOutWhileTheListIsStillRead) {
    TSchedFormState st(Ctx);
    st.Reload(QString());
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    const QString task = QStringLiteral("Sport Neu");
    st.EditEvent = [&](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) {
        Ev.Put(QStringLiteral("TaskName"), task);
        return !Voice.Has(R(QStringLiteral("Sched-NoAnswer-Add-Msg"), {task}));
    };
    Voice.Said.clear();
    Dialogs.Answers = {mrYes};
    Sim.Control(QStringLiteral("stall=100"));
    QElapsedTimer t;
    t.start();
    st.NewEvent(-1);
    const QString outcome = R(QStringLiteral("Sched-NoAnswer-Add-Msg"), {task});
    ASSERT_TRUE(WaitFor([&] { return Voice.Has(outcome); }, 10000)) << S(Voice.Said.join(" / "));
    const qint64 at = t.elapsed();
    EXPECT_LE(at, Quick.TotalTimeoutMs() + 1000) << S(Voice.Said.join(" / "));
    EXPECT_TRUE(st.Busy()) << "said only after the list was read again";
    Sim.Control(QStringLiteral("unstall"));
    ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    EXPECT_FALSE(Voice.Said.join(u'\n').contains(QStringLiteral("geändert"))) << S(Voice.Said.join(" / "));
}

// Restore one and restore all judge against the list as it is when the
// presenter acts: a look-alike another hand added after the window read the
// list is not added a second time.
TEST_F(SchedWrites, RestoreJudgesAgainstTheListReadWhenThePresenterActs) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "restore all" : "restore one");
        Sim.Control(QStringLiteral("reset"));
        TSchedEvents live, backup;
        ASSERT_TRUE(Sched_List(&live, false));
        backup.Add(new TSchedEvent)->Assign(live.FindById(QStringLiteral("1")));
        ASSERT_TRUE(Sched_Delete(QStringLiteral("1"), false));
        TSchedRestoreState r(Ctx, false);
        QString error;
        ASSERT_TRUE(r.LoadFile(WriteBackup(backup), error));
        r.LoadLive();
        ASSERT_TRUE(WaitFor([&] { return !r.Busy(); }));
        ASSERT_EQ(r.StateOf(0), rsMissing);
        // Another hand puts a look-alike of it in (another Id).
        TSchedEvent other;
        other.Assign(backup[0]);
        other.Put(QStringLiteral("Id"), QString());
        ASSERT_EQ(Sched_Write(&other, false, TSchedStation::Now(tgMain)), TSchedOutcome::Done);
        Voice.Said.clear();
        Dialogs.Answers = {mrYes};
        if (all)
            r.RestoreAll();
        else
            r.RestoreRow(0);
        ASSERT_TRUE(WaitFor([&] { return !r.Busy() && !r.Running(); }));
        EXPECT_EQ(SimTasks().count(QStringLiteral("News")), 1) << S(Voice.Said.join(" / "));
        EXPECT_TRUE(Voice.Has(all ? R(QStringLiteral("Sched-Rest-Done-Msg"), {0, 1, 0})
                                  : R(QStringLiteral("Sched-Rest-Skip-Msg"), {QStringLiteral("News")})))
            << S(Voice.Said.join(" / "));
    }
}

// A toggle and a delete with RadioBOSS silent, the list read after each
// silent too: the outcome ("antwortet nicht") is said within a second of
// the change's time-out, while the list is still read.
TEST_F(SchedWrites, AnUnansweredToggleOrDeleteIsSaidAtItsTimeOutWhileTheListIsStillRead) {
    for (const bool del : {false, true}) {
        SCOPED_TRACE(del ? "delete" : "toggle");
        Sim.Control(QStringLiteral("reset"));
        TSchedFormState st(Ctx);
        st.Reload(QStringLiteral("1"));
        ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
        const int row = RowOf(st, QStringLiteral("News"));
        ASSERT_GE(row, 0);
        Voice.Said.clear();
        Dialogs.Answers = {mrYes};
        Sim.Control(QStringLiteral("stall=100"));
        QElapsedTimer t;
        t.start();
        if (del)
            st.DeleteEvent(row);
        else
            st.ToggleEvent(row);
        const QString outcome =
            R(del ? QStringLiteral("Sched-NoAnswer-Del-Msg") : QStringLiteral("Sched-NoAnswer-Upd-Msg"), {QStringLiteral("News")});
        ASSERT_TRUE(WaitFor([&] { return Voice.Has(outcome); }, 10000)) << S(Voice.Said.join(" / "));
        EXPECT_LE(t.elapsed(), Quick.TotalTimeoutMs() + 1000) << S(Voice.Said.join(" / "));
        EXPECT_TRUE(st.Busy()) << "said only after the list was read again";
        Sim.Control(QStringLiteral("unstall"));
        ASSERT_TRUE(WaitFor([&] { return !st.Busy(); }));
    }
}
