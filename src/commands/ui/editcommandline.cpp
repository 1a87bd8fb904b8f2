#include "editcommandline.h"

#include "cmdwizform.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

bool EditCommandLine(QString &Line) {
    TCmdWizForm wiz;
    wiz.LoadLine(Line);
    StatusAdd(Tr(QStringLiteral("Wiz-Open-Msg")), true);
    if (wiz.exec() != QDialog::Accepted || wiz.Result().isEmpty())
        return false;
    Line = wiz.Result();
    return true;
}
