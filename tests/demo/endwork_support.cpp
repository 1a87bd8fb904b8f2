/*
 * The test code drives the scheduler through the station's modal hook: a callback is registered
 * first, then F9 opens the window, and the callback works inside it. The playout system's state is
 * read by a separate listing, which the counting by name and the conversion to editor values take
 * as input. The way out is a polling timer that passes through fixed stages: the stay message
 * said, answers released, idle, then windows closed.
 */
#include "endwork_support.h"

#include "backend/radiobossbackend.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedstation.h"
#include "core/texts/texts.h"
#include "scheduler/schededitstate.h"
#include "scheduler/ui/schedform.h"
#include "scheduler/ui/schedlistview.h"
#include "support/demostation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TSchedEvents EndWorkListed() {
    TDemoStation::TTestCode test;
    TSchedEvents evs;
    // EXPECT rather than ASSERT, since a fatal assertion cannot leave a function that returns a
    // value; a failed listing marks the test and the list is still returned.
    EXPECT_TRUE(GetBackend()->Scheduler()->List(&evs, TSchedStation::Now(tgMain)));
    return evs;
}

int EndWorkNamed(const TSchedEvents &Evs, const QString &Task) {
    // Each exact match adds 1, so News, Jingle, News counts 2 for "News", which is how a doubled
    // event shows.
    int n = 0;
    for (int i = 0; i < Evs.Count(); ++i)
        n += Evs[i]->TaskName() == Task;
    return n;
}

TSchedEditState EndWorkEditOf(const TSchedEvent &Ev) {
    TSchedEditState st;
    st.Load(Ev);
    return st;
}

void EndWorkInScheduler(TDemoStation &Demo, const std::function<void(TSchedForm *)> &In) {
    // Set before F9 is sent, because the window is modal and the key call may not return until it
    // closes.
    Demo.OnNextModal([&](QWidget *W) {
        auto *form = qobject_cast<TSchedForm *>(W);
        ASSERT_TRUE(form) << "not the scheduler: " << W->metaObject()->className();
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).contains(QStringLiteral("News")); }))
            << TDemoStation::Rows(form->List()).join('|').toStdString();
        In(form);
    });
    Demo.Form().activateWindow();
    Demo.Key(&Demo.Form(), Qt::Key_F9);
}

void EndWorkCloseWhenTheProgramStays(TDemoStation &Demo, qsizetype Mark, std::function<bool()> Idle) {
    // Goes with the main window: never past the round.
    auto *t = new QTimer(&Demo.Form());
    t->setInterval(20);
    const QString stays = Tr(QStringLiteral("App-Close-Stay-Msg"));
    // Shared because the lambda cannot change what it captured by value, and the flag must last
    // from tick to tick.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(t, &QTimer::timeout, t, [t, &Demo, Mark, stays, Idle, answered] {
        if (!Demo.Started() || !Demo.Form().isVisible()) {
            t->deleteLater();
            return;
        }
        // Only lines after Mark count, so a stay message from earlier in the round does not start
        // the closing.
        if (!Demo.Queued().mid(Mark).join('|').contains(stays))
            return;
        // Also when the end has hidden the windows already: their write
        // still waits for its answer (and may report it).
        if (!std::exchange(*answered, true))
            Demo.Sim().Control(QStringLiteral("unstall&delay=0"));
        if (!Idle())
            return;
        QWidget *m = QApplication::activeModalWidget();
        if (!m || m == &Demo.Form()) {
            t->deleteLater();
            return;
        }
        // At most one window is handled in a tick; a window beneath it gets its turn on a later
        // one.
        TDemoStation::TTestCode test;
        if (auto *box = qobject_cast<QMessageBox *>(m)) {
            if (QAbstractButton *b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)
                                                                   : box->button(QMessageBox::Ok))
                b->click();
            else
                box->close();
        } else {
            m->close();
        }
    });
    t->start();
}
