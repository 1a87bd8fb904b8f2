#pragma once
// An ordered list of XML attribute names and values as the playout system
// writes them: names are found ignoring case, an existing name keeps its
// place and spelling when it gets a new value, a new name is appended.

#include <QHash>
#include <QString>
#include <QStringList>

// A name as a key that compares and hashes without regard to case, so a
// lookup needs no folded copy of the name.
struct TAttrName {
    QString Name;
};
bool operator==(const TAttrName &A, const TAttrName &B);
size_t qHash(const TAttrName &Key, size_t Seed = 0);

// The names this program writes into an event: a letter or "_" first, then
// letters, digits, "_", "-" and "."; anything else makes the playout
// system refuse the whole event, or reads back as another attribute.
bool IsAttrName(const QString &Name);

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
    QHash<TAttrName, int> FIndex; // name (any case) -> its place, so a long element stays linear
};
