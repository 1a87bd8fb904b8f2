/*
 * Starts the scheduler's Restore all, lets the end come while it runs, and checks that no event
 * was doubled or damaged. Begin writes a backup from the live events plus two invented ones, then
 * goes through three nested modal windows: file box, restore window and question. Each handler is
 * registered before the click or choice that opens its window, because that call does not return
 * until the window is done. FBackupXml carries the expected events over to Check, which compares
 * them with the playout system's list.
 */
#include "endwork_restore.h"

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "core/kvxshared.h"
#include "endwork_support.h"
#include "scheduler/schededitstate.h"
#include "scheduler/ui/schedform.h"
#include "scheduler/ui/schedlistview.h"
#include "scheduler/ui/schedrestoreform.h"
#include "support/demostation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sstream>

namespace {
// The name fits the SchedBackup_* filter in Check, so this file is parsed there along with those
// the program wrote.
const QString BackupName = QStringLiteral("SchedBackup_Rounds_20250101_120000.xml");

// Used for the file on disk and again in Check, so both come from the same text.
QString ListText(const QStringList &Items) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<items>\r\n") + Items.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n</items>\r\n");
}

// True also for a list without events, since a count of 0 passes. Evs is not filled when the text
// is no list at all.
bool Parse(const QString &Text, TSchedEvents &Evs) { return IsSchedListAnswer(Text) && ParseSchedList(Text, &Evs) >= 0; }
} // namespace

// Takes three numbers even when the work is off. FAnswersBefore lies between 0 and 3.
void TEndRestoreWork::Draw(std::mt19937 &Rng) {
    FOn = Rng() % 2 == 0;
    FSilent = Rng() % 2 == 0;
    FAnswersBefore = int(Rng() % 4);
}

std::string TEndRestoreWork::Describe() const {
    std::ostringstream s;
    s << "restore all " << FOn << " silent " << FSilent << " after " << FAnswersBefore;
    return s.str();
}

void TEndRestoreWork::Begin(TDemoStation &Demo, const std::function<void()> &Then) {
    if (!FOn) {
        Then();
        return;
    }
    bool begun = false;
    EndWorkInScheduler(Demo, [&](TSchedForm *form) {
        // The backup: the live events, and two the station has lost since.
        {
            const TSchedEvents live = EndWorkListed();
            ASSERT_GT(live.Count(), 0);
            FBackupXml.clear();
            for (int i = 0; i < live.Count(); ++i)
                FBackupXml << live[i]->ToXML();
            for (const char *lost : {"Sport", "Wetter"}) {
                TSchedEvent ev;
                ev.Assign(live[0]);
                // The list grows with each pass, so the two get different ids and times. With 5
                // live events Sport has id 905 at 18:05 and Wetter 906 at 18:06. The minute stays
                // valid only below 60 events.
                ev.Put(QStringLiteral("Id"), QString::number(900 + FBackupXml.size()));
                ev.Put(QStringLiteral("TaskName"), QLatin1String(lost));
                ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 18:%1:00").arg(FBackupXml.size(), 2, 10, QLatin1Char('0')));
                FBackupXml << ev.ToXML();
            }
            ASSERT_TRUE(QDir().mkpath(BackupDir()));
            // The file closes at the end of this block, so its contents are written out before the
            // restore window reads them.
            QFile f(BackupDir() + QLatin1Char('/') + BackupName);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("\xEF\xBB\xBF" + ListText(FBackupXml).toUtf8());
        }
        Demo.OnNextModal([&, form](QWidget *Chooser) {
            auto *box = qobject_cast<QFileDialog *>(Chooser);
            ASSERT_TRUE(box) << "no file box";
            Demo.OnNextModal([&, form](QWidget *R) {
                auto *dlg = qobject_cast<TSchedRestoreForm *>(R);
                ASSERT_TRUE(dlg) << "not the restore: " << R->metaObject()->className();
                // The question comes only after the window has the live list and is idle.
                ASSERT_TRUE(Demo.WaitFor([&] { return dlg->State().LiveAnswered() && !dlg->State().Busy(); }));
                Demo.OnNextModal([&](QWidget *Q) {
                    auto *ask = qobject_cast<QMessageBox *>(Q);
                    ASSERT_TRUE(ask && ask->button(QMessageBox::Yes)) << TDemoStation::BoxText(Q).toStdString();
                    // From now on the playout system answers slowly; silent
                    // only once the run has begun: the restore reads the list
                    // again after this question, and a list it cannot read
                    // starts nothing (said), which is no round's end.
                    Demo.Sim().Control(QStringLiteral("delay=400"));
                    ask->button(QMessageBox::Yes)->click();
                });
                dlg->BtnAll()->click();
                // The click above returns with the question already answered Yes. The stall may be
                // set only after the run is seen, for the reason given at the question.
                ASSERT_TRUE(Demo.WaitFor([&] { return dlg->State().Running(); }, 10000)) << "the restore did not start";
                // A drawn 2, for example, lets two more answers through before the silence.
                if (FSilent)
                    Demo.Sim().Control(QStringLiteral("stallafter=%1").arg(FAnswersBefore));
                // The local flag is for the check at the end of Begin, the member tells Check that
                // there is something to judge.
                begun = FBegun = true;
                const qsizetype mark = Demo.Queued().size();
                Then();
                // Either window may be deleted while the program ends. The guarded pointers turn
                // null then, and a window that is gone counts as not busy.
                EndWorkCloseWhenTheProgramStays(Demo, mark, [dlg = QPointer<TSchedRestoreForm>(dlg), form = QPointer<TSchedForm>(form)] {
                    return (!dlg || !dlg->State().Busy()) && (!form || !form->State().Busy());
                });
            });
            TDemoStation::ChooseFile(box, BackupDir() + QLatin1Char('/') + BackupName);
        });
        // This click sets off the whole chain, so it stands after the handlers.
        form->Button("BtnRestore")->click();
    });
    // An ASSERT inside a handler leaves just that handler; this one reports a chain that broke off
    // on the way.
    ASSERT_TRUE(begun) << "Restore all did not start";
}

void TEndRestoreWork::Check(TDemoStation &Demo) {
    if (!FOn || !FBegun)
        return;
    // Whatever the playout system held is answered now.
    Demo.Sim().Control(QStringLiteral("unstall&delay=0"));
    const TSchedEvents now = EndWorkListed();
    TSchedEvents backup;
    ASSERT_TRUE(Parse(ListText(FBackupXml), backup));
    for (int i = 0; i < backup.Count(); ++i) {
        const TSchedEvent &b = *backup[i];
        // Zero is allowed, as the end may come before an event was restored. The count goes by
        // name, so the live events need names that differ from each other.
        EXPECT_LE(EndWorkNamed(now, b.TaskName()), 1) << "restored twice: " << b.TaskName().toStdString();
        for (int j = 0; j < now.Count(); ++j)
            if (now[j]->TaskName() == b.TaskName()) {
                // An event that did arrive must equal the backup's in the fields the editor holds,
                // so a partly written one fails.
                EXPECT_TRUE(EndWorkEditOf(*now[j]) == EndWorkEditOf(b)) << now[j]->ToXML().toStdString();
            }
    }
    // The backups written before each write are whole.
    const QDir dir(BackupDir());
    for (const QString &n : dir.entryList({QStringLiteral("SchedBackup_*")}, QDir::Files)) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TSchedEvents evs;
        EXPECT_TRUE(Parse(QString::fromUtf8(f.readAll()), evs)) << "a backup left half: " << n.toStdString();
    }
}
