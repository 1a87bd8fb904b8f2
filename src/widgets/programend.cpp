#include "programend.h"

#include "core/copies/keptcopyfolder.h"
#include "core/log.h"
#include "core/netpool.h"
#include "windowpolicy.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>

namespace {
const QString Unit = QStringLiteral("ProgramEnd");
// Between two steps of an end: the windows' events and the jobs' answers
// come in meanwhile.
constexpr int StepMs = 40;

// Unsaved work and jobs the end knows of (main thread only).
struct TWorkEntry {
    std::function<QString()> FileName;
    std::function<QByteArray()> Content;
    QString Target;
    std::function<void()> Kept;
};
int gNextId = 0;
std::map<int, TWorkEntry> &Works() {
    static std::map<int, TWorkEntry> w;
    return w;
}
QStringList gKept;
QString gGiveUpWhy; // why the close gave a save up, for its report

class TProgramEnd : public QObject {
public:
    QPointer<QWidget> Main;
    TProgramEndHooks Hooks;
    bool Requested = false; // before a main window stood
    bool Active = false;
    bool AtMain = false;   // the main window's close is the end's own
    bool MainDone = false; // the main window's close was taken
    bool Unattended = false; // nobody to ask: nothing refused
    bool InMainClose = false; // the main window's questions run now
    bool CopiesKept = false;
    bool JobsGivenUp = false;
    bool QuestionsDone = false; // the main window asked its last question
    bool Escaped = false;       // the presenter gave the waits up
    int InStep = 0;
    int InWindowClose = 0; // a window the end closes may ask its own question now
    int InMainWait = 0;    // the main window's close waits among its questions
    QDeadlineTimer Deadline;
    QList<QPointer<QWidget>> Asked;
    QList<QPointer<QWidget>> Questions; // shown as the end's questions, not answered yet
    // What a refusal brings back (windows the end closed on its way).
    QList<std::pair<QPointer<QObject>, std::function<void()>>> OnRefused;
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
        Requested = Active = AtMain = MainDone = Unattended = CopiesKept = JobsGivenUp = QuestionsDone = Escaped = false;
        InStep = InWindowClose = InMainWait = 0;
        Asked.clear();
        Questions.clear();
        OnRefused.clear();
        Jobs.clear();
    }

    void Start(TEndKind Kind) {
        if (Active)
            return;
        Reset();
        gGiveUpWhy.clear();
        // The end sees the input before any other filter (a window's key
        // filter installed after it would take a key first).
        if (qApp && parent() == qApp) {
            qApp->removeEventFilter(this);
            qApp->installEventFilter(this);
        }
        Active = true;
        Unattended = Kind == TEndKind::Unattended;
        TEndJobs::ClearRecord();
        Deadline = QDeadlineTimer(ProgramEndJobWaitMs);
        if (Unattended)
            StartEndBudget(ProgramEndBudgetMs);
    }

    // Every editor's unsaved work as a copy, before any window or question
    // goes (a rejected editor would drop what it holds).
    void KeepCopies() {
        if (CopiesKept)
            return;
        CopiesKept = true;
        // A copy's Content may end its holder's registration: a list first.
        QList<TWorkEntry> works;
        for (const auto &[id, w] : Works())
            works << w;
        for (const TWorkEntry &w : works) {
            const QByteArray data = w.Content ? w.Content() : QByteArray();
            if (!data.isEmpty() && !KeepCopyAtEnd(w.FileName(), data, w.Target).isEmpty() && w.Kept)
                w.Kept();
        }
    }

    // Boxes and dialogs open now, the one on top first: each is asked to
    // close once (a window with a long job asks it to stop and says so
    // through CloseWhenJobEnds), and one that stays is rejected, its answer
    // not taken (its caller sees a Cancel). True while one on top waits for
    // its job within the bound.
    bool RejectModals() {
        for (int guard = 0; guard < 16; ++guard) {
            const QPointer<QWidget> modal = QApplication::activeModalWidget();
            if (!modal || modal == Main || !modal->isVisible())
                return false;
            if (!WasAsked(modal)) {
                Asked << modal;
                modal->close();
                if (!modal || !modal->isVisible())
                    continue;
            }
            if (TJob *j = JobOf(modal); j && j->Running && j->Running() && !Deadline.hasExpired())
                return true;
            WriteLog(false, Unit, QStringLiteral("Step"), QStringLiteral("closed unanswered: ") + modal->windowTitle());
            if (TJob *j = JobOf(modal))
                j->GivenUp = true;
            if (auto *dlg = qobject_cast<QDialog *>(modal.data()))
                dlg->done(QDialog::Rejected);
            if (modal && modal->isVisible())
                modal->hide();
        }
        return false;
    }

