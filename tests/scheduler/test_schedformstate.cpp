// The scheduler window without widgets: the instance of every call, the
// scheduler's state when it cannot be read, rows that name their event by
// Id, a new event without a template, the questions and the reports.

#include "backend/curltransport.h"
#include "backend/scheduler/schedcontrol.h"
#include "backend/scheduler/schedtemplate.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "scheduler/schedformstate.h"
#include "simsupport/playoutsim.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class SchedFormState : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        Sched = std::make_shared<TFakeSched>();
        Ctx.Scheduler = [this] { return Sched; };
        Ctx.OnAirLocal = [this] { return Local; };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
    }
    void TearDown() override { ResetTextsForTests(); }
    QString Last() const { return Voice.Said.isEmpty() ? QString() : Voice.Said.last(); }
    // What a write's answer said last: its outcome, then the list read with
    // it (Rows events, the scheduler on).
    QStringList OutcomeThenList() const { return Voice.Said.mid(Voice.Said.size() - 2); }
    static QStringList OutcomeThenList(const QString &Outcome, int Rows) {
        return {Outcome, QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-Loaded-Msg"),
                                                           {Rows, Tr(QStringLiteral("Sched-State-1"))})};
    }
    // Requests run on a worker: their answer comes back through the event loop.
    static void Settle(TSchedFormState &St) {
        const QDeadlineTimer deadline(10000);
        while (St.Busy() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ASSERT_FALSE(St.Busy()) << "no answer came";
    }
    static void Load(TSchedFormState &St, const QString &KeepId) {
        St.Reload(KeepId);
        Settle(St);
        ASSERT_TRUE(St.ListOk());
    }
    static QString R(const QString &Key, const TFmtArgs &Args = {}) { return QStringLiteral("R: ") + TransLang(Key, Args); }

    TProgramDir Dir;
    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    TRecVoice Voice;
    std::shared_ptr<TFakeSched> Sched;
    TSchedContext Ctx;
    bool Local = false;
};
} // namespace

TEST_F(SchedFormState, EveryCallAddressesTheInstanceTheInternBoxNamesThen) {
    Sched->Add(QStringLiteral("1"), QStringLiteral("News"));
    TSchedFormState st(Ctx);
    Load(st, QString());
    Local = true;
    st.ToggleEvent(0);
    Settle(st);
    Local = false;
    Dialogs.Answers = {mrYes};
    st.RunEvent(0, true);
    Settle(st);
    EXPECT_EQ(Sched->Calls, (QStringList{"List main", "State main", "Update local 1", "List local", "State local",
                                         "Run main 1 skip"}));
}

TEST_F(SchedFormState, AChangeOnItsWayHoldsTheProgramsEndAReadDoesNot) {
    Sched->Add(QStringLiteral("1"), QStringLiteral("News"));
    TSchedFormState st(Ctx);
    const int before = TEndJobs::Running();
    st.Reload(QString());
    EXPECT_EQ(TEndJobs::Running(), before) << "a listing is not waited for at the end";
    Settle(st);
    st.ToggleEvent(0);
    ASSERT_TRUE(st.Writing());
    ASSERT_EQ(TEndJobs::Running(), before + 1);
    EXPECT_EQ(TEndJobs::RunningCaptions().last().Key(), QStringLiteral("Sched-Send-Close-Wait-Spk"));
    Settle(st);
    EXPECT_TRUE(WaitUntil([&] { return TEndJobs::Running() == before; }));
}

