#pragma once
// What the voice guide says of a focused control of a pad dialog, and where
// a dialog goes over a rectangle: plain rules over what the dialog reads off
// its widgets, so that they need no widget themselves. The dialog hands the
// description to the focus hook, which the Launchpad host connects to the
// voice guide (it puts the text in the control's hint while it describes it,
// and restores the hint afterwards, also when describing fails).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

// Shows and speaks ADescription as the description of AControl.
using TLpFocusHook = std::function<void(QObject *AControl, const QString &ADescription)>;
void SetLpFocusHook(TLpFocusHook AHook);

enum class TLpControlKind { Button, CheckBox, RadioButton, TabStrip, PageControl, ListView, DrawGrid, Other };

// What a dialog reads off a focused control.
struct TLpControlFacts {
    TLpControlKind Kind = TLpControlKind::Other;
    QString Text;        // the control's own text (buttons, check boxes, radio buttons)
    QString Hint;        // the control's hint
    QString CurrentTab;  // tab strip: the selected tab's caption; page control: the active page's
    QString Sheet;       // list view on a tab sheet: the sheet's caption (empty: not on one)
    QString CurrentRow;  // list view: ListItemText of the selected row; grid: the cell (empty: none)
    QString Label;       // the caption of the form's first label whose focus control this is
};

// The spoken description of the control: its label (from its kind, its hint
// with "%s" replaced by its own text, or the label pointing at it), ": " and
// its value when it has one; empty when there is nothing to say.
QString ControlDescription(const TLpControlFacts &AFacts);
// A hint as the control's description gives it: "%s" replaced by the
// control's own text without accelerator and ellipsis.
QString HintWithCaption(const QString &AHint, const QString &ACaption);
// Speaks the description of the control through the focus hook.
void AnnounceControl(QObject *AControl, const TLpControlFacts &AFacts);
// A list row as spoken: the first column's caption and the row's caption,
// then ", ", the column's caption and the text of every sub-item that has
// text and a column.
QString ListItemText(const QStringList &AColumns, const QString &ACaption, const QStringList &ASubItems);
// Speaks AText as the description of AControl.
void AnnounceText(QObject *AControl, const QString &AText);
// Speaks a list row, but only while its list has the focus.
void AnnounceListItem(QObject *AList, bool AListHasFocus, const QString &AItemText);

// Where a dialog of size AForm goes to stand over the middle of ARect, kept
// inside the work area of the monitor nearest to it; nothing for an empty
// rectangle.
std::optional<QPoint> CenterOverRect(const QRect &ARect, const QRect &AWorkArea, const QSize &AForm);
