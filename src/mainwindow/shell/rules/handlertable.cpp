/*
 * Maps handler names to code and keeps a separate list of the bindings that use them. Bind does
 * not check that its name is registered; a missing one shows only when Run looks it up.
 */
#include "handlertable.h"

#include "core/log.h"

// A second Set under the same name replaces the first handler.
void THandlerTable::Set(const QString &Name, THandler Fn) { FHandlers.insert(Name, std::move(Fn)); }

bool THandlerTable::Registered(const QString &Name) const {
    auto it = FHandlers.constFind(Name);
    // An empty function counts as not registered, as in Run.
    return it != FHandlers.constEnd() && *it;
}

bool THandlerTable::Run(const QString &Name, const THandlerCall &Call) {
    auto it = FHandlers.constFind(Name);
    if (it == FHandlers.constEnd() || !*it) {
        // An empty name fails without a log entry.
        if (!Name.isEmpty() && !FLoggedMissing.contains(Name)) {
            FLoggedMissing.insert(Name);
            const QString from = Call.Sender ? Call.Sender->objectName() : QString();
            WriteLog(false, QStringLiteral("MainFrm"), QStringLiteral("RunHandler"),
                     QStringLiteral("no handler registered: ") + Name,
                     from.isEmpty() ? QString() : QStringLiteral("Sender: ") + from);
        }
        return false;
    }
    // A copy: the handler may replace itself while it runs.
    const THandler fn = *it;
    fn(Call);
    return true;
}

QStringList THandlerTable::RegisteredNames() const {
    QStringList r;
    for (auto it = FHandlers.constBegin(); it != FHandlers.constEnd(); ++it)
        if (*it)
            r << it.key();
    // QHash has no fixed order; sorting makes the result repeatable.
    r.sort();
    return r;
}

void THandlerTable::Bind(const QString &Control, const QString &Event, const QString &Name) {
    // The line breaks keep the parts apart: "ab" + "c" and "a" + "bc" give different keys.
    const QString key = Control + QLatin1Char('\n') + Event + QLatin1Char('\n') + Name;
    if (FBindingKeys.contains(key))
        return;
    FBindingKeys.insert(key);
    FBindings.append({Control, Event, Name});
}
