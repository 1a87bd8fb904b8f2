// The six scheduler operations against the playout simulator.

#include "backend/curltransport.h"
#include "backend/scheduler/schedbackup.h"
#include "backend/scheduler/schedcontrol.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedtemplate.h"
#include "support/qtprint.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"

#include <QDir>
#include <algorithm>

namespace {
class SchedControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FSim.Running()) << "playout simulator did not start";
        FSim.Install();
        SetSchedProfileName(QStringLiteral("Studio 1/Main"));
    }
    QStringList Backups() const {
        // In the order written: the plain name first, then _2, _3 ...
        QStringList l = QDir(SchedBackupDir()).entryList({QStringLiteral("SchedBackup_*.xml")}, QDir::Files);
        std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return l;
    }
    QString Log() const { return FDir.ReadText(QStringLiteral("Kalvora.log")); }
    TProgramDir FDir;
    TPlayoutSim FSim{QString(), QStringLiteral("demo")};
};

bool IsList(const QString &Recorded) { return Recorded.contains(QLatin1String("action=schedule&type=list")); }
} // namespace

TEST_F(SchedControl, ListStateAndSwitch) {
    TSchedEvents evs;
    ASSERT_TRUE(Sched_List(&evs, false));
    ASSERT_GE(evs.Count(), 3);
    EXPECT_EQ(evs.FindById(QStringLiteral("3"))->TaskName(), QStringLiteral("Ad Break & Promo"));
    // The first list teaches the template every attribute.
    QStringList names, values;
    TemplateLoad(names, values);
    EXPECT_EQ(names.size(), evs[0]->Count());
    EXPECT_FALSE(Sched_List(nullptr, false));

    bool on = false;
    ASSERT_TRUE(Sched_State(on, false));
    EXPECT_TRUE(on);
    ASSERT_TRUE(Sched_SetState(false, false));
    ASSERT_TRUE(Sched_State(on, false));
    EXPECT_FALSE(on);

    // Answers as other playout versions give them.
    FSim.Control(QStringLiteral("answer=ON"));
    EXPECT_TRUE(Sched_SetState(true, false));
    FSim.Control(QStringLiteral("answer=off"));
    EXPECT_FALSE(Sched_SetState(true, false));
    EXPECT_TRUE(Log().contains(QStringLiteral("Sched_SetState: Unexpected answer | off")));
    FSim.Control(QStringLiteral("answer=%20Off%20"));
    on = true;
    EXPECT_TRUE(Sched_State(on, false));
    EXPECT_FALSE(on);
    FSim.Control(QStringLiteral("fail=1"));
    on = true;
    EXPECT_FALSE(Sched_State(on, false));
    EXPECT_FALSE(on);
}

TEST_F(SchedControl, ChangesAreBackedUpFirst) {
    TFakeClock clock; // one second for all changes: the backups must not replace each other
    TSchedEvents before;
    ASSERT_TRUE(Sched_List(&before, false));
    FSim.Control(QStringLiteral("clear"));

    TSchedEvent ev;
    SetDefaultEventAttrs(&ev);
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("Zebra \"top\" & <hour>"));
    ev.Put(QStringLiteral("FileName"), QStringLiteral("E:\\Jingles\\top.mp3\r\ncmd stop"));
    ev.Put(QStringLiteral("Time"), QStringLiteral("2025-03-01 10:00:00"));
    ASSERT_TRUE(Sched_Add(&ev, false));

    TSchedEvents after;
    ASSERT_TRUE(Sched_List(&after, false));
    ASSERT_EQ(after.Count(), before.Count() + 1);
    TSchedEvent *added = after[after.Count() - 1];
    EXPECT_EQ(added->TaskName(), ev.TaskName());
    EXPECT_EQ(added->Get(QStringLiteral("FileName")), ev.Get(QStringLiteral("FileName")));
    const QString newId = added->Id();
    ASSERT_FALSE(newId.isEmpty());

    added->Put(QStringLiteral("TaskName"), QStringLiteral("Renamed"));
    ASSERT_TRUE(Sched_Update(added, false));
    ASSERT_TRUE(Sched_Run(newId, true, false));
    ASSERT_TRUE(Sched_Delete(newId, false));
    EXPECT_FALSE(Sched_Delete(QStringLiteral("9999"), false));
    EXPECT_TRUE(Log().contains(QStringLiteral("Sched_Delete: Unexpected answer | Error: event not found")));

    // Every change went out after a list request, and each left its own backup.
    const QStringList rec = FSim.Requests();
    QStringList changes;
    for (int i = 0; i < rec.size(); ++i) {
        const QString &r = rec.at(i);
        if (r.contains(QLatin1String("type=add")) || r.contains(QLatin1String("type=update")) ||
            r.contains(QLatin1String("type=delete"))) {
            changes << r;
            ASSERT_GT(i, 0);
            EXPECT_TRUE(IsList(rec.at(i - 1))) << r.toStdString();
        }
        if (r.contains(QLatin1String("type=run"))) {
            EXPECT_TRUE(r.endsWith(QLatin1String("&skipnext=1"))) << r.toStdString();
        }
    }
    EXPECT_EQ(changes.size(), 4);
    EXPECT_FALSE(changes.at(0).contains(QLatin1String("&id=")));          // add of an event without Id
    EXPECT_TRUE(changes.at(1).contains(QStringLiteral("&id=") + newId)); // update names it
    const QStringList backups = Backups();
    ASSERT_EQ(backups.size(), 4);
    EXPECT_EQ(backups.at(0), QStringLiteral("SchedBackup_Studio_1_Main_") +
                                 clock.Now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xml"));
    // The second backup holds the list with the added event, the first without.
    const QString first = FDir.ReadText(QStringLiteral("Backups/") + backups.at(0));
    const QString second = FDir.ReadText(QStringLiteral("Backups/") + backups.at(1));
    EXPECT_FALSE(first.contains(QStringLiteral("Zebra")));
    EXPECT_TRUE(second.contains(QStringLiteral("Zebra &quot;top&quot;")));
}

