// The window's shortcut event: Ctrl and Alt combinations are handled here
// before the focused control sees them, whichever control has the focus.
#include "mainform.h"

#include "pads/padservices.h"
#include "tagspanel.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
class TShortCutFilter : public QObject {
public:
    explicit TShortCutFilter(TMainForm *Form) : QObject(Form), FForm(Form) {}
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Event->type() == QEvent::KeyPress) {
            auto *w = qobject_cast<QWidget *>(Watched);
            // Only keys meant for this window (not for a dialog it opened).
            if (w && w->window() == FForm && !QApplication::activeModalWidget()) {
                auto *k = static_cast<QKeyEvent *>(Event);
                if (FForm->FormShortCut(k->key(), k->modifiers()))
                    return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TMainForm *FForm;
};
} // namespace

void TMainForm::InstallShortCuts() { qApp->installEventFilter(new TShortCutFilter(this)); }

bool TMainForm::FormShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
    const bool alt = Modifiers.testFlag(Qt::AltModifier);
    const bool ctrl = Modifiers.testFlag(Qt::ControlModifier);
    if (!alt && !ctrl)
        return false;
    if (CueMarkShortCut(Key, alt, ctrl))
        return true;
    if (FTagsPanel && FTagsPanel->ShortCut(Key, Modifiers))
        return true;
    if (alt && ctrl && LaunchpadShortCut(Key, alt))
        return true;
    if (OnAirScreenShortCut(Key, alt, ctrl))
        return true;
    return false;
}
