#pragma once
// The program's one end. The main window's close button, Alt+F4, "Beenden",
// SIGTERM, SIGINT and the desktop's log-out all come here, so that every
// way out asks the same questions once and never spins:
// - Every other window of the program is asked to close once, the box or
//   dialog on top first. A window that asks a question asks it once: a
//   Cancel (the window stays) ends the attempt, the program stays open and
//   says so.
// - A window whose long job keeps it open (a restore, a review's writes)
//   asks its job to stop after the item in hand and calls CloseWhenJobEnds;
//   the end waits for the job without a loop of its own (a timer), closes
//   the window once the job has ended, and past its bound hides it.
// - Then the main window's own close runs its questions; its Yes ends the
//   program.
// Long jobs (uploads, saves, restores, a trim, a take's upload, a pad's
// fetch) start through TEndJobs (core/endjobs.h), so the end knows each one:
// the main window's close waits for them within ProgramEndWaitLeft, and
// what still runs once it has closed is given up, its answer dropped.
//
// An end with nobody at the keyboard (SIGTERM, SIGINT, the log-out) asks
// nothing and waits for no answer: every unsaved document is kept as a copy
// in the program's folder first (TUnsavedWork), every box and dialog open is
// rejected without its answer being taken, a window that stays open is
// hidden, the jobs are waited for within the bound and given up after it
// (the end's record, TEndJobs::GivenUp, names them). It never refuses.

#include "core/endjobs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;

enum class TEndKind {
    Attended,   // the close button, Alt+F4, "Programm beenden": questions asked
    Unattended, // SIGTERM, SIGINT, the log-out: nobody asked, nothing refused
};

// Unsaved work of an editor, registered for as long as the handle lives:
// an end with nobody to ask keeps it as a copy in the program's folder.
// Content gives what the editor holds now, empty when nothing is unsaved.
class TUnsavedWork {
public:
    TUnsavedWork() = default;
    TUnsavedWork(QString FileName, std::function<QByteArray()> Content);
    // The copy's name as it stands at the end (an editor whose document changes its name).
    TUnsavedWork(std::function<QString()> FileName, std::function<QByteArray()> Content);
    // Target: where the document belongs (a server path), so that the copy
    // can be opened for it again.
    TUnsavedWork(QString FileName, QString Target, std::function<QByteArray()> Content);
    ~TUnsavedWork();
    // Then runs once the end has written this work's copy.
    void OnKept(std::function<void()> Then);
    TUnsavedWork(TUnsavedWork &&Other) noexcept;
    TUnsavedWork &operator=(TUnsavedWork &&Other) noexcept;
    TUnsavedWork(const TUnsavedWork &) = delete;
    TUnsavedWork &operator=(const TUnsavedWork &) = delete;

private:
    int FId = 0;
};

// Jobs the end must know of start through TEndJobs (core/endjobs.h).

// The folder that holds the copies an end kept ("Kopien" in the program's folder).
QString KeptCopiesDir();
// Writes Content as a copy named after FileName into KeptCopiesDir; the
// path, or empty when it could not be written (logged).
QString KeepCopyAtEnd(const QString &FileName, const QByteArray &Content);
// The same, noting Target (where the document belongs, a server path) for
// the copy, so that it can be opened for it again.
QString KeepCopyAtEnd(const QString &FileName, const QByteArray &Content, const QString &Target);
// A kept copy as it is said: the copies' folder's own name and the file's,
// not the whole path ("Kopien/20261217-101500-Show.m3u8").
QString KeptCopySaid(const QString &Path);
// The copies this end kept so far.
QStringList ProgramEndKeptCopies();

struct TProgramEndHooks {
    // The end was refused (a Cancel): said, and the keyboard back where it was.
    std::function<void()> Refused;
};

// Main: the main window, whose closeEvent asks ProgramEndOnMainClose. A
// second call (another main window) starts afresh.
void InstallProgramEnd(QWidget *Main, TProgramEndHooks Hooks);
// Main is going: the end forgets it.
void UninstallProgramEnd(QWidget *Main);

