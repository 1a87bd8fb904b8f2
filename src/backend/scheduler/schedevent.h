#pragma once
// One scheduler event of the playout system: its attributes as ordered
// name/value pairs, exactly as the playout system sent them, so that
// attributes we do not know survive a read, an edit and a write.

#include <QString>
#include <QStringList>

class TSchedEvent {
public:
    TSchedEvent() = default;

    void Assign(const TSchedEvent *Source);
    void Clear();
    int Count() const { return int(FNames.size()); }
    QString NameAt(int Index) const;
    QString ValueAt(int Index) const;
    bool Has(const QString &Name) const;
    QString Get(const QString &Name, const QString &Default = QString()) const;
    // An existing name (any case) keeps its place and spelling; a new one is appended.
    void Put(const QString &Name, const QString &Value);

    QString Id() const { return Get(QStringLiteral("Id")); }
    QString TaskName() const { return Get(QStringLiteral("TaskName")); }
    QString GroupName() const { return Get(QStringLiteral("GroupName")); }
    bool Enabled() const;
    void SetEnabled(bool Value);
    // The event's actions, one per line of "FileName".
    void GetActions(QStringList *List) const;
    // <item name="value" ... /> with every value escaped.
    QString ToXML() const;

private:
    int IndexOf(const QString &Name) const;
    QStringList FNames;
    QStringList FValues;
};
