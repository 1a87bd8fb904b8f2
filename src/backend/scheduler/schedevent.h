#pragma once
// One scheduler event of the playout system: its attributes as ordered
// name/value pairs, exactly as the playout system sent them, so that
// attributes we do not know survive a read, an edit and a write.

#include "attrpairs.h"

#include <QString>
#include <QStringList>

class TSchedEvent : private TAttrPairs {
public:
    TSchedEvent() = default;

    void Assign(const TSchedEvent *Source);
    using TAttrPairs::Clear;
    using TAttrPairs::Count;
    using TAttrPairs::NameAt;
    using TAttrPairs::ValueAt;
    using TAttrPairs::Has;
    using TAttrPairs::Get;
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
};
