#include "schedevent.h"

#include "xmlescape.h"

#include <QRegularExpression>

int TSchedEvent::IndexOf(const QString &Name) const {
    for (int i = 0; i < FNames.size(); ++i)
        if (FNames.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TSchedEvent::Assign(const TSchedEvent *Source) {
    Clear();
    if (!Source)
        return;
    for (int i = 0; i < Source->Count(); ++i)
        Put(Source->NameAt(i), Source->ValueAt(i));
}

void TSchedEvent::Clear() {
    FNames.clear();
    FValues.clear();
}

QString TSchedEvent::NameAt(int Index) const {
    return Index >= 0 && Index < FNames.size() ? FNames.at(Index) : QString();
}

QString TSchedEvent::ValueAt(int Index) const {
    return Index >= 0 && Index < FValues.size() ? FValues.at(Index) : QString();
}

bool TSchedEvent::Has(const QString &Name) const { return IndexOf(Name) >= 0; }

QString TSchedEvent::Get(const QString &Name, const QString &Default) const {
    const int i = IndexOf(Name);
    return i >= 0 ? FValues.at(i) : Default;
}

void TSchedEvent::Put(const QString &Name, const QString &Value) {
    if (Name.isEmpty())
        return;
    const int i = IndexOf(Name);
    if (i >= 0) {
        FValues[i] = Value;
        return;
    }
    FNames.append(Name);
    FValues.append(Value);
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
    if (fn.isEmpty())
        return;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    *List = fn.split(lineBreak);
}

QString TSchedEvent::ToXML() const {
    QString out = QStringLiteral("<item");
    for (int i = 0; i < FNames.size(); ++i) {
        out += u' ';
        out += FNames.at(i);
        out += QLatin1String("=\"");
        out += XmlEscape(FValues.at(i));
        out += u'"';
    }
    out += QLatin1String(" />");
    return out;
}