TEST_F(SchedFormState, RowsCarryTheirTextsAndTheEventsId) {
    TSchedEvent *ev = Sched->Add(QStringLiteral("7"), QStringLiteral("News"));
    ev->Put(QStringLiteral("GroupName"), QStringLiteral("Hourly [#FF0000]"));
    ev->Put(QStringLiteral("FileName"), QStringLiteral("http://user:secret@host/news.mp3?key=1\r\nD:\\b.mp3"));
    ev->SetEnabled(false);
    TSchedFormState st(Ctx);
    Load(st, QString());
    ASSERT_EQ(st.Rows().size(), 1);
    const TSchedRow &r = st.Rows().at(0);
    EXPECT_EQ(S(r.Id), "7");
    EXPECT_EQ(S(r.Task), "News");
    EXPECT_EQ(S(r.Time), "10:00:00");
    EXPECT_EQ(S(r.Days), S(Tr(QStringLiteral("Sched-Days-All"))));
    EXPECT_EQ(S(r.Group), "Hourly");
    EXPECT_EQ(S(r.State), "inaktiv");
    // The login and the query are what is shown and spoken: never the secret.
    EXPECT_FALSE(r.Action.contains(QStringLiteral("secret")));
    EXPECT_TRUE(r.Action.startsWith(QStringLiteral("http://") + Tr(QStringLiteral("Sched-Action-Login-Hidden"))));
    EXPECT_EQ(r.Back, QColor(255, 0, 0));
    EXPECT_EQ(r.Font, QColor(Qt::white));
    EXPECT_EQ(S(st.SelectionSpeech(0)), "News, 10:00:00, täglich, Gruppe Hourly, inaktiv");
    EXPECT_TRUE(st.SelectionSpeech(1).isEmpty());
    EXPECT_TRUE(st.SelectionSpeech(-1).isEmpty());
}

TEST_F(SchedFormState, ReloadKeepsTheLastRowOfTheIdIgnoringCase) {
    Sched->Add(QStringLiteral("a1"), QStringLiteral("first"));
    Sched->Add(QStringLiteral("b2"), QStringLiteral("second"));
    Sched->Add(QStringLiteral("A1"), QStringLiteral("third"));
    TSchedFormState st(Ctx);
    Load(st, QStringLiteral("a1"));
    EXPECT_EQ(st.SelectRow(), 2);
    Load(st, QStringLiteral("gone"));
    EXPECT_EQ(st.SelectRow(), 0);
    // A row's event is found by its Id and place: the third row is "A1", never "a1".
    EXPECT_EQ(S(st.EventOfRow(2)->TaskName()), "third");
    EXPECT_EQ(S(Last()), "A: 3 Ereignisse geladen, Zeitplaner aktiv");
}

// F5 on one row, then the presenter moves on while the list is read: the
// answer keeps the row the presenter is on now, not the one of the F5.
TEST_F(SchedFormState, AReloadKeepsTheRowThePresenterIsOnWhenTheAnswerComes) {
    Sched->Add(QStringLiteral("1"), QStringLiteral("first"));
    Sched->Add(QStringLiteral("2"), QStringLiteral("second"));
    Sched->Add(QStringLiteral("3"), QStringLiteral("third"));
    TSchedFormState st(Ctx);
    Load(st, QStringLiteral("1"));
    QString on = QStringLiteral("1");
    st.CurrentId = [&on] { return on; };
    st.Reload(QStringLiteral("1"));
    on = QStringLiteral("3"); // moved down twice while it is read
    Settle(st);
    EXPECT_EQ(st.SelectRow(), 2);
    EXPECT_EQ(S(st.EventOfRow(st.SelectRow())->TaskName()), "third");
}

TEST_F(SchedFormState, TheReportNamesTheTaskCopiedBeforeTheReload) {
    Sched->Add(QStringLiteral("1"), QStringLiteral("News"));
    Sched->Add(QStringLiteral("2"), QStringLiteral("Promo"));
    TSchedFormState st(Ctx);
    Load(st, QString());
    const int gen = st.Generation();
    st.ToggleEvent(1);
    Settle(st);
    EXPECT_GT(st.Generation(), gen);
    // The outcome as it comes, then the list read again.
    EXPECT_EQ(OutcomeThenList(), OutcomeThenList(R(QStringLiteral("Sched-Toggle-OK-Msg-0"), {QStringLiteral("Promo")}), 2));
    EXPECT_EQ(st.SelectRow(), 1);
    EXPECT_FALSE(st.EventOfRow(1)->Enabled());
    // Refused: the reload still runs and shows the playout system's state.
    Sched->WriteOk = false;
    st.ToggleEvent(1);
    Settle(st);
    EXPECT_EQ(OutcomeThenList(), OutcomeThenList(R(QStringLiteral("Sched-Err-Msg")), 2));
    EXPECT_EQ(Sched->Calls.mid(Sched->Calls.size() - 3), (QStringList{"Update main 2", "List main", "State main"}));
    EXPECT_FALSE(st.EventOfRow(1)->Enabled());
}