    // The jobs the end knows of, past the bound: given up and logged.
    void GiveUpJobs() {
        JobsGivenUp = true;
        TEndJobs::GiveUpAll();
    }

    // One step with nobody to ask; true when the main window's close is due.
    bool StepUnattended() {
        KeepCopies();
        // Inside a loop that a window's close started, or under a window
        // that waits for its job: those first.
        if (RejectModals() || InStep > 1) {
            Schedule();
            return false;
        }
        bool waiting = false;
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != Main && w->isVisible() && IsProgramWindow(w))
                open << w;
        for (const QPointer<QWidget> &w : open) {
            if (!w || !w->isVisible())
                continue;
            if (!WasAsked(w)) {
                Asked << w;
                // The next step comes also while the close runs a loop of its own.
                Schedule();
                w->close();
                if (!w || !w->isVisible())
                    continue;
            }
            TJob *j = JobOf(w);
            if (j && j->Running && j->Running() && !Deadline.hasExpired()) {
                waiting = true;
                continue;
            }
            if (j && !j->Reclosed && !(j->Running && j->Running())) {
                // Its job has ended: the window closes as it would have.
                j->Reclosed = true;
                Schedule();
                w->close();
                if (!w || !w->isVisible())
                    continue;
            }
            // No window keeps an end with nobody to ask: hidden, its job
            // (if any) left to the end's bound.
            WriteLog(false, Unit, QStringLiteral("Step"), QStringLiteral("a window is hidden at the end: ") + w->windowTitle());
            if (j)
                j->GivenUp = true;
            if (auto *dlg = qobject_cast<QDialog *>(w.data()))
                dlg->done(QDialog::Rejected);
            if (w && w->isVisible())
                w->hide();
        }
        if (TEndJobs::Running() > 0) {
            if (!Deadline.hasExpired())
                waiting = true;
            else
                GiveUpJobs();
        }
        if (waiting) {
            Schedule();
            return false;
        }
        return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == Main;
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
        ++InStep;
        const bool r = StepOnce();
        --InStep;
        return r;
    }

    bool StepOnce() {
        // Pop-up menus and lists go without a word.
        for (int guard = 0; guard < 8; ++guard) {
            QWidget *popup = QApplication::activePopupWidget();
            if (!popup)
                break;
            popup->close();
        }
        if (Unattended)
            return StepUnattended();
        if (InStep > 1) {
            Schedule();
            return false;
        }
        QWidget *w = Next();
        if (!w)
            return true;
        const QPointer<QWidget> guard = w;
        if (!WasAsked(w)) {
            Asked << guard;
            CloseAsking(w);
            // An end with nobody to ask came while the window asked.
            if (Unattended) {
                Schedule();
                return false;
            }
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
                CloseAsking(w);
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

    // A window the end closes at a presenter's end: the question its close
    // asks is the end's own.
    void CloseAsking(QWidget *W) {
        ++InWindowClose;
        W->close();
        --InWindowClose;
    }

    bool Ending() const { return Active || MainDone; }

    // No window opens now but a question of the end.
    bool Refusing() const {
        if (!Ending())
            return false;
        if (Unattended || MainDone || QuestionsDone || InMainWait > 0)
            return true;
        // A question of the end waits for the presenter: what an answer
        // would open meanwhile would come over it.
        if (QuestionOpen())
            return true;
        return !InMainClose && InWindowClose == 0;
    }
    bool QuestionOpen() const {
        for (const QPointer<QWidget> &q : Questions)
            if (q && q->isVisible())
                return true;
        return false;
    }

    // A window shown while the end refuses them is closed unanswered, from
    // within its own loop when it runs one.
    void RefuseWindow(QWidget *W) {
        WriteLog(false, Unit, QStringLiteral("RefuseWindow"),
                 QStringLiteral("a window opened during the end is closed unanswered: ") + W->windowTitle());
        const QPointer<QWidget> w = W;
        QTimer::singleShot(0, this, [w] {
            if (!w || !w->isVisible())
                return;
            if (auto *dlg = qobject_cast<QDialog *>(w.data()))
                dlg->done(QDialog::Rejected);
            if (w && w->isVisible())
                w->hide();
        });
    }

    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        if (!Ending())
            return false;
        switch (Ev->type()) {
        case QEvent::Show: {
            auto *w = qobject_cast<QWidget *>(Obj);
            if (!w || !w->isWindow() || w == Main)
                return false;
            // A tool window (the settings) is never one of the end's questions.
            if (w->windowType() == Qt::Tool) {
                RefuseWindow(w);
                return false;
            }
            if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)
                return false;
            if (Refusing())
                RefuseWindow(w);
            else if (!Unattended)
                Questions << w;
            return false;
        }
        case QEvent::Hide:
            // A question of the end answered: its jobs' bound starts now.
            for (qsizetype i = Questions.size() - 1; i >= 0; --i)
                if (!Questions.at(i) || Questions.at(i) == Obj) {
                    if (Questions.at(i) == Obj)
                        ProgramEndQuestionAnswered();
                    Questions.removeAt(i);
                }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            // Nobody at the keyboard, or past the main window's close: what
            // comes in would only start work or open windows.
            if (Unattended || MainDone)
                return true;
            // From the presenter's last answer on, and while the close waits
            // among its questions, the same; Escape gives the waits up.
            if (QuestionsDone || InMainWait > 0) {
                if ((Ev->type() == QEvent::KeyPress || Ev->type() == QEvent::ShortcutOverride) &&
                    static_cast<QKeyEvent *>(Ev)->key() == Qt::Key_Escape && !std::exchange(Escaped, true))
                    WriteLog(true, Unit, QStringLiteral("Escape"), QStringLiteral("the end's waits are given up"));
                return true;
            }
            // While the end closes the windows and asks, input goes only to
            // the box or dialog on top (a question, a window that waits for
            // its job): none starts work in a window behind it.
            return !ToWindowOnTop(Obj);
        default:
            return false;
        }
    }

    // Obj is the box or dialog on top, or lies in it (the window system's
    // own window passes: its widget is asked next).
    bool ToWindowOnTop(QObject *Obj) const {
        if (Obj->isWindowType())
            return true;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == Main)
            return false;
        if (auto *w = qobject_cast<QWidget *>(Obj))
            return w == modal || modal->isAncestorOf(w);
        // A shortcut's action: only the window on top has the keyboard.
        return true;
    }

    void CloseMain() {
        if (InMainClose || MainDone)
            return; // the close running now ends it
        AtMain = true;
        const QPointer<QWidget> m = Main;
        m->close();
        AtMain = false;
        if (Unattended && Active && !MainDone && m && m->isVisible()) {
            // A question of the main window was closed unanswered: again,
            // now asking nothing.
            Schedule();
            return;
        }
        // ProgramEndMainAnswered has said how it went; a close that Qt did
        // not deliver leaves the window standing.
        if (Active && !MainDone && m && m->isVisible())
            Refuse();
    }

    void Refuse() {
        if (Unattended) {
            Schedule();
            return;
        }
        Timer.stop();
        StartEndBudget(-1);
        Active = false;
        Asked.clear();
        Jobs.clear();
        // What the end closed on its way comes back.
        const auto back = std::exchange(OnRefused, {});
        for (const auto &[context, then] : back)
            if (context && then)
                then();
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
    StartEndBudget(-1);
    gKept.clear();
    // Its steps stop with the application.
    if (e.parent() == nullptr && qApp) {
        e.setParent(qApp);
        // It sees every window that shows and the input while it runs.
        qApp->installEventFilter(&e);
    }
}

