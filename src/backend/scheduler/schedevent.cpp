/*
 * Copies events pair by pair, reads and writes their enabled flag, splits their actions and
 * renders them as XML.
 */
#include "schedevent.h"

#include "xmlescape.h"

#include <QRegularExpression>

void TSchedEvent::Assign(const TSchedEvent *Source) {
    // Cleared before the null check, so a null Source leaves an empty event.
    Clear();
    if (!Source)
        return;
    for (int i = 0; i < Source->Count(); ++i)
        Put(Source->NameAt(i), Source->ValueAt(i));
}

void TSchedEvent::Put(const QString &Name, const QString &Value) {
    if (!Name.isEmpty())
        Set(Name, Value);
}

bool TSchedEvent::Enabled() const {
    const QString v = Get(QStringLiteral("EnabledEvent")).trimmed();
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

void TSchedEvent::SetEnabled(bool Value) {
    Put(QStringLiteral("EnabledEvent"), Value ? QStringLiteral("True") : QStringLiteral("False"));
}

void TSchedEvent::GetActions(QStringList *List) const {
    if (!List)
        return;
    List->clear();
    const QString fn = Get(QStringLiteral("FileName"));
    // Splitting an empty text would give one empty action instead of none.
    if (fn.isEmpty())
        return;
    // "\r\n" stands first so that it counts as one break; a break at the end yields a last, empty
    // action.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    *List = fn.split(lineBreak);
}

QString TSchedEvent::ToXML() const { return QStringLiteral("<item") + AttributesXml() + QStringLiteral(" />"); }
