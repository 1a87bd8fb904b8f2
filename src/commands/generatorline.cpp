#include "generatorline.h"

#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

bool IsGeneratorLine(const QString &Line) {
    const QString t = Line.trimmed();
    if (t.compare(QLatin1String("generate"), Qt::CaseInsensitive) == 0 ||
        t.startsWith(QLatin1String("generate "), Qt::CaseInsensitive))
        return true;
    return t.startsWith(QLatin1String("run "), Qt::CaseInsensitive) &&
           t.contains(QLatin1String("DarizozuZoriduzodOdu.exe"), Qt::CaseInsensitive);
}

bool EditGeneratorCommand(QString &Line) {
    Q_UNUSED(Line)
    StatusAdd(Tr(QStringLiteral("Gen-Open-Msg")), true);
    StatusMsg(Tr(QStringLiteral("Gen-NotAvail-Msg")), true, true);
    FieldFocusReset();
    return false;
}