void UninstallProgramEnd(QWidget *Main) {
    if (!gEnd || gEnd->Main != Main)
        return;
    gEnd->Reset();
    gEnd->Main = nullptr;
    gEnd->Hooks = {};
}

void RequestProgramEnd(TEndKind Kind) {
    TProgramEnd &e = End();
    if (!e.Main) {
        e.Requested = true;
        return;
    }
    if (e.MainDone)
        return;
    if (e.Active) {
        if (Kind != TEndKind::Unattended || e.Unattended)
            return;
        // Nobody answers the questions on the way: what they wait for is
        // closed unanswered, from this step on.
        e.Unattended = true;
        StartEndBudget(ProgramEndBudgetMs);
        // The jobs running now get the bound of an end with nobody to ask,
        // from here (a question may have reset it a moment ago, or never).
        e.Deadline = QDeadlineTimer(ProgramEndJobWaitMs);
        WriteLog(true, Unit, QStringLiteral("RequestProgramEnd"), QStringLiteral("the program ends unattended"));
        e.Step();
        e.Schedule();
        return;
    }
    e.Start(Kind);
    WriteLog(true, Unit, QStringLiteral("RequestProgramEnd"),
             Kind == TEndKind::Unattended ? QStringLiteral("the program ends unattended")
                                          : QStringLiteral("the program ends"));
    if (e.Step())
        e.CloseMain();
}

