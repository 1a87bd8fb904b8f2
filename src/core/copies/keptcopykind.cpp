/*
 * Holds the registered kinds in one list and asks them in order of registration; the first that
 * recognises a copy decides its kind, text and openability.
 */
#include "keptcopykind.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace {
struct TRegistered {
    QPointer<QObject> Owner;
    TKeptCopyKind Kind;
};

QList<TRegistered> &Kinds() {
    static QList<TRegistered> k;
    return k;
}

// The kinds whose owners live, in the order they were registered.
QList<TKeptCopyKind> Living() {
    // Kinds are returned by value, so a callback that registers a kind does not disturb the
    // caller's loop.
    QList<TKeptCopyKind> out;
    for (const TRegistered &r : Kinds())
        if (r.Owner)
            out << r.Kind;
    return out;
}
} // namespace

void RegisterKeptCopyKind(QObject *Owner, TKeptCopyKind Kind) {
    if (!Owner || Kind.Id.isEmpty() || !Kind.Recognise)
        return;
    // Entries of dead owners go here too. This must run before Kind is moved from, as the
    // comparison reads its Id.
    Kinds().removeIf([&Kind](const TRegistered &R) { return !R.Owner || R.Kind.Id == Kind.Id; });
    Kinds().append({Owner, std::move(Kind)});
}

std::optional<TKeptCopy> RecogniseKeptCopy(const TKeptCopyFile &File) {
    for (const TKeptCopyKind &k : Living()) {
        const std::optional<TKeptCopySaid> said = k.Recognise(File);
        if (!said)
            continue;
        TKeptCopy c;
        c.File = File;
        c.Kind = k.Id;
        c.Said = said->Said;
        c.Openable = said->Openable && bool(k.Open);
        return c;
    }
    return std::nullopt;
}

TKeptCopyOpen KeptCopyOpener(const QString &Kind) {
    for (const TKeptCopyKind &k : Living())
        if (k.Id == Kind)
            return k.Open;
    return {};
}
