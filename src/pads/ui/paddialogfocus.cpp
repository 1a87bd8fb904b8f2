/*
 * Turns a focused widget into a record of facts and hands it to AnnounceControl for the spoken
 * description. Two paths lead there: the application's focus signal and the dialog's own show
 * step. They share a dynamic property on the dialog, so a control described while showing is not
 * described again when activation brings it the focus. Hints are kept unfilled in a property of
 * the control and written out as tooltips, which the facts then pick up.
 */
#include "pads/ui/paddialogfocus.h"

#include "pads/padtexts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QVariant>
#include <QHeaderView>
#include <QLineEdit>
#include <QShortcut>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The tab sheet caption of a control that sits on a page of a tab widget.
QString SheetOf(QWidget *AControl)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page is the ancestor whose
    // parent is a stack and whose grandparent is a tab widget. A stack standing alone is climbed
    // past, and with nested tab widgets the innermost caption wins.
    for (QWidget *W = AControl; W && W->parentWidget(); W = W->parentWidget()) {
        auto *Stack = qobject_cast<QStackedWidget *>(W->parentWidget());
        if (!Stack)
            continue;
        auto *Tabs = qobject_cast<QTabWidget *>(Stack->parentWidget());
        if (!Tabs)
            continue;
        const int I = Tabs->indexOf(W);
        if (I >= 0)
            return Tabs->tabText(I);
    }
    return QString();
}

} // namespace

TLpControlFacts PadControlFacts(QWidget *AControl)
{
    TLpControlFacts F;
    if (!AControl)
        return F;
    // The edit field inside a spin box is a child widget, while tooltip and buddy label belong to
    // the spin box, so the facts are read from the parent.
    if (auto *Spin = qobject_cast<QAbstractSpinBox *>(AControl->parentWidget()))
        AControl = Spin;
    F.Hint = AControl->toolTip();
    // A widget that matches none of these classes keeps the default kind but still gets its hint
    // and label.
    if (auto *B = qobject_cast<QPushButton *>(AControl)) {
        F.Kind = TLpControlKind::Button;
        F.Text = B->text();
    } else if (auto *C = qobject_cast<QCheckBox *>(AControl)) {
        F.Kind = TLpControlKind::CheckBox;
        F.Text = C->text();
    } else if (auto *R = qobject_cast<QRadioButton *>(AControl)) {
        F.Kind = TLpControlKind::RadioButton;
        F.Text = R->text();
    } else if (auto *T = qobject_cast<QTabBar *>(AControl)) {
        F.Kind = TLpControlKind::PageControl;
        F.CurrentTab = T->tabText(T->currentIndex());
    } else if (auto *L = qobject_cast<QTreeWidget *>(AControl)) {
        F.Kind = TLpControlKind::ListView;
        F.Sheet = SheetOf(L);
        // An item can be current without being selected; then no row is reported.
        if (QTreeWidgetItem *It = L->currentItem(); It && It->isSelected()) {
            QStringList Columns, Subs;
            for (int C = 0; C < L->columnCount(); ++C)
                Columns << L->headerItem()->text(C);
            // Column 0 is passed separately as the item's caption, so three columns give three
            // headings but two sub-texts.
            for (int C = 1; C < L->columnCount(); ++C)
                Subs << It->text(C);
            F.CurrentRow = ListItemText(Columns, It->text(0), Subs);
        }
    }
    // Only the label knows its buddy, so the labels of the whole window are searched and the first
    // match wins.
    if (QWidget *Form = AControl->window())
        for (QLabel *Lb : Form->findChildren<QLabel *>())
            if (Lb->buddy() == AControl) {
                F.Label = Lb->text();
                break;
            }
    return F;
}

