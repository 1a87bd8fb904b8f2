#pragma once
// Reader of the playout system's list answers: elements of one kind, each with
// name="value" attributes. It reads what a hand-written XML answer holds and
// never fails; it stops reading an element where the text stops making sense.

#include <QString>
#include <functional>

struct TAttrScanOptions {
    QString Opening;          // "<item", "<Request", "<File"
    bool SlashFollows = false; // a "/" directly after the opening text also starts an element
    bool FirstOnly = false;    // only the first occurrence of the opening text is examined
};

// Called once per element; OnAttr once per attribute (value unescaped).
using TAttrElementStart = std::function<void()>;
using TAttrElementAttr = std::function<void(const QString &Name, const QString &Value)>;
using TAttrElementEnd = std::function<void()>;

// Returns the number of elements found. With FirstOnly an opening text that is
// not followed as required gives 0.
int ScanAttrElements(const QString &Text, const TAttrScanOptions &Options, const TAttrElementStart &OnStart,
                     const TAttrElementAttr &OnAttr, const TAttrElementEnd &OnEnd);
