// The scheduler dialogs as widgets, offscreen, on a context of their own:
// the event editor's OK, and the restore dialog against the playout
// simulator (a live event under the backup's Id with another name, restoring
// all on a worker while the simulator stops answering).

#include "backend/scheduler/schedcontrol.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "backend/curltransport.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/ui/schededitform.h"
#include "scheduler/ui/schedform.h"
#include "scheduler/schedformstate.h"
#include "scheduler/ui/schedrestoreform.h"
#include "simsupport/playoutsim.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class SchedForms : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
    }
    void TearDown() override { ResetTextsForTests(); }
    // A backup of N events the simulator lacks ("Sport 1" ...).
    QString WriteBackup(int N) {
        QString text = QStringLiteral("<items>\r\n");
        for (int i = 0; i < N; ++i) {
            TSchedEvent ev;
            ev.Put(QStringLiteral("Id"), QString::number(50 + i));
            ev.Put(QStringLiteral("TaskName"), QStringLiteral("Sport %1").arg(i + 1));
            ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 1%1:00:00").arg(i));
            ev.Put(QStringLiteral("Days"), QStringLiteral("1111111"));
            ev.Put(QStringLiteral("FileName"), QStringLiteral("D:\\Sport\\%1.mp3").arg(i + 1));
            text += ev.ToXML() + QStringLiteral("\r\n");
        }
        text += QStringLiteral("</items>\r\n");
        QFile f(Dir.File(QStringLiteral("SchedBackup_t.xml")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    }
    template <class T> static T *Child(QWidget *W, const char *Name) {
        T *c = W->findChild<T *>(QLatin1String(Name));
        EXPECT_TRUE(c) << Name;
        return c;
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TRecVoice Voice;
    TSchedContext Ctx;
};
} // namespace

TEST_F(SchedForms, RefusedOkLeavesTheCallersEventAsItWas) {
    TSchedEvent ev;
    for (const auto &[n, v] : QList<QPair<QString, QString>>{{QStringLiteral("Id"), QStringLiteral("7")},
                                                             {QStringLiteral("TaskName"), QStringLiteral("News")},
                                                             {QStringLiteral("TimeType"), QStringLiteral("0")},
                                                             {QStringLiteral("Time"), QStringLiteral("2025-01-01 10:00:00")},
                                                             {QStringLiteral("FileName"), QStringLiteral("D:\\News.mp3")},
                                                             {QStringLiteral("DelTaskAction"), QStringLiteral("0")}})
        ev.Put(n, v);
    const QString before = ev.ToXML();
    TSchedEditDoc doc;
    TSchedEditForm form(Ctx, &ev, doc, {}, false);
    form.show();
    // An hourly grid and an expiry action whose time is no time: refused
    // after the grid's values and before the expiry's.
    Child<QRadioButton>(&form, "RbGrid")->click();
    Child<QCheckBox>(&form, "ChkHour6")->setChecked(true);
    Child<QLineEdit>(&form, "EdMinutes")->setText(QStringLiteral("15"));
    Child<QComboBox>(&form, "CbExpire")->setCurrentIndex(1);
    Child<QLineEdit>(&form, "EdExpTime")->setText(QStringLiteral("99:99"));
    form.OkClick();
    EXPECT_NE(form.result(), int(QDialog::Accepted));
    EXPECT_TRUE(Voice.Has(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Ed-BadExpTime-Spk")))) << S(Voice.Said.join(" / "));
    EXPECT_EQ(S(ev.ToXML()), S(before));

    // The presenter goes back to the fixed time without an expiry: OK hands
    // over only what is on the screen now.
    Child<QRadioButton>(&form, "RbFixed")->click();
    Child<QComboBox>(&form, "CbExpire")->setCurrentIndex(0);
    form.OkClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(ev.Get(QStringLiteral("TimeType")), QStringLiteral("0"));
    EXPECT_FALSE(ev.Has(QStringLiteral("Hours"))) << S(ev.ToXML());
    EXPECT_FALSE(ev.Has(QStringLiteral("Minutes"))) << S(ev.ToXML());
    EXPECT_FALSE(ev.Has(QStringLiteral("DelTaskTime"))) << S(ev.ToXML());
    EXPECT_EQ(ev.Id(), QStringLiteral("7"));
}

// Escape compares what the controls hold, every one of them: a grid without
// an hour would stop a stored event at that check and hide the new name after it.
TEST_F(SchedForms, EscapeAsksAboutAChangeBehindAFailingCheck) {
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("7"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("News"));
    ev.Put(QStringLiteral("TimeType"), QStringLiteral("0"));
    ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 10:00:00"));
    ev.Put(QStringLiteral("FileName"), QStringLiteral("D:\\News.mp3"));
    TSchedEditDoc doc;
    TSchedEditForm form(Ctx, &ev, doc, {}, false);
    form.show();
    Child<QRadioButton>(&form, "RbGrid")->click();
    Child<QLineEdit>(&form, "EdName")->setText(QStringLiteral("News neu"));
    Dialogs.Answers = {mrNo};
    form.reject();
    ASSERT_EQ(Dialogs.Questions.size(), 1) << S(Voice.Said.join(" / "));
    EXPECT_EQ(S(Dialogs.Questions.last().Text), S(Tr(QStringLiteral("Sched-Ed-Drop-Qry"))));
    EXPECT_EQ(S(Voice.Said.last()), S(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Ed-Kept-Msg"))));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SchedForms, RestoreAllOnAWorkerEndsAtThePeersSilence) {
    TPlayoutSim sim(QString(), QStringLiteral("demo"));
    KV_REQUIRE_SIM(sim);
    sim.Install();
    // A peer that goes silent costs one bounded wait, not one per event left.
    TCurlTransport quick(2000, 2000);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };

    const QString file = WriteBackup(4);
    QString error;
    std::unique_ptr<TSchedRestoreForm> form = TSchedRestoreForm::Open(Ctx, file, false, error);
    ASSERT_TRUE(form) << S(error);
    form->show();
    ASSERT_EQ(form->List()->topLevelItemCount(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->State().Busy(); }, 20000)) << "the live list never came";

    // The live list is read when the presenter asks and as the run starts;
    // each event costs the backup's listing and the add: the simulator
    // answers those two readings and two events, then nothing more.
    sim.Control(QStringLiteral("clear&stallafter=6"));
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    Dialogs.Answers = {mrYes};
    form->BtnAll()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State().Running(); }, 10000));
    // The third event's request hangs at the simulator; the window goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.Requests().size() >= 7; }, 20000)) << S(sim.Requests().join(" / "));
    const int before = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > before + 2 || !form->State().Running(); }, 20000));
    EXPECT_TRUE(ticks > before + 2) << "the window stood still while the worker waited";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->State().Running(); }, 30000));

    const TSchedRestoreState::TCounts c = form->State().LastCounts();
    EXPECT_EQ(c.Restored, 2);
    EXPECT_EQ(c.Failed, 1);
    EXPECT_EQ(c.NotTried, 1);
    EXPECT_TRUE(c.NoAnswer);
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: ") + TransLang(QStringLiteral("Sched-Rest-Stopped-Msg"), {2, 0, 1, 1})))
        << S(Voice.Said.join(" / "));
    EXPECT_TRUE(Voice.Has(QStringLiteral("N: ") + TransLang(QStringLiteral("Sched-Rest-Progress-Msg"),
                                                             {2, 4, QStringLiteral("Sport 2")})));
    EXPECT_TRUE(form->DidRestore());
    // Nothing was sent after the silence began.
    sim.Control(QStringLiteral("unstall"));
    const QStringList sent = sim.Requests();
    EXPECT_EQ(sent.filter(QStringLiteral("type=add")).size(), 2) << S(sent.join(" / "));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(SchedForms, EscapeCancelsRestoreAllAfterTheEventInHand) {
    TPlayoutSim sim(QString(), QStringLiteral("demo"));
    KV_REQUIRE_SIM(sim);
    sim.Install();
    Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
    QString error;
    std::unique_ptr<TSchedRestoreForm> form = TSchedRestoreForm::Open(Ctx, WriteBackup(4), false, error);
    ASSERT_TRUE(form) << S(error);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->State().Busy(); }, 20000)) << "the live list never came";
    // A slow peer, so that the presenter's Escape comes while events are left.
    sim.Control(QStringLiteral("delay=200"));
    Dialogs.Answers = {mrYes};
    form->BtnAll()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return Voice.Has(QStringLiteral("N: ") + TransLang(QStringLiteral("Sched-Rest-Progress-Msg"), {1, 4, QStringLiteral("Sport 1")}));
    }, 20000));
    QTest::keyClick(form->List(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible()); // Escape cancels the run, not the window
    EXPECT_TRUE(Voice.Has(QStringLiteral("N: ") + Tr(QStringLiteral("Sched-Rest-Cancel-Spk"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->State().Running(); }, 30000));
    const TSchedRestoreState::TCounts c = form->State().LastCounts();
    EXPECT_TRUE(c.Cancelled);
    EXPECT_GE(c.NotTried, 1);
    EXPECT_EQ(c.Restored + c.Failed + c.Skipped + c.NotTried, 4);
    EXPECT_TRUE(Voice.Has(QStringLiteral("R: ") + TransLang(QStringLiteral("Sched-Rest-Cancelled-Msg"),
                                                             {c.Restored, c.Skipped, c.Failed, c.NotTried})))
        << S(Voice.Said.join(" / "));
    sim.Control(QStringLiteral("delay=0"));
    // With nothing running, Escape closes.
    QTest::keyClick(form->List(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

// The editor's title names the event it edits (said as it opens); a new
// event has no name yet.
TEST_F(SchedForms, TheEditorsTitleNamesTheEventItEdits) {
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("7"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("News"));
    TSchedEditDoc editDoc;
    TSchedEditForm edit(Ctx, &ev, editDoc, {}, false);
    EXPECT_TRUE(edit.windowTitle().startsWith(Tr(QStringLiteral("Sched-Ed-Caption-Edit")))) << S(edit.windowTitle());
    EXPECT_TRUE(edit.windowTitle().contains(QStringLiteral("News"))) << S(edit.windowTitle());
    TSchedEvent fresh;
    TSchedEditDoc newDoc;
    TSchedEditForm create(Ctx, &fresh, newDoc, {}, true);
    EXPECT_EQ(S(create.windowTitle()), S(Tr(QStringLiteral("Sched-Ed-Caption-New"))));
}

// Enter on a field is OK. Escape after a change asks: No keeps the editor
// open with the change, Yes drops it and says so; Escape without a change
// closes at once.
TEST_F(SchedForms, EnterIsOkAndEscapeAfterAChangeAsks) {
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("7"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("News"));
    ev.Put(QStringLiteral("TimeType"), QStringLiteral("0"));
    ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 10:00:00"));
    ev.Put(QStringLiteral("FileName"), QStringLiteral("D:\\News.mp3"));
    {
        TSchedEditDoc doc;
        TSchedEditForm form(Ctx, &ev, doc, {}, false);
        form.show();
        QLineEdit *name = Child<QLineEdit>(&form, "EdName");
        ASSERT_TRUE(name);
        name->setFocus();
        name->setText(QStringLiteral("News 2"));
        Dialogs.Answers = {mrNo};
        QTest::keyClick(name, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(Dialogs.Questions.size(), 1);
        EXPECT_EQ(S(Dialogs.Questions.first().Text), S(Tr(QStringLiteral("Sched-Ed-Drop-Qry"))));
        EXPECT_EQ(name->text(), QStringLiteral("News 2"));
        Dialogs.Answers = {mrYes};
        QTest::keyClick(name, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        EXPECT_NE(form.result(), int(QDialog::Accepted));
        EXPECT_TRUE(Voice.Has(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Ed-Dropped-Msg")))) << S(Voice.Said.join(" / "));
        EXPECT_EQ(ev.TaskName(), QStringLiteral("News"));
    }
    {
        Dialogs.Questions.clear();
        TSchedEditDoc doc;
        TSchedEditForm form(Ctx, &ev, doc, {}, false);
        form.show();
        QLineEdit *name = Child<QLineEdit>(&form, "EdName");
        ASSERT_TRUE(name);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Escape); // nothing changed: closed, nothing asked
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(Dialogs.Questions.isEmpty());
    }
    {
        // "Cancel" after a change: dropped without a question, and said.
        Dialogs.Questions.clear();
        Voice.Said.clear();
        TSchedEditDoc doc;
        TSchedEditForm form(Ctx, &ev, doc, {}, false);
        form.show();
        Child<QLineEdit>(&form, "EdName")->setText(QStringLiteral("News 4"));
        form.BtnCancel()->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(Dialogs.Questions.isEmpty());
        EXPECT_TRUE(Voice.Has(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Ed-Dropped-Msg")))) << S(Voice.Said.join(" / "));
        EXPECT_EQ(ev.TaskName(), QStringLiteral("News"));
    }
    {
        TSchedEditDoc doc;
        TSchedEditForm form(Ctx, &ev, doc, {}, false);
        form.show();
        QLineEdit *name = Child<QLineEdit>(&form, "EdName");
        ASSERT_TRUE(name);
        name->setFocus();
        name->setText(QStringLiteral("News 3"));
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(form.result(), int(QDialog::Accepted));
        EXPECT_EQ(ev.TaskName(), QStringLiteral("News 3"));
    }
}

// One event restored while the playout is slow to answer: Escape says that
// the window waits for the answer and leaves it open; once the answer came,
// Escape closes.
TEST_F(SchedForms, EscapeDuringASingleRestoreWaitsForItsAnswer) {
    TPlayoutSim sim(QString(), QStringLiteral("demo"));
    KV_REQUIRE_SIM(sim);
    sim.Install();
    Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
    QString error;
    std::unique_ptr<TSchedRestoreForm> form = TSchedRestoreForm::Open(Ctx, WriteBackup(1), false, error);
    ASSERT_TRUE(form) << S(error);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->State().Busy(); }, 20000)) << "the live list never came";
    form->List()->setCurrentItem(form->List()->topLevelItem(0));
    form->List()->topLevelItem(0)->setSelected(true);
    // The list read as the presenter restores is answered; the write is held.
    sim.Control(QStringLiteral("stallafter=1"));
    form->findChild<QPushButton *>(QStringLiteral("BtnRestOne"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State().Writing(); }, 10000));
    QTest::keyClick(form->List(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(Voice.Has(QStringLiteral("N: ") + Tr(QStringLiteral("Sched-Rest-WaitEsc-Msg")))) << S(Voice.Said.join(" / "));
    sim.Control(QStringLiteral("unstall"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->State().Busy(); }, 30000));
    QTest::keyClick(form->List(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

namespace {
// The event editor as the scheduler window opens it, on the playout
// simulator: the state sends what the real form's OK hands over, and the
// form stays open while its write waits.
class SchedEditorWrites : public SchedForms {
protected:
    void SetUp() override {
        SchedForms::SetUp();
        KV_REQUIRE_SIM(Sim);
        Sim.Install();
        SetHttpTransportForTests(&Quick);
        Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
    }
    void TearDown() override {
        SetHttpTransportForTests(nullptr);
        SchedForms::TearDown();
    }
    // Drive runs in the real editor as the state opens it (Open: the how
    // many-th opening); the editor's result once it closed.
    void EditWith(TSchedFormState &St, std::function<void(TSchedEditForm &, TSchedEvent &, int Open)> Drive) {
        // The count lives as long as the editor's opener, not this call.
        auto opens = std::make_shared<int>(0);
        St.EditEvent = [this, Drive, opens](TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &Doc) {
            TSchedEditForm form(Ctx, &Ev, Doc, Groups, IsNew);
            form.show();
            Drive(form, Ev, ++*opens);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 20000)) << "the editor stayed open";
            form.hide();
            return form.result() == QDialog::Accepted;
        };
    }
    bool Idle(TSchedFormState &St) { return QTest::qWaitFor([&] { return !St.Busy(); }, 20000); }
    QStringList SimTasks() {
        TSchedEvents now;
        EXPECT_TRUE(Sched_List(&now, TSchedStation::Now(tgMain)));
        QStringList t;
        for (int i = 0; i < now.Count(); ++i)
            t << now[i]->TaskName();
        std::sort(t.begin(), t.end());
        return t;
    }
    static void SetName(TSchedEditForm &Form, const QString &Name) {
        Child<QLineEdit>(&Form, "EdName")->setText(Name);
    }
    int RowOf(const TSchedFormState &St, const QString &Task) {
        for (int i = 0; i < St.Rows().size(); ++i)
            if (St.Rows().at(i).Task == Task)
                return i;
        return -1;
    }
    QString R(const QString &Key, const TFmtArgs &Args = {}) { return QStringLiteral("R: ") + TransLang(Key, Args); }

    TPlayoutSim Sim{QString(), QStringLiteral("demo")};
    TCurlTransport Quick{2000, 1500};
};
} // namespace

// Escape while the editor's write waits: never asked whether to drop it and
// never said as dropped; what is said is that the change waits for
// RadioBOSS. The editor closes with the confirming answer; a second Escape
// closes it at once, and the outcome is still said when it comes.
TEST_F(SchedEditorWrites, EscapeDuringAWriteSaysThatTheChangeWaitsAndNothingIsDropped) {
    for (const int escapes : {1, 2}) {
        Sim.Control(QStringLiteral("reset"));
        Voice.Said.clear();
        Dialogs.Questions.clear();
        TSchedFormState st(Ctx);
        st.Reload(QString());
        ASSERT_TRUE(Idle(st));
        const QString task = QStringLiteral("News %1").arg(escapes);
        bool openAfterFirst = false, closedBeforeAnswer = false;
        EditWith(st, [&](TSchedEditForm &Form, TSchedEvent &, int) {
            SetName(Form, task);
            Sim.Control(QStringLiteral("stall=1"));
            Form.BtnOK()->click();
            ASSERT_TRUE(st.Writing());
            QTest::keyClick(Child<QLineEdit>(&Form, "EdName"), Qt::Key_Escape);
            openAfterFirst = Form.isVisible();
            if (escapes == 2) {
                QTest::keyClick(Child<QLineEdit>(&Form, "EdName"), Qt::Key_Escape);
                closedBeforeAnswer = !Form.isVisible();
                if (closedBeforeAnswer)
                    return;
            }
            Sim.Control(QStringLiteral("unstall"));
            ASSERT_TRUE(Idle(st));
        });
        st.EditEventAt(RowOf(st, QStringLiteral("News")));
        Sim.Control(QStringLiteral("unstall"));
        ASSERT_TRUE(Idle(st));
        const std::string said = S(Voice.Said.join(" / "));
        EXPECT_TRUE(openAfterFirst) << said;
        EXPECT_EQ(closedBeforeAnswer, escapes == 2) << said;
        EXPECT_TRUE(Dialogs.Questions.isEmpty()) << S(Dialogs.Questions.value(0).Text);
        EXPECT_FALSE(Voice.Said.join(u'\n').contains(Tr(QStringLiteral("Sched-Ed-Dropped-Msg")))) << said;
        EXPECT_TRUE(Voice.Has(QStringLiteral("N: ") + Tr(QStringLiteral("Sched-Ed-WaitEsc-Msg")))) << said;
        EXPECT_TRUE(Voice.Has(R(QStringLiteral("Sched-Ed-Saved-Msg"), {task}))) << said;
        EXPECT_TRUE(SimTasks().contains(task)) << said;
    }
}

// Escape during the write after a further edit: the write on its way is
// not said as dropped, the further edit stays in the open editor.
TEST_F(SchedEditorWrites, EscapeDuringAWriteKeepsAnEditMadeSinceTheOk) {
    TSchedFormState st(Ctx);
    st.Reload(QString());
    ASSERT_TRUE(Idle(st));
    bool openAfterAnswer = false;
    EditWith(st, [&](TSchedEditForm &Form, TSchedEvent &, int Open) {
        if (Open > 1) {
            Form.BtnCancel()->click();
            return;
        }
        SetName(Form, QStringLiteral("News 1"));
        Sim.Control(QStringLiteral("stall=1"));
        Form.BtnOK()->click();
        ASSERT_TRUE(st.Writing());
        SetName(Form, QStringLiteral("News 2"));
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(Child<QLineEdit>(&Form, "EdName"), Qt::Key_Escape);
        EXPECT_TRUE(Form.isVisible());
        Sim.Control(QStringLiteral("unstall"));
        ASSERT_TRUE(Idle(st));
        openAfterAnswer = Form.isVisible();
        EXPECT_EQ(Child<QLineEdit>(&Form, "EdName")->text(), QStringLiteral("News 2"));
        Form.BtnOK()->click();
        ASSERT_TRUE(Idle(st));
    });
    st.EditEventAt(RowOf(st, QStringLiteral("News")));
    ASSERT_TRUE(Idle(st));
    const std::string said = S(Voice.Said.join(" / "));
    EXPECT_TRUE(openAfterAnswer) << said;
    EXPECT_TRUE(Dialogs.Questions.isEmpty()) << S(Dialogs.Questions.value(0).Text);
    EXPECT_FALSE(Voice.Said.join(u'\n').contains(Tr(QStringLiteral("Sched-Ed-Dropped-Msg")))) << said;
    EXPECT_EQ(SimTasks(), (QStringList{QStringLiteral("Ad Break & Promo"), QStringLiteral("Morning Show"),
                                       QStringLiteral("News 2")}))
        << said;
}

// A new event's add confirmed while the open editor holds an edit made
// meanwhile; another hand changes the added event before the editor's next
// OK. That OK changes the added event (found by the Id the listing gave),
// never adds it a second time.
TEST_F(SchedEditorWrites, TheNextOkOfAConfirmedAddChangesThatEventByItsId) {
    TSchedFormState st(Ctx);
    st.Reload(QString());
    ASSERT_TRUE(Idle(st));
    EditWith(st, [&](TSchedEditForm &Form, TSchedEvent &, int Open) {
        if (Open > 1) {
            Form.BtnCancel()->click();
            return;
        }
        SetName(Form, QStringLiteral("Sport"));
        Form.Memo()->setPlainText(QStringLiteral("D:\\Sport\\opener.mp3"));
        Child<QRadioButton>(&Form, "RbFixed")->click();
        Child<QLineEdit>(&Form, "EdTime")->setText(QStringLiteral("12:00:00"));
        Sim.Control(QStringLiteral("stall=1"));
        Form.BtnOK()->click();
        ASSERT_TRUE(st.Writing()) << S(Voice.Said.join(" / "));
        SetName(Form, QStringLiteral("Sport 2"));
        Sim.Control(QStringLiteral("unstall"));
        ASSERT_TRUE(Idle(st));
        ASSERT_TRUE(Form.isVisible());
        // Another hand moves the added event.
        TSchedEvents now;
        ASSERT_TRUE(Sched_List(&now, TSchedStation::Now(tgMain)));
        TSchedEvent moved;
        for (int i = 0; i < now.Count(); ++i)
            if (now[i]->TaskName() == QStringLiteral("Sport"))
                moved.Assign(now[i]);
        ASSERT_FALSE(moved.Id().isEmpty());
        moved.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 13:00:00"));
        ASSERT_EQ(Sched_Write(&moved, true, TSchedStation::Now(tgMain)), TSchedOutcome::Done);
        Form.BtnOK()->click();
        ASSERT_TRUE(Idle(st));
    });
    Dialogs.Answers = {mrYes};
    st.NewEvent(-1);
    ASSERT_TRUE(Idle(st));
    EXPECT_EQ(SimTasks(), (QStringList{QStringLiteral("Ad Break & Promo"), QStringLiteral("Morning Show"),
                                       QStringLiteral("News"), QStringLiteral("Sport 2")}))
        << S(Voice.Said.join(" / "));
}

// An add that may stand in the list twice: the editor open on it is not
// closed by that outcome; it stays on the edit (Escape asks before it goes)
// and nothing is added again.
TEST_F(SchedEditorWrites, AnAddThatMayStandTwiceLeavesTheEditorOpenOnTheEdit) {
    TSchedFormState st(Ctx);
    st.Reload(QString());
    ASSERT_TRUE(Idle(st));
    bool openAfterTwice = false, asked = false;
    EditWith(st, [&](TSchedEditForm &Form, TSchedEvent &Ev, int Open) {
        if (Open > 1) {
            Form.BtnCancel()->click();
            return;
        }
        SetName(Form, QStringLiteral("Sport"));
        Form.Memo()->setPlainText(QStringLiteral("D:\\Sport\\opener.mp3"));
        Child<QRadioButton>(&Form, "RbFixed")->click();
        Child<QLineEdit>(&Form, "EdTime")->setText(QStringLiteral("12:00:00"));
        // The add is lost on its way: no answer, nothing added.
        Sim.Control(QStringLiteral("ignore=add"));
        Form.BtnOK()->click();
        ASSERT_TRUE(Idle(st));
        Sim.Control(QStringLiteral("ignore="));
        ASSERT_TRUE(Form.isVisible());
        // Two events as the add would have made it, by other hands.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(Sched_Write(&Ev, false, TSchedStation::Now(tgMain)), TSchedOutcome::Done);
        Form.BtnOK()->click();
        ASSERT_TRUE(Idle(st));
        ASSERT_TRUE(Voice.Has(R(QStringLiteral("Sched-Ed-Added-Twice-Msg"), {QStringLiteral("Sport")})))
            << S(Voice.Said.join(" / "));
        openAfterTwice = Form.isVisible();
        if (!openAfterTwice)
            return;
        Dialogs.Answers = {mrYes};
        QTest::keyClick(Child<QLineEdit>(&Form, "EdName"), Qt::Key_Escape);
        asked = !Dialogs.Questions.isEmpty() &&
                Dialogs.Questions.last().Text == Tr(QStringLiteral("Sched-Ed-Drop-Qry"));
    });
    Dialogs.Answers = {mrYes};
    st.NewEvent(-1);
    ASSERT_TRUE(Idle(st));
    EXPECT_TRUE(openAfterTwice) << S(Voice.Said.join(" / "));
    EXPECT_TRUE(asked);
    EXPECT_EQ(SimTasks().count(QStringLiteral("Sport")), 2) << S(SimTasks().join(", "));
}

// An answer ends the wait a first Escape asked about: after a confirmed
// write whose editor stays open (edited since), the next write's first
// Escape says the waiting again instead of closing at once; and the
// editor's outcome is said whole (the edit not sent yet too) before the
// line of the list read with it.
TEST_F(SchedEditorWrites, AnAnswerClearsTheFirstEscapeAndTheOutcomeComesBeforeTheListLine) {
    TSchedFormState st(Ctx);
    st.Reload(QString());
    ASSERT_TRUE(Idle(st));
    bool openAfterSecondEscape = false;
    QStringList said;
    EditWith(st, [&](TSchedEditForm &Form, TSchedEvent &, int Open) {
        if (Open > 1) {
            Form.BtnCancel()->click();
            return;
        }
        SetName(Form, QStringLiteral("News 1"));
        Sim.Control(QStringLiteral("stall=1"));
        Form.BtnOK()->click();
        ASSERT_TRUE(st.Writing());
        QTest::keyClick(Child<QLineEdit>(&Form, "EdName"), Qt::Key_Escape);
        SetName(Form, QStringLiteral("News 2"));
        const qsizetype mark = Voice.Said.size();
        Sim.Control(QStringLiteral("unstall"));
        ASSERT_TRUE(Idle(st));
        said = Voice.Said.mid(mark);
        ASSERT_TRUE(Form.isVisible());
        // The next write: its first Escape says the waiting, and stays.
        Sim.Control(QStringLiteral("stall=1"));
        Form.BtnOK()->click();
        ASSERT_TRUE(st.Writing());
        Voice.Said.clear();
        QTest::keyClick(Child<QLineEdit>(&Form, "EdName"), Qt::Key_Escape);
        openAfterSecondEscape = Form.isVisible();
        EXPECT_TRUE(Voice.Has(QStringLiteral("N: ") + Tr(QStringLiteral("Sched-Ed-WaitEsc-Msg")))) << S(Voice.Said.join(" / "));
        Sim.Control(QStringLiteral("unstall"));
        ASSERT_TRUE(Idle(st));
    });
    st.EditEventAt(RowOf(st, QStringLiteral("News")));
    ASSERT_TRUE(Idle(st));
    EXPECT_TRUE(openAfterSecondEscape);
    const qsizetype outcome = said.indexOf(R(QStringLiteral("Sched-Ed-Saved-Msg"), {QStringLiteral("News 1")}));
    const qsizetype unsent = said.indexOf(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Ed-Unsent-Msg")));
    qsizetype list = -1;
    for (qsizetype i = 0; i < said.size() && list < 0; ++i)
        if (said[i].startsWith(QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-Loaded-Msg"), {3, QStringLiteral("\x01")}).section(QChar(1), 0, 0)))
            list = i;
    EXPECT_TRUE(outcome >= 0 && outcome < unsent && unsent < list) << S(said.join(" / "));
}

// A copy an end kept of an event's edit, opened again: the scheduler window
// and then the editor on exactly the form the copy holds (a field its checks
// refuse included, said as it opens), as an unsaved edit of that event (its
// title names it; Escape asks before it goes), or a new event when the copy
// has no Id. Data that is no such copy opens nothing.
TEST_F(SchedForms, AKeptEditOpensTheEditorOnExactlyTheFormItHolds) {
    for (const bool isNew : {false, true}) {
        SCOPED_TRACE(isNew ? "new event" : "event 7");
        auto fake = std::make_shared<TFakeSched>();
        fake->Add(QStringLiteral("7"), QStringLiteral("News"));
        Ctx.Scheduler = [fake] { return fake; };
        TSchedEvent ev;
        ev.Assign(fake->Events[0]);
        if (isNew) {
            TSchedEvent fresh;
            for (int i = 0; i < ev.Count(); ++i)
                if (ev.NameAt(i) != QLatin1String("Id"))
                    fresh.Put(ev.NameAt(i), ev.ValueAt(i));
            ev.Assign(&fresh);
        }
        TSchedEditState kept;
        kept.Load(ev);
        kept.Name = QStringLiteral("News am Abend");
        kept.Actions = {QStringLiteral("D:\\Jingles\\a.mp3"), QString(), QStringLiteral("stop"), QString()};
        kept.Grid = true;
        kept.Hour.fill(false);
        kept.Minutes = QStringLiteral("7");
        const QByteArray copy = SchedKeptCopy(ev, kept);
        Voice.Said.clear();
        Dialogs.Questions.clear();
        Dialogs.RunModals = {QStringLiteral("SchedForm"), QStringLiteral("SchedEdit")};
        std::optional<TSchedEditState> shown;
        QString title;
        bool asked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *top = QApplication::activeModalWidget();
            if (auto *ed = qobject_cast<TSchedEditForm *>(top); ed && ed->isVisible() && !shown) {
                shown = ed->State();
                title = ed->windowTitle();
                // Said once it is up: the field its checks refuse.
                if (!QTest::qWaitFor([&] { return Voice.Has(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Ed-NoHour-Spk"))); }, 5000))
                    ADD_FAILURE() << "not said: " << S(Voice.Said.join(" / "));
                Dialogs.Answers = {mrYes};
                ed->reject();
                asked = !Dialogs.Questions.isEmpty() && Dialogs.Questions.last().Text == Tr(QStringLiteral("Sched-Ed-Drop-Qry"));
            } else if (auto *w = qobject_cast<TSchedForm *>(top); w && w->isVisible() && shown) {
                static_cast<QDialog *>(w)->reject();
            }
        });
        poll.start(20);
        QString why;
        ASSERT_TRUE(OpenKeptSchedEdit(Ctx, copy, &why)) << S(why);
        poll.stop();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(*shown == kept);
        EXPECT_EQ(S(title), S(isNew ? Tr(QStringLiteral("Sched-Ed-Caption-New"))
                                     : TransLang(QStringLiteral("Sched-Ed-Caption-Edit-Name"), {QStringLiteral("News")})));
        EXPECT_TRUE(asked) << "an opened copy is an unsaved edit: Escape asks";
        EXPECT_FALSE(fake->Calls.join(u' ').contains(QStringLiteral("Update")));
        EXPECT_FALSE(fake->Calls.join(u' ').contains(QStringLiteral("Add")));
    }
    QString why;
    EXPECT_FALSE(OpenKeptSchedEdit(Ctx, QByteArray("<items><item TaskName=\"x\" /></items>"), &why));
    EXPECT_FALSE(why.isEmpty());
}
