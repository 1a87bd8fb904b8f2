#pragma once
// A focused control that becomes disabled or hidden (a button its own press
// disables until what it started ends) hands the focus on at once: Qt moves
// it to the next control before the press's handler has said what it did.
// Seen here, on the application, for every window: the line of the control
// the focus went to is kept (DeferFocusSpeech) until the event that did it
// has been handled, so that the outcome said meanwhile comes first; a focus
// moved again meanwhile is the one said, once. A menu closed by its item
// gives the focus back before the item runs: held the same way.

#include <QtGlobal>
#include <functional>

class QObject;

// Installed once on the application (the window policy does it).
void InstallFocusHandOn();

// A focus handed on waits to be said now.
bool FocusHandingOn();

// Call runs once the hand-on that waits now has been said (Said: a focus
// line was said then), right away when none waits; never after Context is
// gone.
void AfterFocusHandOn(QObject *Context, std::function<void(bool Said)> Call);
