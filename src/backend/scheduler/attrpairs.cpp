#include "attrpairs.h"

#include "xmlescape.h"

void TAttrPairs::Clear() {
    FNames.clear();
    FValues.clear();
    FIndex.clear();
}

QString TAttrPairs::NameAt(int Index) const {
    return Index >= 0 && Index < FNames.size() ? FNames.at(Index) : QString();
}

QString TAttrPairs::ValueAt(int Index) const {
    return Index >= 0 && Index < FValues.size() ? FValues.at(Index) : QString();
}

int TAttrPairs::IndexOf(const QString &Name) const { return FIndex.value(Name.toCaseFolded(), -1); }

QString TAttrPairs::Get(const QString &Name, const QString &Default) const {
    const int i = IndexOf(Name);
    return i >= 0 ? FValues.at(i) : Default;
}

void TAttrPairs::Set(const QString &Name, const QString &Value) {
    QString key = Name.toCaseFolded();
    const auto it = FIndex.constFind(key);
    if (it != FIndex.constEnd()) {
        FValues[*it] = Value;
        return;
    }
    FIndex.insert(std::move(key), int(FNames.size()));
    FNames.append(Name);
    FValues.append(Value);
}

QString TAttrPairs::AttributesXml() const {
    QString out;
    for (int i = 0; i < FNames.size(); ++i) {
        out += u' ';
        out += FNames.at(i);
        out += QLatin1String("=\"");
        out += XmlEscape(FValues.at(i));
        out += u'"';
    }
    return out;
}
