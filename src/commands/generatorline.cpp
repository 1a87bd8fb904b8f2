/*
 * Recognises generator command lines; a request to edit one is answered with two status messages
 * and false, the line staying as it was.
 */
#include "generatorline.h"

#include "gendefs.h"

#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

bool IsGeneratorLine(const QString &Line) { return IsGeneratorCommand(Line); }

bool EditGeneratorCommand(QString &Line) {
    Q_UNUSED(Line)
    StatusAdd(Tr(QStringLiteral("Gen-Open-Msg")), true);
    StatusMsg(Tr(QStringLiteral("Gen-NotAvail-Msg")), true, true);
    FieldFocusReset();
    return false;
}
