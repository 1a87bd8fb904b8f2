#include "editcommandline.h"

#include "cmdwizform.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

bool EditCommandLine(QString &Line) {
    TCmdWizForm wiz;
    wiz.LoadLine(Line);
    StatusAdd(Tr(QStringLiteral("Wiz-Open-Msg")), true);
    if (wiz.exec() != QDialog::Accepted) {
        // Esc or Cancel: said before the focus that comes back.
        StatusAdd(Tr(QStringLiteral("Wiz-Cancel-Msg")), true);
        return false;
    }
    if (wiz.Result().isEmpty())
        return false;
    Line = wiz.Result();
    return true;
}
