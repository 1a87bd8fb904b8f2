#pragma once
// What the end rounds' scheduler work shares: the playout system's events as
// the test reads them, and the presenter's way out of the scheduler's
// windows when the program stays.

#include "backend/scheduler/schedevents.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class TDemoStation;
class TSchedForm;
struct TSchedEditState;

// The playout system's events now (read by the test, outside the window's work).
TSchedEvents EndWorkListed();
// How many events bear this name.
int EndWorkNamed(const TSchedEvents &Evs, const QString &Task);
// An event in the editor's terms: the values its controls show.
TSchedEditState EndWorkEditOf(const class TSchedEvent &Ev);

// F9 on the main window: In runs inside the scheduler's window once its
// list shows the event "News"; returns when the window has closed.
void EndWorkInScheduler(TDemoStation &Demo, const std::function<void(TSchedForm *)> &In);

// Once the program says it stays (said after Mark): the playout system
// answers again, and once Idle holds the windows on top close as the
// presenter would close them (Yes to dropping an edit, OK to a report,
// Escape on the rest), until the main window is on top again.
void EndWorkCloseWhenTheProgramStays(TDemoStation &Demo, qsizetype Mark, std::function<bool()> Idle);