bool ProgramEnding() { return gEnd && (gEnd->Active || gEnd->MainDone); }

bool ProgramEndRefusesWindows() { return gEnd && gEnd->Refusing(); }

void ProgramEndQuestionsDone() {
    if (gEnd && gEnd->Active)
        gEnd->QuestionsDone = true;
}

bool ProgramEndUnattended() { return gEnd && gEnd->Unattended && (gEnd->Active || gEnd->MainDone); }

bool ProgramEndOnMainClose() {
    TProgramEnd &e = End();
    if (!e.Main)
        return true; // no end installed: the window closes as Qt has it
    if (e.AtMain) {
        e.InMainClose = true;
        return true;
    }
    if (e.MainDone)
        return true;
    if (e.Active)
        return false; // the end closes the main window when it gets there
    // The close button, Alt+F4 or the menu: the end starts here, and when
    // no other window stands, this very close is its main window's close.
    e.Start(TEndKind::Attended);
    WriteLog(true, Unit, QStringLiteral("ProgramEndOnMainClose"), QStringLiteral("the program ends"));
    if (e.Step()) {
        e.InMainClose = true;
        return true;
    }
    return false;
}

void ProgramEndMainAnswered(bool Closed) {
    if (!gEnd || !gEnd->Active)
        return;
    gEnd->InMainClose = false;
    if (Closed) {
        gEnd->MainDone = true;
        gEnd->Timer.stop();
        // The main window waited for its jobs within the bound: what still
        // runs is given up now, its answer dropped (nothing is said after
        // the last words).
        gEnd->GiveUpJobs();
        // The main window's own end (threads, sessions, settings) within
        // one budget; an end with nobody to ask started it at its request.
        if (!gEnd->Unattended)
            StartEndBudget(ProgramEndBudgetMs - ProgramEndJobWaitMs);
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

void WhenProgramEndRefused(QObject *Context, std::function<void()> Then) {
    if (gEnd && gEnd->Active && !gEnd->MainDone)
        gEnd->OnRefused.append({Context, std::move(Then)});
}

void ReopenIfProgramEndRefused(QObject *Context, std::function<void()> Reopen) {
    if (!ProgramEnding() || ProgramEndUnattended())
        return;
    const QPointer<QObject> context = Context;
    WhenProgramEndRefused(Context, [context, Reopen = std::move(Reopen)] {
        // Not inside the main window's close, which is still returning.
        if (context)
            QTimer::singleShot(0, context.data(), Reopen);
    });
}

void ProgramEndQuestionAnswered() {
    if (gEnd && gEnd->Active && !gEnd->Unattended && !gEnd->MainDone)
        gEnd->Deadline = QDeadlineTimer(ProgramEndJobWaitMs);
}

int ProgramEndWaitLeft() {
    if (!gEnd || !(gEnd->Active || gEnd->MainDone))
        return ProgramEndJobWaitMs;
    return int(qMax<qint64>(0, gEnd->Deadline.remainingTime()));
}

void ProgramEndGiveUpWhy(const QString &Why) { gGiveUpWhy = Why; }

QString ProgramEndTakeGiveUpWhy() { return std::exchange(gGiveUpWhy, QString()); }

bool ProgramEndEscaped() { return gEnd && gEnd->Escaped && (gEnd->Active || gEnd->MainDone); }

TEndWait ProgramEndWaitWhileMoving(const std::function<bool()> &Done, const std::function<void()> &Tick) {
    const QPointer<TProgramEnd> end = gEnd;
    const auto ending = [&end] { return end && (end->Active || end->MainDone); };
    const auto unattended = [&end, &ending] { return ending() && end->Unattended; };
    // Without an end (a close asked for directly) the bound counts here.
    QDeadlineTimer quiet = ending() ? end->Deadline : QDeadlineTimer(ProgramEndJobWaitMs);
    quint64 moves = TEndJobs::Moves();
    int running = TEndJobs::Running();
    const auto outcome = [&]() -> std::optional<TEndWait> {
        if (Tick)
            Tick();
        if (Done())
            return TEndWait::Done;
        if (unattended()) {
            // Nobody waits for it: the end's bound, not a second of more.
            quiet = end->Deadline;
        } else {
            if (end && end->Escaped)
                return TEndWait::Escaped;
            // Work that moves (a reply, bytes, a job that ended) is waited
            // for; the bound counts from its last move.
            const quint64 m = TEndJobs::Moves();
            const int r = TEndJobs::Running();
            if (m != moves || r != running) {
                moves = m;
                running = r;
                quiet = QDeadlineTimer(ProgramEndJobWaitMs);
                if (ending() && end->Active && !end->MainDone)
                    end->Deadline = quiet;
            }
        }
        if (quiet.hasExpired())
            return TEndWait::Still;
        return std::nullopt;
    };
    if (const std::optional<TEndWait> now = outcome())
        return *now;
    if (end)
        ++end->InMainWait;
    TEndWait result = TEndWait::Still;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (const std::optional<TEndWait> now = outcome()) {
            result = *now;
            tick.stop();
            loop.quit();
        }
    });
    tick.start(20);
    // Input comes in, and the end's filter takes all of it but Escape.
    loop.exec(QEventLoop::AllEvents);
    if (end && end->InMainWait > 0)
        --end->InMainWait;
    return Done() ? TEndWait::Done : result;
}

