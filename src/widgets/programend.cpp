#include "programend.h"

#include "core/log.h"
#include "windowpolicy.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
const QString Unit = QStringLiteral("ProgramEnd");
// Between two steps of an end: the windows' events and the jobs' answers
// come in meanwhile.
constexpr int StepMs = 40;

class TProgramEnd : public QObject {
public:
    QPointer<QWidget> Main;
    TProgramEndHooks Hooks;
    bool Requested = false; // before a main window stood
    bool Active = false;
    bool AtMain = false;   // the main window's close is the end's own
    bool MainDone = false; // the main window's close was taken
    QDeadlineTimer Deadline;
    QList<QPointer<QWidget>> Asked;
    struct TJob {
        QPointer<QWidget> Window;
        std::function<bool()> Running;
        bool Reclosed = false;
        bool GivenUp = false; // past the bound: hidden, not waited for
    };
    QList<TJob> Jobs;
    QTimer Timer;

    TProgramEnd() {
        Timer.setSingleShot(true);
        Timer.setInterval(StepMs);
        connect(&Timer, &QTimer::timeout, this, [this] {
            if (Step())
                CloseMain();
        });
    }

    void Reset() {
        Timer.stop();
        Requested = Active = AtMain = MainDone = false;
        Asked.clear();
        Jobs.clear();
    }

    void Start() {
        if (Active)
            return;
        Reset();
        Active = true;
        Deadline = QDeadlineTimer(ProgramEndJobWaitMs);
    }

    bool WasAsked(QWidget *W) const {
        for (const QPointer<QWidget> &a : Asked)
            if (a == W)
                return true;
        return false;
    }
    TJob *JobOf(QWidget *W) {
        for (TJob &j : Jobs)
            if (j.Window == W)
                return &j;
        return nullptr;
    }

    // The window to deal with next: a box or dialog on top first (a modal
    // one runs a loop of its own, the windows under it cannot close before
    // it), then any other window of the program not asked yet, then one
    // that waits for its job.
    QWidget *Next() {
        QWidget *modal = QApplication::activeModalWidget();
        const TJob *mj = modal ? JobOf(modal) : nullptr;
        if (modal && modal != Main && modal->isVisible() && !(mj && mj->GivenUp))
            return modal;
        QWidget *waiting = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w == Main || !w->isVisible() || !IsProgramWindow(w))
                continue;
            if (const TJob *j = JobOf(w); j && j->GivenUp)
                continue;
            if (!WasAsked(w))
                return w;
            if (!waiting)
                waiting = w;
        }
        return waiting;
    }

    void Schedule() {
        if (Active && !MainDone)
            Timer.start();
    }

    // One step; the next is scheduled when it has returned, so that a
    // question asked inside a window's close never meets another step.
    // True when the main window's questions are due now.
    bool Step() {
        if (!Active || MainDone)
            return false;
        if (!Main) {
            Active = false;
            return false;
        }
        // Pop-up menus and lists go without a word.
        for (int guard = 0; guard < 8; ++guard) {
            QWidget *popup = QApplication::activePopupWidget();
            if (!popup)
                break;
            popup->close();
        }
        QWidget *w = Next();
        if (!w)
            return true;
        const QPointer<QWidget> guard = w;
        if (!WasAsked(w)) {
            Asked << guard;
            w->close();
            if (guard && guard->isVisible() && !JobOf(guard)) {
                WriteLog(true, Unit, QStringLiteral("Step"),
                         QStringLiteral("a window stays open: ") + guard->windowTitle());
                Refuse();
                return false;
            }
            Schedule();
            return false;
        }
        if (TJob *j = JobOf(w)) {
            if (!j->Running || !j->Running()) {
                if (j->Reclosed) {
                    Refuse();
                    return false;
                }
                j->Reclosed = true;
                w->close();
            } else if (Deadline.hasExpired()) {
                // Past the bound: the job goes on alone; nothing of the
                // window waits for it any more.
                WriteLog(false, Unit, QStringLiteral("Step"),
                         QStringLiteral("a job did not end in time, its window is hidden: ") + w->windowTitle());
                j->Running = nullptr;
                j->GivenUp = true;
                if (auto *dlg = qobject_cast<QDialog *>(w))
                    dlg->done(QDialog::Rejected);
                if (w->isVisible())
                    w->hide();
            }
            Schedule();
            return false;
        }
        // Asked, no job to wait for, and still open: it refused after all.
        Refuse();
        return false;
    }

    void CloseMain() {
        AtMain = true;
        const QPointer<QWidget> m = Main;
        m->close();
        AtMain = false;
        // ProgramEndMainAnswered has said how it went; a close that Qt did
        // not deliver leaves the window standing.
        if (Active && !MainDone && m && m->isVisible())
            Refuse();
    }

    void Refuse() {
        Timer.stop();
        Active = false;
        Asked.clear();
        Jobs.clear();
        if (Hooks.Refused)
            Hooks.Refused();
    }
};

TProgramEnd *gEnd = nullptr; // main thread only

TProgramEnd &End() {
    if (!gEnd)
        gEnd = new TProgramEnd;
    return *gEnd;
}
} // namespace

void InstallProgramEnd(QWidget *Main, TProgramEndHooks Hooks) {
    TProgramEnd &e = End();
    const bool requested = e.Requested;
    e.Reset();
    e.Requested = requested;
    e.Main = Main;
    e.Hooks = std::move(Hooks);
    // Its steps stop with the application.
    if (e.parent() == nullptr && qApp)
        e.setParent(qApp);
}

void UninstallProgramEnd(QWidget *Main) {
    if (!gEnd || gEnd->Main != Main)
        return;
    gEnd->Reset();
    gEnd->Main = nullptr;
    gEnd->Hooks = {};
}

void RequestProgramEnd() {
    TProgramEnd &e = End();
    if (!e.Main) {
        e.Requested = true;
        return;
    }
    if (e.Active)
        return;
    e.Start();
    WriteLog(true, Unit, QStringLiteral("RequestProgramEnd"), QStringLiteral("the program ends"));
    if (e.Step())
        e.CloseMain();
}

bool ProgramEnding() { return gEnd && (gEnd->Active || gEnd->MainDone); }

bool ProgramEndOnMainClose() {
    TProgramEnd &e = End();
    if (!e.Main)
        return true; // no end installed: the window closes as Qt has it
    if (e.AtMain)
        return true;
    if (e.MainDone)
        return true;
    if (e.Active)
        return false; // the end closes the main window when it gets there
    // The close button, Alt+F4 or the menu: the end starts here, and when
    // no other window stands, this very close is its main window's close.
    e.Start();
    WriteLog(true, Unit, QStringLiteral("ProgramEndOnMainClose"), QStringLiteral("the program ends"));
    if (e.Step())
        return true;
    return false;
}

void ProgramEndMainAnswered(bool Closed) {
    if (!gEnd || !gEnd->Active)
        return;
    if (Closed) {
        gEnd->MainDone = true;
        gEnd->Timer.stop();
        return;
    }
    gEnd->Refuse();
}

void CloseWhenJobEnds(QWidget *Window, std::function<bool()> Running) {
    if (!gEnd || !gEnd->Active || !Window)
        return;
    if (TProgramEnd::TJob *j = gEnd->JobOf(Window)) {
        j->Running = std::move(Running);
        return;
    }
    gEnd->Jobs.append({Window, std::move(Running), false});
}

int ProgramEndWaitLeft() {
    if (!gEnd || !(gEnd->Active || gEnd->MainDone))
        return ProgramEndJobWaitMs;
    return int(qMax<qint64>(0, gEnd->Deadline.remainingTime()));
}
