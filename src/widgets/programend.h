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
// Long jobs of the main window itself (a save's upload, a trim, a take on
// its way) wait within ProgramEndWaitLeft.

#include <functional>

class QWidget;

struct TProgramEndHooks {
    // The end was refused (a Cancel): said, and the keyboard back where it was.
    std::function<void()> Refused;
};

// Main: the main window, whose closeEvent asks ProgramEndOnMainClose. A
// second call (another main window) starts afresh.
void InstallProgramEnd(QWidget *Main, TProgramEndHooks Hooks);
// Main is going: the end forgets it.
void UninstallProgramEnd(QWidget *Main);

// The one way out. Does nothing while an end runs; before a main window is
// installed it is kept and acted on by the next RequestProgramEnd.
void RequestProgramEnd();
// An end runs (from its request until it was refused; after the main
// window's close was taken it stays set).
bool ProgramEnding();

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

// Milliseconds the end still waits for long jobs (0 once the bound is
// reached; the full bound while no end runs).
int ProgramEndWaitLeft();
// The bound for long jobs, from the end's request on.
constexpr int ProgramEndJobWaitMs = 4000;
