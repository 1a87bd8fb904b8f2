/*
 * Keeps a control's accessible name equal to what a callback returns and its accessible
 * description equal to its tool tip. A helper object, owned by the control and found again by its
 * object name, stores the callback and filters the control's events. A tool tip change takes both
 * texts again; a change in what the callback returns shows only at the next such update or
 * UpdateAccessibleTexts.
 */
#include "accessibletexts.h"

#include <QEvent>
#include <QWidget>

namespace {
const char *const kMirrorName = "KvAccessibleTexts";

class TAccessibleTexts : public QObject {
public:
    TAccessibleTexts(QWidget *Control, std::function<QString()> Name)
        : QObject(Control), FControl(Control), FName(std::move(Name)) {
        setObjectName(QLatin1String(kMirrorName));
        Control->installEventFilter(this);
    }
    void SetName(std::function<QString()> Name) { FName = std::move(Name); }
    void Update() {
        // Without a callback the name becomes empty, which clears one set elsewhere.
        const QString name = FName ? FName() : QString();
        if (FControl->accessibleName() != name)
            FControl->setAccessibleName(name);
        const QString hint = FControl->toolTip();
        if (FControl->accessibleDescription() != hint)
            FControl->setAccessibleDescription(hint);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Watched == FControl && Event->type() == QEvent::ToolTipChange)
            Update();
        return false;
    }

private:
    QWidget *FControl;
    std::function<QString()> FName;
};

TAccessibleTexts *MirrorOf(QWidget *Control) {
    return Control ? Control->findChild<TAccessibleTexts *>(QLatin1String(kMirrorName), Qt::FindDirectChildrenOnly)
                   : nullptr;
}
} // namespace

void MirrorAccessibleTexts(QWidget *Control, std::function<QString()> Name) {
    if (!Control)
        return;
    // A second call for the same control swaps the callback, so it has one filter.
    TAccessibleTexts *m = MirrorOf(Control);
    if (m)
        m->SetName(std::move(Name));
    else
        m = new TAccessibleTexts(Control, std::move(Name));
    m->Update();
}

void UpdateAccessibleTexts(QWidget *Control) {
    if (TAccessibleTexts *m = MirrorOf(Control))
        m->Update();
}
