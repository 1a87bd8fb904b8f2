#include "editgeneratorcommand.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "genwizform.h"
#include "widgets/focusannounce.h"

bool EditGeneratorCommand(QString &Line) {
    TGenWizForm wiz;
    wiz.LoadGeneratorLine(Line);
    StatusAdd(Tr(QStringLiteral("Gen-Open-Msg")), true);
    const bool ok = wiz.exec() == QDialog::Accepted && !wiz.Result().isEmpty();
    // The highlighted control belongs to the wizard that goes now.
    FieldFocusReset();
    if (ok)
        Line = wiz.Result();
    return ok;
}
