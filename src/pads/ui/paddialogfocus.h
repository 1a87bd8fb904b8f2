#pragma once
// The focus talk of the pad dialogs: what a focused control is, read off its
// widget for the spoken description, and the hook-up that describes every
// control that gets the focus while the dialog is visible.

#include "pads/paddescriptions.h"

#include <Qt>

#include <functional>

class QDialog;
class QWidget;

// The facts of AControl as the description rules want them.
TLpControlFacts PadControlFacts(QWidget *AControl);
// Describes AControl through the focus hook.
void AnnouncePadControl(QWidget *AControl);
// Describes every control of ADialog that gets the focus while it is visible,
// except while the dialog's property PadQuietFocus is set (a move that the
// dialog says itself).
void InstallPadFocusAnnounce(QDialog *ADialog);
inline constexpr const char *PadQuietFocus = "kvPadQuietFocus";
// From the dialog's show event: describes its focused control (AFallback
// when none has the focus yet); the focus that the window's activation
// brings to that same control right after is not described again.
void AnnouncePadDialogShown(QDialog *ADialog, QWidget *AFallback);

// Ctrl+Tab and Ctrl+Shift+Tab step ADialog's pages from wherever the focus
// is: AStep gets +1 or -1 (Qt's own step moves the focus twice on its way,
// each move said).
void InstallPadPageSteps(QDialog *ADialog, std::function<void(int)> AStep);

// The hint of AControl from its key: the tooltip (which screen readers give
// as the description) says it with the control's caption in place of "%s".
// RefreshPadHint says it again after the caption changed.
void SetPadHint(QWidget *AControl, const QString &AKey);
void RefreshPadHint(QWidget *AControl);
// Enter in a text field stays in the field (the dialog's default button is
// pressed by Enter elsewhere): true when the key was such an Enter.
bool PadFieldKeepsEnter(QWidget *AFocus, int AKey, Qt::KeyboardModifiers AModifiers);
