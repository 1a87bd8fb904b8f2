#pragma once
// The focus talk of the pad dialogs: what a focused control is, read off its
// widget for the spoken description, and the hook-up that describes every
// control that gets the focus while the dialog is visible.

#include "pads/paddescriptions.h"

class QDialog;
class QWidget;

// The facts of AControl as the description rules want them.
TLpControlFacts PadControlFacts(QWidget *AControl);
// Describes AControl through the focus hook.
void AnnouncePadControl(QWidget *AControl);
// Describes every control of ADialog that gets the focus while it is visible.
void InstallPadFocusAnnounce(QDialog *ADialog);
// From the dialog's show event: describes its focused control (AFallback
// when none has the focus yet); the focus that the window's activation
// brings to that same control right after is not described again.
void AnnouncePadDialogShown(QDialog *ADialog, QWidget *AFallback);
