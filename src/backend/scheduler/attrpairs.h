#pragma once
// An ordered list of XML attribute names and values as the playout system
// writes them: names are found ignoring case, an existing name keeps its
// place and spelling when it gets a new value, a new name is appended.

#include <QHash>
#include <QString>
#include <QStringList>

class TAttrPairs {
public:
    void Clear();
    int Count() const { return int(FNames.size()); }
    QString NameAt(int Index) const;
    QString ValueAt(int Index) const;
    int IndexOf(const QString &Name) const;
    bool Has(const QString &Name) const { return IndexOf(Name) >= 0; }
    QString Get(const QString &Name, const QString &Default = QString()) const;
    void Set(const QString &Name, const QString &Value);
    // The attributes as ` name="value"` with every value escaped.
    QString AttributesXml() const;

private:
    QStringList FNames;
    QStringList FValues;
    QHash<QString, int> FIndex; // case-folded name -> its place, so a long element stays linear
};
