#pragma once
// The tag attributes of one audio file as the playout system reads and writes
// them: ordered name/value pairs, names found ignoring case.

#include "backend/scheduler/attrpairs.h"
#include <QString>
#include <QStringList>

class TTagBlob : private TAttrPairs {
public:
    using TAttrPairs::Clear;
    using TAttrPairs::Count;
    QString GetName(int I) const { return NameAt(I); }
    QString GetValue(int I) const { return ValueAt(I); }
    using TAttrPairs::IndexOf;
    using TAttrPairs::Has;
    QString Get(const QString &AName) const { return TAttrPairs::Get(AName); }
    void Put(const QString &AName, const QString &AValue);
    // <TagInfo><File name="value" ... /></TagInfo>
    QString ToXML() const;

};

// The first "<File" element of a read answer into Blob; True when it held an attribute.
bool ParseFileElement(const QString &Text, TTagBlob *Blob);