TEST_F(SchedControl, PreconditionsAndFailures) {
    FSim.Control(QStringLiteral("clear"));
    EXPECT_FALSE(Sched_Run(QString(), false, false));
    EXPECT_FALSE(Sched_Delete(QString(), false));
    EXPECT_FALSE(Sched_Add(nullptr, false));
    EXPECT_TRUE(FSim.Requests().isEmpty());

    // An event that carries an Id sends it on add too; a refusal is a failure.
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("a b"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("x"));
    FSim.Control(QStringLiteral("answer=") + QStringLiteral("<items/>") + QStringLiteral("&answer=Error"));
    EXPECT_FALSE(Sched_Add(&ev, false));
    EXPECT_TRUE(Log().contains(QStringLiteral("Sched_add: Unexpected answer | Error / XML-Length: ") +
                               QString::number(ev.ToXML().size())));
    const QStringList rec = FSim.Requests();
    ASSERT_EQ(rec.size(), 2);
    EXPECT_TRUE(rec.at(1).contains(QLatin1String("&id=a%20b&event=")));

    // The backup's list refused: no file, and the change is not sent (it
    // could not be undone from a backup); the same for a delete.
    FSim.Control(QStringLiteral("clear&fail=1"));
    EXPECT_FALSE(Sched_Backup(false));
    FSim.Control(QStringLiteral("clear&fail=1"));
    ev.Put(QStringLiteral("Id"), QStringLiteral("1"));
    EXPECT_EQ(Sched_Write(&ev, true, false), TSchedOutcome::NoBackup);
    FSim.Control(QStringLiteral("fail=1"));
    EXPECT_EQ(Sched_Remove(QStringLiteral("1"), false), TSchedOutcome::NoBackup);
    EXPECT_EQ(FSim.Requests().size(), 2); // the two lists, nothing else
    EXPECT_EQ(Backups().size(), 1); // the one of the add above
}

TEST_F(SchedControl, ListSucceedsOnlyOnAListAnswer) {
    struct TCase {
        const char *Name;
        QString Answer;
        bool Ok;
        int Count;
    };
    const QList<TCase> cases = {
        {"an empty list element is an empty scheduler", QStringLiteral("<items/>"), true, 0},
        {"an empty list element with its end tag", QStringLiteral("<?xml version=\"1.0\"?><items>\r\n</items>"), true, 0},
        {"a list", QStringLiteral("<items><item Id=\"5\" TaskName=\"A\"/></items>"), true, 1},
        {"an error text with status 200", QStringLiteral("Error: access denied"), false, 1},
        {"some other text", QStringLiteral("OK"), false, 1},
    };
    for (const TCase &c : cases) {
        TSchedEvents evs;
        evs.Add(new TSchedEvent)->Put(QStringLiteral("Id"), QStringLiteral("kept"));
        FSim.NextAnswer(c.Answer);
        EXPECT_EQ(Sched_List(&evs, false), c.Ok) << c.Name;
        EXPECT_EQ(evs.Count(), c.Count) << c.Name;
        if (!c.Ok) {
            EXPECT_EQ(evs[0]->Id(), QStringLiteral("kept")) << c.Name;
            EXPECT_TRUE(Log().contains(QStringLiteral("Sched_List: ") ) && Log().contains(c.Answer)) << c.Name;
        }
    }
    // Nor is such a text kept as a backup of the list.
    FSim.NextAnswer(QStringLiteral("Error: access denied"));
    EXPECT_FALSE(Sched_Backup(false));
    EXPECT_TRUE(Backups().isEmpty());
}

// A time-out after the head is no answer, as no status at all is: a write
// stops there and never goes on as if the peer had refused.
TEST_F(SchedControl, AnAnswerCutOffAfterItsHeadIsNoAnswer) {
    TCurlTransport quick(2000, 1500);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    TSchedEvent ev;
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("Cut"));
    struct TCase {
        const char *Name;
        QString Cut; // the request type whose answer stops after its head
        int Sent;    // requests that went out
    };
    for (const TCase &c : {TCase{"the backup's listing", QStringLiteral("list"), 1},
                           TCase{"the add itself", QStringLiteral("add"), 2}}) {
        FSim.Control(QStringLiteral("clear&headonly=") + c.Cut);
        EXPECT_EQ(Sched_Write(&ev, false, false), TSchedOutcome::NoAnswer) << c.Name;
        EXPECT_EQ(FSim.Requests().size(), c.Sent) << c.Name << ": " << FSim.Requests().join(u' ').toStdString();
        // A single delete stops at a silent backup listing too.
        FSim.Control(QStringLiteral("clear&headonly=list"));
        EXPECT_FALSE(Sched_Delete(QStringLiteral("1"), false)) << c.Name;
        EXPECT_EQ(FSim.Requests().size(), 1) << c.Name;
    }
}
