#include "editgeneratorcommand.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "genwizform.h"
#include "widgets/focusannounce.h"

#include <QApplication>
#include <QPointer>

bool EditGeneratorCommand(QString &Line) {
    const QPointer<QWidget> below = QApplication::activeWindow();
    TGenWizForm wiz;
    wiz.LoadGeneratorLine(Line);
    StatusAdd(Tr(QStringLiteral("Gen-Open-Msg")), true);
    const bool accepted = wiz.exec() == QDialog::Accepted;
    const bool ok = accepted && !wiz.Result().isEmpty();
    // The highlighted control belongs to the wizard that goes now.
    FieldFocusReset();
    // The keys go back to the window the wizard was opened over (which a
    // desktop without a window manager would not do).
    if (below && below->isVisible() && !below->isActiveWindow())
        below->activateWindow();
    if (ok) {
        Line = wiz.Result();
        for (const QString &a : wiz.ClosingSaid())
            StatusAdd(a, true);
    } else if (!accepted) {
        // Esc or Cancel leaves the line as it was, and says so.
        StatusAdd(Tr(QStringLiteral("Gen-Cancel-Msg")), true);
    }
    return ok;
}
