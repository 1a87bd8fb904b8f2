/*
 * Keeps the label's current warnings in a dynamic property that two paths share. ShowWarnings
 * compares a new list with it and says what was added while the window is visible. For a hidden
 * window it only stores and shows them, and the event filter says the stored list at the next
 * show.
 */
#include "warninglabel.h"

#include "core/texts/status.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {
const char *const kShown = "kvWarnings";

void Say(const QStringList &Warnings) {
    for (const QString &w : Warnings)
        if (!w.trimmed().isEmpty())
            StatusAdd(w, true);
}

// Says the label's warnings each time its window is shown, once the window's
// own opening has been queued.
class TWarningOnShow : public QObject {
public:
    TWarningOnShow(QLabel *Label, QWidget *Window) : QObject(Label), FLabel(Label) { Window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Event->type() == QEvent::Show && Watched == FLabel->window()) {
            QPointer<QLabel> label = FLabel;
            // The window may be hidden again before this runs, so its visibility is asked anew.
            QTimer::singleShot(0, this, [label] {
                if (label && label->window()->isVisible())
                    Say(label->property(kShown).toStringList());
            });
        }
        return false;
    }

private:
    QLabel *FLabel;
};
} // namespace

void ShowWarnings(QLabel *Label, const QStringList &Warnings) {
    if (!Label)
        return;
    if (!Label->findChild<TWarningOnShow *>(QString(), Qt::FindDirectChildrenOnly))
        new TWarningOnShow(Label, Label->window());
    // Read before the property is overwritten: with A kept and A, B passed, only B is said.
    const QStringList before = Label->property(kShown).toStringList();
    Label->setProperty(kShown, Warnings);
    const QString text = Warnings.join(QLatin1Char(' '));
    Label->setText(text);
    Label->setAccessibleName(text);
    if (!Label->window()->isVisible())
        return;
    QStringList fresh;
    for (const QString &w : Warnings)
        if (!before.contains(w))
            fresh << w;
    Say(fresh);
}
