/*
 * Puts the state of a focused control or list row into words and works out where a dialog goes
 * over a rectangle. The text builders depend only on their arguments and the text table, while the
 * announcing functions pass their result to the one shared hook, gFocusHook. Until a hook is set,
 * announcing does nothing.
 */
#include "pads/paddescriptions.h"

#include "pads/padtexts.h"

#include <algorithm>

namespace {

TLpFocusHook gFocusHook;

// Accelerator marks and the dots of "more to come" are not spoken.
QString Bare(QString AText)
{
    AText.remove(QLatin1Char('&'));
    AText.remove(QStringLiteral("..."));
    return AText.trimmed();
}

} // namespace

void SetLpFocusHook(TLpFocusHook AHook)
{
    gFocusHook = std::move(AHook);
}

QString HintWithCaption(const QString &AHint, const QString &ACaption)
{
    QString Hint = AHint;
    return Hint.replace(QStringLiteral("%s"), Bare(ACaption));
}

QString ControlDescription(const TLpControlFacts &AFacts)
{
    const bool HasCaption = AFacts.Kind == TLpControlKind::Button || AFacts.Kind == TLpControlKind::CheckBox ||
                            AFacts.Kind == TLpControlKind::RadioButton;
    // Other kinds get an empty caption, so a "%s" in their hint simply disappears.
    const QString Caption = HasCaption ? Bare(AFacts.Text) : QString();
    QString Label, Value;
    switch (AFacts.Kind) {
    case TLpControlKind::TabStrip:
    case TLpControlKind::PageControl:
        Label = LpText(QStringLiteral("ctl.tabs"));
        Value = AFacts.CurrentTab;
        break;
    case TLpControlKind::ListView:
        Label = AFacts.Sheet.isEmpty() ? LpText(QStringLiteral("ctl.list"))
                                       : AFacts.Sheet + QStringLiteral(", ") + LpText(QStringLiteral("ctl.list"));
        Value = AFacts.CurrentRow;
        break;
    case TLpControlKind::DrawGrid:
        Label = LpText(QStringLiteral("ctl.grid"));
        Value = AFacts.CurrentRow;
        break;
    default:
        // The hint wins over the form's label, and that over the control's own caption.
        if (!AFacts.Hint.isEmpty()) {
            Label = AFacts.Hint;
            Label.replace(QStringLiteral("%s"), Caption);
        } else {
            Label = AFacts.Label.isEmpty() ? Caption : AFacts.Label;
        }
        break;
    }
    Label = Bare(Label);
    // The colon goes because one is added before a value: "Name:" is spoken as "Name".
    while (Label.endsWith(QLatin1Char(':')))
        Label.chop(1);
    if (Label.isEmpty())
        return QString();
    return Value.isEmpty() ? Label : Label + QStringLiteral(": ") + Value;
}

void AnnounceControl(QObject *AControl, const TLpControlFacts &AFacts)
{
    // Checked first, so no description is built when nobody would hear it.
    if (!gFocusHook || !AControl)
        return;
    const QString Description = ControlDescription(AFacts);
    if (!Description.isEmpty())
        gFocusHook(AControl, Description);
}

QString ListItemText(const QStringList &AColumns, const QString &ACaption, const QStringList &ASubItems)
{
    QString Text = AColumns.isEmpty() ? ACaption : AColumns[0] + QLatin1Char(' ') + ACaption;
    for (int I = 0; I < ASubItems.size(); ++I) {
        const QString Sub = ASubItems[I].trimmed();
        if (Sub.isEmpty() || I + 1 >= AColumns.size())
            continue;
        Text += QStringLiteral(", ") + AColumns[I + 1] + QLatin1Char(' ') + ASubItems[I];
    }
    return Text;
}

void AnnounceText(QObject *AControl, const QString &AText)
{
    if (gFocusHook && AControl && !AText.isEmpty())
        gFocusHook(AControl, AText);
}

void AnnounceListItem(QObject *AList, bool AListHasFocus, const QString &AItemText)
{
    if (AListHasFocus)
        AnnounceText(AList, AItemText);
}

std::optional<QPoint> CenterOverRect(const QRect &ARect, const QRect &AWorkArea, const QSize &AForm)
{
    if (ARect.isEmpty())
        return std::nullopt;
    // The middle of the rectangle as its edges give it (right and bottom
    // counted past the last pixel), divided toward zero.
    const int RectRight = ARect.x() + ARect.width(), RectBottom = ARect.y() + ARect.height();
    // A rectangle from 100 to 300 and a form 100 wide give (100 + 300 - 100) / 2 = 150.
    int Left = (ARect.x() + RectRight - AForm.width()) / 2;
    int Top = (ARect.y() + RectBottom - AForm.height()) / 2;
    const int AreaRight = AWorkArea.x() + AWorkArea.width(), AreaBottom = AWorkArea.y() + AWorkArea.height();
    // The near edge is applied last, so a form larger than the work area starts at its left and
    // top edges and runs over on the far side.
    Left = std::max(AWorkArea.x(), std::min(Left, AreaRight - AForm.width()));
    Top = std::max(AWorkArea.y(), std::min(Top, AreaBottom - AForm.height()));
    return QPoint(Left, Top);
}
