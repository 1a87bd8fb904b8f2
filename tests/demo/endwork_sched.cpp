/*
 * Renames an event in the scheduler, lets the end come while the write is unanswered, and checks
 * that the edit is either written or kept as a copy. Begin works out the expected edit in FHeld
 * and the event's id in FId before it slows or stalls the playout system. It then presses OK and
 * runs Then inside the open editor. Check lets the system answer again and compares both its list
 * and the copies with FHeld.
 */
#include "endwork_sched.h"
#include "endwork_support.h"

#include "backend/radiobossbackend.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedstation.h"
#include "core/texts/texts.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/schededitstate.h"
#include "scheduler/ui/schedform.h"
#include "scheduler/ui/schedlistview.h"
#include "support/demostation.h"
#include "widgets/programend.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {
const QString Renamed = QStringLiteral("News am Abend");

// Finds the event by id because its name may or may not have changed; null when no event has that
// id.
const TSchedEvent *WithId(const TSchedEvents &Evs, const QString &Id) {
    for (int i = 0; i < Evs.Count(); ++i)
        if (Evs[i]->Id() == Id)
            return Evs[i];
    return nullptr;
}
} // namespace

// Two numbers are taken even when the work is off, which keeps later draws in place.
void TEndSchedWork::Draw(std::mt19937 &Rng) {
    FOn = Rng() % 2 == 0;
    FAnswers = Rng() % 2 == 0;
}

// A fixed round without any draw: Late true gives slow answers, false gives none until Check
// releases them.
TEndSchedWork TEndSchedWork::Answered(bool Late) {
    TEndSchedWork w;
    w.FOn = true;
    w.FAnswers = Late;
    return w;
}

std::string TEndSchedWork::Describe() const {
    std::ostringstream s;
    s << "event edit " << FOn << " answered late " << FAnswers;
    return s.str();
}

void TEndSchedWork::Begin(TDemoStation &Demo, const std::function<void()> &Then) {
    if (!FOn) {
        Then();
        return;
    }
    bool begun = false;
    EndWorkInScheduler(Demo, [&](TSchedForm *form) {
        const QList<QTreeWidgetItem *> row = form->List()->findItems(QStringLiteral("News"), Qt::MatchExactly);
        // With no row or several rows named News it would be unclear which event is edited.
        ASSERT_EQ(row.size(), 1);
        form->List()->setFocus();
        form->List()->setCurrentItem(row.first());
        // Registered before the click on BtnEdit below, which opens the editor and returns only
        // after it has closed.
        Demo.OnNextModal([&, form](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
            ASSERT_TRUE(name && ok) << "not the event editor: " << Ed->objectName().toStdString();
            {
                // The list is asked for while the playout system still answers; after the Control
                // call below it would hang or lag.
                const TSchedEvents now = EndWorkListed();
                for (int i = 0; i < now.Count(); ++i)
                    if (now[i]->TaskName() == QLatin1String("News")) {
                        // The event as the editor holds it once renamed:
                        // its fields' values as the editor takes them.
                        TSchedEditState st;
                        st.Load(*now[i]);
                        st.Name = Renamed;
                        TSchedEvent held;
                        held.Assign(now[i]);
                        st.Store(held, false, [](const QString &) { return false; });
                        FHeld = std::make_shared<TSchedEditState>(EndWorkEditOf(held));
                        FId = held.Id();
                    }
                // An empty id means that the loop found no News, and FHeld would be null.
                ASSERT_FALSE(FId.isEmpty()) << "the simulator has no News";
            }
            name->setFocus();
            name->selectAll();
            // The old name is selected, so typing replaces it.
            QTest::keyClicks(name, Renamed);
            // From now on the playout system holds its answers.
            Demo.Sim().Control(FAnswers ? QStringLiteral("delay=600") : QStringLiteral("stall=100000"));
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Space);
            // FBegun is set only after a write is seen on its way. Check can therefore rely on
            // FHeld and FId being filled.
            ASSERT_TRUE(Demo.WaitFor([&] { return form->State().Writing(); }, 5000)) << "no write on its way";
            begun = FBegun = true;
            const qsizetype mark = Demo.Queued().size();
            Then();
            // The program stays (a Cancel, or a save it could not finish):
            // the playout system answers, the edit is dropped and the
            // scheduler closes, as the presenter would do it.
            EndWorkCloseWhenTheProgramStays(Demo, mark, [form = QPointer<TSchedForm>(form)] {
                return !form || !form->State().Busy();
            });
        });
        form->Button("BtnEdit")->click();
    });
    ASSERT_TRUE(begun) << "the event editor's write did not start";
}

void TEndSchedWork::Check(TDemoStation &Demo, bool KeepsUnsaved) {
    if (!FOn || !FBegun)
        return;
    // Whatever the playout system held is answered now (possibly done late).
    Demo.Sim().Control(QStringLiteral("unstall&delay=0"));
    const TSchedEvents now = EndWorkListed();
    // None is fine too, since the write may not have been done; two would mean that it added an
    // event instead of changing one.
    EXPECT_LE(EndWorkNamed(now, Renamed), 1) << "the edited event doubled";
    const TSchedEvent *ev = WithId(now, FId);
    ASSERT_TRUE(ev) << "the edited event is gone from the playout system";
    EXPECT_TRUE(ev->TaskName() == QLatin1String("News") || ev->TaskName() == Renamed) << ev->TaskName().toStdString();
    // Compares the whole edit and not just the name, so an event with the new name but other
    // fields damaged does not count as written.
    const bool written = EndWorkEditOf(*ev) == *FHeld;
    int copies = 0;
    const QDir dir(KeptCopiesDir());
    for (const QString &n : dir.entryList({QStringLiteral("*SchedEvent.xml")}, QDir::Files)) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << n.toStdString();
        const std::optional<TSchedKeptEdit> kept = ReadSchedKeptCopy(f.readAll());
        // A copy that cannot be read fails the round at once, even if the edit was also written.
        ASSERT_TRUE(kept) << n.toStdString();
        ++copies;
        // A copy is always the whole edit, of that event.
        EXPECT_EQ(kept->Event.Id(), FId);
        EXPECT_TRUE(EndWorkEditOf(kept->Event) == *FHeld) << kept->Event.ToXML().toStdString();
    }
    // Written and kept together is accepted; only neither is a loss. Without KeepsUnsaved a copy
    // is not required, but any that exist were still checked above.
    if (KeepsUnsaved) {
        EXPECT_TRUE(written || copies > 0) << "the edit is neither written nor kept: " << ev->ToXML().toStdString();
    }
}