void AnnouncePadControl(QWidget *AControl)
{
    // PadControlFacts makes the same step itself, but AnnounceControl also gets the widget, and
    // both arguments must mean the same control.
    if (auto *Spin = AControl ? qobject_cast<QAbstractSpinBox *>(AControl->parentWidget()) : nullptr)
        AControl = Spin;
    AnnounceControl(AControl, PadControlFacts(AControl));
}

namespace {
const char *const KShownWith = "kvPadShownWith";
}

void InstallPadFocusAnnounce(QDialog *ADialog)
{
    // The dialog is the context object: the connection ends with it, so the captured pointer
    // cannot outlive it.
    QObject::connect(qApp, &QApplication::focusChanged, ADialog, [ADialog](QWidget *Old, QWidget *Now) {
        if (!Now || !ADialog->isVisible() || Now->window() != ADialog || ADialog->property(PadQuietFocus).toBool())
            return;
        QObject *Shown = ADialog->property(KShownWith).value<QObject *>();
        // The mark is used up by the first focus change that gets this far, so a later return to
        // the same control is described.
        ADialog->setProperty(KShownWith, QVariant());
        // Old is null when no widget of the application had the focus before, as on window
        // activation. A move from another widget to the marked control is still described.
        if (!Old && Shown == Now)
            return;
        AnnouncePadControl(Now);
    });
}

void AnnouncePadDialogShown(QDialog *ADialog, QWidget *AFallback)
{
    // focusWidget gives the child that will take the focus even while the window is not active
    // yet.
    QWidget *W = ADialog->focusWidget() ? ADialog->focusWidget() : AFallback;
    ADialog->setProperty(KShownWith, QVariant::fromValue<QObject *>(W));
    AnnouncePadControl(W);
}

namespace {
const char *const KHint = "kvPadHint";
}

void SetPadHint(QWidget *AControl, const QString &AKey)
{
    if (!AControl)
        return;
    // The hint is stored before the caption is filled in; a tooltip alone would have lost the
    // placeholder that RefreshPadHint needs.
    AControl->setProperty(KHint, LpHint(AKey));
    RefreshPadHint(AControl);
}

void RefreshPadHint(QWidget *AControl)
{
    if (!AControl)
        return;
    const QString Hint = AControl->property(KHint).toString();
    const auto *B = qobject_cast<QAbstractButton *>(AControl);
    // Only buttons have a caption to fill in; other controls pass an empty one.
    AControl->setToolTip(HintWithCaption(Hint, B ? B->text() : QString()));
}

bool PadFieldKeepsEnter(QWidget *AFocus, int AKey, Qt::KeyboardModifiers AModifiers)
{
    // The Enter key of the number pad carries KeypadModifier, so that one is ignored; Shift, Ctrl
    // or Alt with Enter gives false.
    if ((AKey != Qt::Key_Return && AKey != Qt::Key_Enter) || (AModifiers & ~Qt::KeypadModifier) != Qt::NoModifier ||
        !AFocus)
        return false;
    if (qobject_cast<QLineEdit *>(AFocus))
        // A combo box's own field is a choice, not a text field.
        return !qobject_cast<QComboBox *>(AFocus->parentWidget()) ||
               static_cast<QComboBox *>(AFocus->parentWidget())->isEditable();
    return qobject_cast<QAbstractSpinBox *>(AFocus) || qobject_cast<QAbstractSpinBox *>(AFocus->parentWidget());
}

void InstallPadPageSteps(QDialog *ADialog, std::function<void(int)> AStep)
{
    // Shift+Tab can arrive as Backtab, with or without the Shift modifier, so stepping back is
    // bound in all three spellings.
    const std::pair<QKeySequence, int> Steps[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1},
                                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}};
    for (const auto &[Keys, Delta] : Steps) {
        auto *Step = new QShortcut(Keys, ADialog);
        // The init capture copies the step, as a structured binding cannot be captured directly in
        // C++17.
        QObject::connect(Step, &QShortcut::activated, ADialog, [AStep, D = Delta] { AStep(D); });
    }
}