bool ProgramEndWaitFor(const std::function<bool()> &Done, int Ms) {
    if (Done())
        return true;
    const QDeadlineTimer deadline(qMax(0, Ms));
    // What comes in now is an answer, not one of the close's questions: a
    // window it would open is refused.
    const QPointer<TProgramEnd> end = gEnd;
    if (end)
        ++end->InMainWait;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&loop, &Done, &deadline] {
        if (Done() || deadline.hasExpired())
            loop.quit();
    });
    tick.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (end && end->InMainWait > 0)
        --end->InMainWait;
    return Done();
}

// ---- unsaved work and jobs ----

TUnsavedWork::TUnsavedWork(QString FileName, std::function<QByteArray()> Content)
    : TUnsavedWork([FileName = std::move(FileName)] { return FileName; }, std::move(Content)) {}

TUnsavedWork::TUnsavedWork(std::function<QString()> FileName, std::function<QByteArray()> Content) : FId(++gNextId) {
    Works()[FId] = {std::move(FileName), std::move(Content), QString(), {}};
}

TUnsavedWork::TUnsavedWork(QString FileName, QString Target, std::function<QByteArray()> Content)
    : TUnsavedWork(std::move(FileName), std::move(Content)) {
    Works()[FId].Target = std::move(Target);
}

void TUnsavedWork::OnKept(std::function<void()> Then) {
    if (const auto w = Works().find(FId); w != Works().end())
        w->second.Kept = std::move(Then);
}

TUnsavedWork::~TUnsavedWork() {
    if (FId)
        Works().erase(FId);
}

TUnsavedWork::TUnsavedWork(TUnsavedWork &&Other) noexcept : FId(std::exchange(Other.FId, 0)) {}

TUnsavedWork &TUnsavedWork::operator=(TUnsavedWork &&Other) noexcept {
    if (this != &Other) {
        if (FId)
            Works().erase(FId);
        FId = std::exchange(Other.FId, 0);
    }
    return *this;
}

QString KeptCopiesDir() { return KeptCopyFolder(); }

QString KeptCopySaid(const QString &Path) {
    return QFileInfo(KeptCopiesDir()).fileName() + QLatin1Char('/') + QFileInfo(Path).fileName();
}

QString KeepCopyAtEnd(const QString &FileName, const QByteArray &Content) {
    const QString dir = KeptCopiesDir();
    QDir().mkpath(dir);
    // The date in front: copies of several ends stand side by side.
    const QString base = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
                         QFileInfo(FileName).fileName();
    QString path = QDir(dir).filePath(base);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(QStringLiteral("%1-%2").arg(n).arg(base));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Content) != Content.size() || !f.commit()) {
        WriteLog(false, Unit, QStringLiteral("KeepCopyAtEnd"), QStringLiteral("copy not written"),
                 QStringLiteral("File: ") + path);
        return QString();
    }
    WriteLog(true, Unit, QStringLiteral("KeepCopyAtEnd"), QStringLiteral("unsaved work kept"), QStringLiteral("File: ") + path);
    gKept << path;
    return path;
}

QString KeepCopyAtEnd(const QString &FileName, const QByteArray &Content, const QString &Target) {
    const QString path = KeepCopyAtEnd(FileName, Content);
    if (!path.isEmpty())
        NoteKeptCopyTarget(path, Target);
    return path;
}

QStringList ProgramEndKeptCopies() { return gKept; }
