/*
 * Fills a tag blob from a read answer and builds the XML of a write from it.
 */
#include "tagblob.h"

#include "backend/scheduler/attrscanner.h"
#include "backend/scheduler/xmlescape.h"

void TTagBlob::Put(const QString &AName, const QString &AValue) {
    if (!AName.trimmed().isEmpty())
        Set(AName, AValue);
}

QString TTagBlob::ToXML() const {
    return QStringLiteral("<TagInfo><File") + AttributesXml() + QStringLiteral(" /></TagInfo>");
}

bool ParseFileElement(const QString &Text, TTagBlob *Blob) {
    if (!Blob)
        return false;
    // Emptied first, so a failed parse leaves no old tags. When a name occurs twice in any case,
    // the first spelling and place stay and the last value wins.
    Blob->Clear();
    TAttrScanOptions opt;
    opt.Opening = QStringLiteral("<File");
    opt.FirstOnly = true;
    ScanAttrElements(Text, opt, {}, [&](const QString &Name, const QString &Value) { Blob->Put(Name, Value); }, {});
    return Blob->Count() > 0;
}