TEST_F(SchedFormState, AnUnreadableStateIsShownAsUnknownAndReadBeforeSwitching) {
    Sched->Add(QStringLiteral("1"), QStringLiteral("News"));
    Sched->StateOk = false;
    TSchedFormState st(Ctx);
    Load(st, QString());
    EXPECT_EQ(st.StateShown(), ssUnknown);
    EXPECT_EQ(S(st.StateCaption()), S(Tr(QStringLiteral("Sched-State-Cap-U"))));
    EXPECT_EQ(S(st.WindowCaption()), "Zeitplaner - Zustand unbekannt");
    EXPECT_EQ(S(Last()), "A: 1 Ereignisse geladen, Zeitplaner Zustand unbekannt");
    // Still unreadable: nothing is switched.
    st.ToggleScheduler();
    Settle(st);
    EXPECT_EQ(S(Last()), S(R(QStringLiteral("Sched-Err-Msg"))));
    EXPECT_FALSE(Sched->Calls.join(u' ').contains(QStringLiteral("SetState")));
    // Readable (on): switching off asks; No changes nothing and says nothing more.
    Sched->StateOk = true;
    Voice.Said.clear();
    Dialogs.Answers = {mrNo};
    st.ToggleScheduler();
    Settle(st);
    EXPECT_EQ(st.StateShown(), ssOn);
    EXPECT_EQ(Voice.Said, QStringList{QStringLiteral("A: ") + Tr(QStringLiteral("Sched-State-Off-Qry"))});
    EXPECT_FALSE(Sched->Calls.join(u' ').contains(QStringLiteral("SetState")));
    Dialogs.Answers = {mrYes};
    st.ToggleScheduler();
    Settle(st);
    EXPECT_EQ(st.StateShown(), ssOff);
    EXPECT_EQ(S(Last()), S(R(QStringLiteral("Sched-State-Msg-0"))));
    EXPECT_EQ(S(st.StateCaption()), S(Tr(QStringLiteral("Sched-State-Cap-1"))));
    // Switching on is not asked.
    const int asked = Dialogs.Questions.size();
    st.ToggleScheduler();
    Settle(st);
    EXPECT_EQ(Dialogs.Questions.size(), asked);
    EXPECT_EQ(st.StateShown(), ssOn);
}

TEST_F(SchedFormState, AnEmptySchedulerNeedsASelectionForEveryEventAction) {
    TSchedFormState st(Ctx);
    Load(st, QString());
    EXPECT_EQ(st.SelectRow(), -1);
    EXPECT_EQ(S(Last()), "A: 0 Ereignisse geladen, Zeitplaner aktiv");
    for (const auto &action : std::initializer_list<std::function<void()>>{
             [&] { st.ToggleEvent(-1); }, [&] { st.RunEvent(-1, false); }, [&] { st.EditEventAt(-1); },
             [&] { st.DeleteEvent(0); }}) {
        Voice.Said.clear();
        action();
        EXPECT_EQ(Voice.Said, QStringList{R(QStringLiteral("Sched-NoSel-Msg"))});
    }
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    // A listing that fails leaves no rows and reads no state.
    Sched->ListOk = false;
    Sched->Calls.clear();
    st.Reload(QString());
    Settle(st);
    EXPECT_FALSE(st.ListOk());
    EXPECT_EQ(Sched->Calls, QStringList{"List main"});
    EXPECT_EQ(S(Last()), S(R(QStringLiteral("Sched-Load-Err-Msg"))));
}

