#pragma once
// The tag attributes of one audio file as the playout system reads and writes
// them: ordered name/value pairs, names found ignoring case.

#include <QString>
#include <QStringList>

class TTagBlob {
public:
    void Clear();
    int Count() const { return int(FNames.size()); }
    QString GetName(int I) const { return FNames.at(I); }
    QString GetValue(int I) const { return FValues.at(I); }
    int IndexOf(const QString &AName) const;
    bool Has(const QString &AName) const { return IndexOf(AName) >= 0; }
    QString Get(const QString &AName) const;
    void Put(const QString &AName, const QString &AValue);
    // <TagInfo><File name="value" ... /></TagInfo>
    QString ToXML() const;

private:
    QStringList FNames;
    QStringList FValues;
};

// The first "<File" element of a read answer into Blob; True when it held an attribute.
bool ParseFileElement(const QString &Text, TTagBlob *Blob);
