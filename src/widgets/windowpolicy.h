#pragma once
// One focus and key policy for every window of the program, installed once
// at start on the application, so that no window can forget it:
// - Enter on a focused push or tool button presses it, as Space does. The
//   dialogs keep their buttons from being default buttons (Enter in a field
//   must not close or save), so Qt would leave the key to the dialog.
// - Tab leaves a date or time field for the next control; its parts are
//   reached with the arrow keys. A page control's scroll arrows take no focus.
// - A window the program opens while it has the keyboard takes it (raised and
//   activated once it is on the screen), as a window manager would give it.
// - When a window or dialog closes, the window that opened it is activated
//   again and its focus widget gets the keyboard. Window managers do this;
//   without one (a bare X server, the offscreen platform) no window would be
//   active and the presenter's keys would go nowhere.
// - While a window opens or closes, nothing said cuts off what is being said
//   (the opener's outcome, the box's question, the returning focus are heard
//   in turn) until the presenter's next key or click.
// - A list with rows and no chosen row gets one before the presenter hears
//   past it: a dialog's list chooses its current (else first) row as it gets
//   the focus; in every window the presenter's first Down or Up in such a
//   list chooses that row instead of stepping over it, and Home, End, Page Up
//   or Page Down that lands on it chooses it (Qt would say nothing). The main
//   window's lists choose only by such a key, so that focusing one changes
//   nothing the window's actions work on.
// - A key at a list's edge that moves nowhere (Home on the first row, End
//   on the last, ...) says the row it stays on and that the list ends there.
// - A focused control that becomes disabled or hidden (a button its own
//   press disables) hands the focus on: the line of the control it went to
//   is said after what the press said (focushandon.h).
// - Message and input boxes announce each focused button and field.
// - Every window lists its open pop-up menus in the accessibility tree, and
//   every pop-up menu speaks each item as it is reached (its hint, else its
//   caption).

#include <QString>
#include <functional>

class QAbstractItemView;
class QModelIndex;
class QObject;
class QWidget;

// Main: the main window, the window of last resort when a window's opener
// has gone. A second call only changes the main window.
void InstallWindowPolicy(QWidget *Main);

// A real window or dialog of the program (not a pop-up, tip or the desktop).
bool IsProgramWindow(QWidget *W);

// An application-wide filter of keys (it may take keys before any window
// sees them): installed behind the policy, which hears every key first (a
// key taken there is still the presenter's next key for the speech rules).
void InstallKeyFilter(QObject *Filter);

// The focus back on Control after a panel closed (the rule above, for a
// panel that is no window of its own): the pages Control stands on are
// brought forward again (a key may have turned them while the panel
// covered them), then it gets the focus. False when it cannot take it.
bool ReturnFocusTo(QWidget *Control);

// Quitting ends everything: closes every window of the program but Main (the
// main window's close calls it once its close is accepted), boxes first.
void CloseOtherWindows(QWidget *Main);

// How the policy says a row of List where it names one (a key at the list's
// edge): the line its window says the row with. Without one, the row's shown
// cells are said.
void SetRowSpeech(QAbstractItemView *List, std::function<QString(const QModelIndex &Row)> Speech);