// The one way out. Does nothing while an end runs, except that an end with
// nobody to ask takes over one that asks; before a main window is installed
// it is kept and acted on by the next RequestProgramEnd.
void RequestProgramEnd(TEndKind Kind = TEndKind::Attended);
// The end running now is one with nobody to ask.
bool ProgramEndUnattended();
// An end runs (from its request until it was refused; after the main
// window's close was taken it stays set).
bool ProgramEnding();

// Once an end has begun no window opens but the questions the end itself
// asks (at an end a presenter asked for: the main window's questions, and
// the question a window asks when the end closes it; never a tool window
// such as the settings). Every other window is closed unanswered as it
// shows (logged), the dialog service shows nothing and answers as a Cancel
// would, and with nobody to ask, once the main window's close has asked its
// last question and while it waits, keys and clicks meant for the
// program's windows are dropped (but Escape, which gives its waits up).
bool ProgramEndRefusesWindows();
// The main window's close has asked its last question: from now on (its
// waits, its last words) no window opens.
void ProgramEndQuestionsDone();

// From the main window's closeEvent: true when the main window's own
// questions are due now (no other window is open, or the end has reached
// the main window); false when the event is to be ignored because the end
// first closes the other windows and closes the main window afterwards.
bool ProgramEndOnMainClose();
// From the main window's closeEvent after its questions: Closed false when
// one was answered with Cancel.
void ProgramEndMainAnswered(bool Closed);

// A window asked to close while the program ends, which keeps open for its
// long job: the job has been asked to stop after the item in hand; Running
// says whether it still runs. The end closes the window once it has ended.
void CloseWhenJobEnds(QWidget *Window, std::function<bool()> Running);

// Then runs once if the end running now is refused (a Cancel): a window the
// end closed on its way opens again. Dropped when the program ends or
// Context goes.
void WhenProgramEndRefused(QObject *Context, std::function<void()> Then);
// For the opener of a window that has just closed: when an end a presenter
// asked for closed it on its way, Reopen opens it again (on the event loop,
// after the end has said that the program stays) if that end is refused.
void ReopenIfProgramEndRefused(QObject *Context, std::function<void()> Reopen);

// The main window's close waits (its last words), with the window
// answering, until Done or Ms have passed; true when done. Answers of jobs
// come in meanwhile, input does not (a key or a click would only start work
// the end does not wait for).
bool ProgramEndWaitFor(const std::function<bool()> &Done, int Ms);

// How a wait of the main window's close for work on its way ended.
enum class TEndWait {
    Done,    // what it waited for came
    Still,   // nothing moved for the bound (with nobody to ask: the bound spent)
    Escaped, // the presenter pressed Escape: given up at once
};
// The main window's close waits for work on its way (a save it started, the
// end's jobs) with the window answering, until Done. At an end a presenter
// asked for it goes on as long as work moves (a reply of a peer, bytes:
// TEndJobs::Moved, or a job that ended) and gives up once nothing moved for
// ProgramEndJobWaitMs, or at once on Escape, the one key taken from the
// presenter's last answer on. With nobody to ask it gives up at the bound
// (ProgramEndWaitLeft). Tick runs every round (the words for the waits).
TEndWait ProgramEndWaitWhileMoving(const std::function<bool()> &Done, const std::function<void()> &Tick = {});
// The presenter pressed Escape during this end's waits: nothing more is waited for.
bool ProgramEndEscaped();
// Why the close gave up a save it waited for (the peer silent for the
// bound, Escape), as the presenter hears it: the save's own report, which
// comes after the break-off, says this in place of its failure. Taken once.
void ProgramEndGiveUpWhy(const QString &Why);
QString ProgramEndTakeGiveUpWhy();

// Milliseconds the end still waits for long jobs (0 once the bound is
// reached; the full bound while no end runs). At an end a presenter asked
// for, the bound counts from the last answer or the last move of its jobs.
int ProgramEndWaitLeft();
// A question of an end a presenter asked for was answered: the bound for
// the jobs starts again from here (the time with a question is not theirs).
void ProgramEndQuestionAnswered();
// The bound for long jobs, from the end's request on (at an end a presenter
// asked for, from the last answer to one of its questions).
constexpr int ProgramEndJobWaitMs = 4000;
// The whole end with nobody to ask, every bound together (the process ends
// within 10 s of the signal): what is left after the jobs' bound goes to the
// main window's own end (threads, sessions, settings).
constexpr int ProgramEndBudgetMs = 8500;
