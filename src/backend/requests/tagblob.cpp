#include "tagblob.h"

#include "backend/scheduler/attrscanner.h"
#include "backend/scheduler/xmlescape.h"

void TTagBlob::Clear() {
    FNames.clear();
    FValues.clear();
}

int TTagBlob::IndexOf(const QString &AName) const {
    for (int i = 0; i < FNames.size(); ++i)
        if (FNames.at(i).compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TTagBlob::Get(const QString &AName) const {
    const int i = IndexOf(AName);
    return i >= 0 ? FValues.at(i) : QString();
}

void TTagBlob::Put(const QString &AName, const QString &AValue) {
    if (AName.trimmed().isEmpty())
        return;
    const int i = IndexOf(AName);
    if (i >= 0) {
        FValues[i] = AValue;
        return;
    }
    FNames.append(AName);
    FValues.append(AValue);
}

QString TTagBlob::ToXML() const {
    QString out = QStringLiteral("<TagInfo><File");
    for (int i = 0; i < FNames.size(); ++i) {
        out += u' ';
        out += FNames.at(i);
        out += QLatin1String("=\"");
        out += XmlEscape(FValues.at(i));
        out += u'"';
    }
    out += QLatin1String(" /></TagInfo>");
    return out;
}

bool ParseFileElement(const QString &Text, TTagBlob *Blob) {
    if (!Blob)
        return false;
    Blob->Clear();
    TAttrScanOptions opt;
    opt.Opening = QStringLiteral("<File");
    opt.FirstOnly = true;
    ScanAttrElements(Text, opt, {}, [&](const QString &Name, const QString &Value) { Blob->Put(Name, Value); }, {});
    return Blob->Count() > 0;
}