TEST_F(SchedFormState, NewWithoutATemplateStartsFromTheDefaultsAndAsksNothing) {
    ASSERT_FALSE(QFile::exists(SchedTemplateFile()));
    TSchedFormState st(Ctx);
    Load(st, QString());
    TSchedEvent seen;
    st.EditEvent = [&](TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &) {
        EXPECT_TRUE(IsNew);
        EXPECT_TRUE(Groups.isEmpty());
        seen.Assign(&Ev);
        Ev.Put(QStringLiteral("TaskName"), QStringLiteral("First"));
        return true;
    };
    st.NewEvent(-1);
    Settle(st);
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    TSchedEvent defaults;
    SetDefaultEventAttrs(&defaults);
    EXPECT_EQ(S(seen.ToXML()), S(defaults.ToXML()));
    EXPECT_EQ(OutcomeThenList(), OutcomeThenList(R(QStringLiteral("Sched-Ed-Added-Msg"), {QStringLiteral("First")}), 1));
    ASSERT_EQ(st.Rows().size(), 1);
    EXPECT_EQ(S(st.Rows().at(0).Task), "First");
}

TEST_F(SchedFormState, NewFromTheTemplateAsksAndCancelMakesNothing) {
    Sched->Add(QStringLiteral("1"), QStringLiteral("News"))->Put(QStringLiteral("GroupName"), QStringLiteral(" Hourly "));
    Sched->Add(QStringLiteral("2"), QStringLiteral("Ads"))->Put(QStringLiteral("GroupName"), QStringLiteral("Ads"));
    Sched->Add(QStringLiteral("3"), QStringLiteral("More"))->Put(QStringLiteral("GroupName"), QStringLiteral("Hourly"));
    TSchedEvent tpl;
    SetDefaultEventAttrs(&tpl);
    tpl.Put(QStringLiteral("MuteLev"), QStringLiteral("20"));
    ASSERT_TRUE(SchedSaveTemplate(&tpl));
    TSchedFormState st(Ctx);
    Load(st, QString());
    EXPECT_EQ(st.GroupNames(), (QStringList{QStringLiteral("Ads"), QStringLiteral("Hourly")}));
    int edits = 0;
    QString mute;
    st.EditEvent = [&](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) {
        ++edits;
        mute = Ev.Get(QStringLiteral("MuteLev"));
        return false;
    };
    Dialogs.Answers = {mrCancel};
    st.NewEvent(0);
    Settle(st);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(Dialogs.Questions[0].Default, mbYes);
    EXPECT_EQ(S(Last()), S(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-New-Abrt-Msg"))));
    EXPECT_EQ(edits, 0);
    // No keeps the template's values; the editor's Cancel adds nothing.
    Dialogs.Answers = {mrNo};
    st.NewEvent(0);
    Settle(st);
    EXPECT_EQ(S(mute), "20");
    Dialogs.Answers = {mrYes};
    st.NewEvent(0);
    Settle(st);
    EXPECT_EQ(S(mute), "50");
    EXPECT_FALSE(Sched->Calls.join(u' ').contains(QStringLiteral("Add")));
}

TEST_F(SchedFormState, EditWorksOnACopyAndDeleteAsksFirst) {
    Sched->Add(QStringLiteral("1"), QStringLiteral("News"));
    Sched->Add(QStringLiteral("2"), QStringLiteral("Promo"));
    TSchedFormState st(Ctx);
    Load(st, QString());
    st.EditEvent = [](TSchedEvent &Ev, const QStringList &, bool IsNew, TSchedEditDoc &) {
        EXPECT_FALSE(IsNew);
        Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Promo neu"));
        return false; // Cancel: the listed event is untouched
    };
    st.EditEventAt(1);
    Settle(st);
    EXPECT_EQ(S(st.EventOfRow(1)->TaskName()), "Promo");
    st.EditEvent = [](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) {
        Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Promo neu"));
        return true;
    };
    st.EditEventAt(1);
    Settle(st);
    EXPECT_EQ(OutcomeThenList(),
              OutcomeThenList(R(QStringLiteral("Sched-Ed-Saved-Msg"), {QStringLiteral("Promo neu")}), int(st.Rows().size())));
    EXPECT_EQ(st.SelectRow(), 1);
    EXPECT_EQ(S(st.Rows().at(1).Task), "Promo neu");

    Dialogs.Answers = {mrNo};
    st.DeleteEvent(1);
    Settle(st);
    EXPECT_EQ(Dialogs.Questions.last().Default, mbNo);
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "Ereignis Promo neu löschen?");
    EXPECT_EQ(st.Rows().size(), 2);
    Dialogs.Answers = {mrYes};
    st.DeleteEvent(1);
    Settle(st);
    EXPECT_EQ(OutcomeThenList(), OutcomeThenList(R(QStringLiteral("Sched-Del-OK-Msg"), {QStringLiteral("Promo neu")}), 1));
    EXPECT_EQ(st.Rows().size(), 1);
    EXPECT_EQ(st.SelectRow(), 0);
}

// A save the playout system refuses keeps the presenter's edit: the refusal
// is reported and the editor opens again on the edited event, for a new
// event and for an edited one; OK there sends it again.
TEST_F(SchedFormState, ARefusedSaveOpensTheEditorAgainOnTheEdit) {
    struct TCase {
        const char *Name;
        bool IsNew;
        const char *Done;
    };
    for (const TCase &c : {TCase{"new", true, "Sched-Ed-Added-Msg"}, TCase{"edit", false, "Sched-Ed-Saved-Msg"}}) {
        Sched = std::make_shared<TFakeSched>();
        Sched->Add(QStringLiteral("1"), QStringLiteral("News"));
        TSchedFormState st(Ctx);
        Load(st, QString());
        QStringList seen;
        st.EditEvent = [&](TSchedEvent &Ev, const QStringList &, bool IsNew, TSchedEditDoc &) {
            EXPECT_EQ(IsNew, c.IsNew) << c.Name;
            seen << Ev.TaskName();
            if (seen.size() == 1) {
                Ev.Put(QStringLiteral("TaskName"), QStringLiteral("Promo neu"));
                Sched->WriteOk = false;
            } else {
                Sched->WriteOk = true;
            }
            return true;
        };
        Voice.Said.clear();
        if (c.IsNew)
            st.NewEvent(0);
        else
            st.EditEventAt(0);
        const QDeadlineTimer deadline(10000);
        while ((seen.size() < 2 || st.Busy()) && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ASSERT_EQ(seen.size(), 2) << c.Name << ": the editor did not open again";
        EXPECT_EQ(S(seen.at(1)), "Promo neu") << c.Name;
        EXPECT_TRUE(Voice.Has(R(QStringLiteral("Sched-Err-Msg")))) << c.Name;
        EXPECT_EQ(OutcomeThenList(),
                  OutcomeThenList(R(QLatin1String(c.Done), {QStringLiteral("Promo neu")}), int(st.Rows().size())))
            << c.Name;
        bool listed = false;
        for (const TSchedRow &r : st.Rows())
            listed = listed || r.Task == QStringLiteral("Promo neu");
        EXPECT_TRUE(listed) << c.Name;
    }
}

// A scheduler control whose listing waits at a gate, as a stalled playout
// system holds a request.
class TGatedSched : public TFakeSched {
public:
    std::atomic<bool> Open{false};
    bool List(TSchedEvents *Out, const TSchedStation &T) override {
        const QDeadlineTimer limit(10000);
        while (!Open.load() && !limit.hasExpired())
            QThread::msleep(2);
        return TFakeSched::List(Out, T);
    }
    bool State(bool &IsOn, const TSchedStation &) override {
        IsOn = true;
        return true;
    }
};

// While the listing is on its way the window says what it waits for and
// every other action says so too; an answer that comes after the window
// closed is dropped.
TEST_F(SchedFormState, WhileWaitingItSaysWhatForAndALateAnswerIsDropped) {
    auto gated = std::make_shared<TGatedSched>();
    gated->Add(QStringLiteral("1"), QStringLiteral("News"));
    Ctx.Scheduler = [gated] { return gated; };
    auto st = std::make_unique<TSchedFormState>(Ctx);
    int changed = 0;
    st->OnChanged = [&] { ++changed; };
    st->Reload(QString());
    const QString waiting = Tr(QStringLiteral("Sched-Wait-List-Msg"));
    EXPECT_TRUE(st->Busy());
    EXPECT_EQ(S(Last()), S(QStringLiteral("A: ") + waiting));
    EXPECT_TRUE(st->WindowCaption().endsWith(waiting)) << S(st->WindowCaption());
    EXPECT_EQ(changed, 1);
    st->Reload(QString());
    st->DeleteEvent(0);
    EXPECT_EQ(S(Last()), S(QStringLiteral("N: ") + waiting));
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    // The window closes; then the playout system answers.
    st.reset();
    Voice.Said.clear();
    gated->Open = true;
    ASSERT_TRUE(TNetPool::Idle(10000));
    // The worker's answer was posted before this mark: once the mark has run, so has the answer.
    bool marked = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { marked = true; }, Qt::QueuedConnection);
    const QDeadlineTimer deadline(10000);
    while (!marked && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(marked);
    EXPECT_TRUE(Voice.Said.isEmpty()) << S(Voice.Said.join(" / "));
    EXPECT_EQ(changed, 1);
}

// The whole scheduler switched off and an event run now, against the playout
// simulator answering, refusing and silent. A switch or a run that got no
// answer may have been made: the list and the state are read again, the
// window shows what holds, and the presenter hears that it is unknown.
TEST_F(SchedFormState, ASwitchOrRunWithoutAnswerIsReadAgainAndSaidAsMaybe) {
    TPlayoutSim sim(QString(), QStringLiteral("demo"));
    KV_REQUIRE_SIM(sim);
    sim.Install();
    TCurlTransport quick(2000, 1500);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
    struct TCase {
        const char *Name;
        bool Run;         // run "News" now, else switch the scheduler off
        QString Peer;     // the simulator's control before the action
        QString Said;     // the report
        TSchedStateShown Shown;
        bool ReadAgain;   // the list was read after the change
    };
    const QString news = QStringLiteral("News");
    const QList<TCase> cases = {
        {"switch answered", false, {}, R(QStringLiteral("Sched-State-Msg-0")), ssOff, false},
        {"switch refused", false, QStringLiteral("refuse=state&times=1"), R(QStringLiteral("Sched-Err-Msg")), ssOn, false},
        {"switch silent", false, QStringLiteral("applysilent=state"),
         R(QStringLiteral("Sched-State-Maybe-Msg"), {QStringLiteral("inaktiv")}), ssOff, true},
        {"run answered", true, {}, R(QStringLiteral("Sched-Run-OK-Msg"), {news}), ssOn, false},
        {"run refused", true, QStringLiteral("refuse=run&times=1"), R(QStringLiteral("Sched-Err-Msg")), ssOn, false},
        {"run silent", true, QStringLiteral("applysilent=run"), R(QStringLiteral("Sched-Run-Maybe-Msg"), {news}), ssOn, true},
    };
    for (const TCase &c : cases) {
        sim.Control(QStringLiteral("reset"));
        TSchedFormState st(Ctx);
        Load(st, QStringLiteral("1"));
        ASSERT_EQ(st.StateShown(), ssOn) << c.Name;
        ASSERT_EQ(S(st.EventOfRow(st.SelectRow())->TaskName()), S(news)) << c.Name;
        const int gen = st.Generation();
        sim.Control(QStringLiteral("clear") + (c.Peer.isEmpty() ? QString() : QLatin1Char('&') + c.Peer));
        Dialogs.Answers = {mrYes};
        if (c.Run)
            st.RunEvent(st.SelectRow(), false);
        else
            st.ToggleScheduler();
        Settle(st);
        EXPECT_EQ(S(Last()), S(c.Said)) << c.Name << ": " << S(Voice.Said.join(" / "));
        EXPECT_EQ(st.StateShown(), c.Shown) << c.Name;
        const QStringList sent = sim.Requests();
        const bool readAgain = !sent.filter(QStringLiteral("type=list")).isEmpty();
        EXPECT_EQ(readAgain, c.ReadAgain) << c.Name << ": " << S(sent.join(" / "));
        EXPECT_EQ(st.Generation() > gen, c.ReadAgain) << c.Name;
        // The row the presenter was on stays chosen after the list was read again.
        EXPECT_EQ(S(st.EventOfRow(st.SelectRow())->TaskName()), S(news)) << c.Name;
    }
}

// A scheduler control whose writes wait at a gate and then get no answer or
// an answer, as a playout system that is slow to take a change.
class TGatedWrite : public TFakeSched {
public:
    std::atomic<bool> Open{false};
    std::atomic<bool> Silent{false};
    TSchedOutcome Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &At) override {
        const QDeadlineTimer limit(10000);
        while (!Open.load() && !limit.hasExpired())
            QThread::msleep(2);
        if (Silent.load())
            return TSchedOutcome::NoAnswer;
        return TFakeSched::Write(Ev, Exists, At);
    }
};

// Escape while a change is on its way: the window says that it waits, and
// closes when the answer comes, whose outcome is said. A second Escape closes
// it at once; the outcome is still said and no editor opens again, nor the
// list it read, which no window shows. A wait of more than a moment is said,
// not only shown in the caption.
TEST_F(SchedFormState, EscapeDuringAWriteSaysItWaitsAndTheOutcomeIsStillSaid) {
    const struct {
        const char *Name;
        bool Edit; // the event edited and saved, else switched off
        bool Second;
    } cases[] = {{"switch, one Escape", false, false}, {"switch, second Escape", false, true},
                 {"edit, one Escape", true, false},    {"edit, second Escape", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const bool second = c.Second;
        auto gated = std::make_shared<TGatedWrite>();
        gated->Add(QStringLiteral("1"), QStringLiteral("News"));
        Ctx.Scheduler = [gated] { return gated; };
        TSchedFormState st(Ctx);
        st.EditEvent = [](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) {
            Ev.Put(QStringLiteral("GroupName"), QStringLiteral("Hourly"));
            return true;
        };
        Load(st, QString());
        Voice.Said.clear();
        if (c.Edit)
            st.EditEventAt(0);
        else
            st.ToggleEvent(0);
        ASSERT_TRUE(st.Writing());
        const QString waiting = QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Wait-Send-Msg"));
        const QDeadlineTimer said(5000);
        while (!Voice.Has(waiting) && !said.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_TRUE(Voice.Has(waiting)) << S(Voice.Said.join(" / "));
        EXPECT_FALSE(st.AskClose());
        EXPECT_EQ(S(Last()), S(QStringLiteral("N: ") + Tr(QStringLiteral("Sched-WaitEsc-Msg"))));
        if (second) {
            EXPECT_TRUE(st.AskClose());
            st.Detach();
        }
        const qsizetype closed = Voice.Said.size();
        EXPECT_FALSE(st.CloseDue());
        gated->Open = true;
        Settle(st);
        const QString done = c.Edit ? R(QStringLiteral("Sched-Ed-Saved-Msg"), {QStringLiteral("News")})
                                    : R(QStringLiteral("Sched-Toggle-OK-Msg-0"), {QStringLiteral("News")});
        EXPECT_TRUE(Voice.Said.mid(closed).contains(done)) << S(Voice.Said.join(" / "));
        if (second)
            EXPECT_EQ(Voice.Said.mid(closed), QStringList{done});
        else
            EXPECT_TRUE(st.CloseDue());
    }
}

// A change without an answer says so at once, that the list is read again;
// what the list then shows is said only when it could be read.
TEST_F(SchedFormState, AChangeWithoutAnswerNamesTheListOnlyWhenItWasReadAgain) {
    auto gated = std::make_shared<TGatedWrite>();
    gated->Open = true;
    gated->Silent = true;
    gated->Add(QStringLiteral("1"), QStringLiteral("News"));
    Ctx.Scheduler = [gated] { return gated; };
    TSchedFormState st(Ctx);
    Load(st, QString());
    const QString noAnswer = R(QStringLiteral("Sched-NoAnswer-Upd-Msg"), {QStringLiteral("News")});
    const QString notListed = QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-NotListed-Upd-Msg"), {QStringLiteral("News")});
    st.ToggleEvent(0);
    Settle(st);
    EXPECT_EQ(Voice.Said.mid(Voice.Said.size() - 3),
              (QStringList{noAnswer, OutcomeThenList(QString(), 1).last(), notListed}));
    gated->ListOk = false;
    Voice.Said.clear();
    st.ToggleEvent(0);
    Settle(st);
    EXPECT_TRUE(Voice.Has(noAnswer)) << S(Voice.Said.join(" / "));
    EXPECT_FALSE(Voice.Has(notListed)) << S(Voice.Said.join(" / "));
    EXPECT_TRUE(Voice.Said.indexOf(noAnswer) < Voice.Said.size() - 1) << "the list's failure follows it";
}
