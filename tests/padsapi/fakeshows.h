#pragma once
// Stands in for the Launchpad host's show handlers (the host is not built
// yet): the shows of the pad sets, the current one, and a switch to the
// first set of a show (blanks and case do not matter).

#include "pads/api/apitypes.h"
#include "pads/api/remoteapi.h"

struct TFakeShows {
    QStringList Shows;
    QString Current;
    bool Loaded = true;  // a pad store is loaded
    QStringList Written; // what the switches were asked for

    TApiReadShows Reader() {
        return [this](QString &C, QStringList &S) {
            if (!Loaded)
                return false;
            C = Current;
            S = Shows;
            return true;
        };
    }
    TApiWriteShow Writer() {
        return [this](const QString &Show, QString &Canonical) {
            Written << Show;
            if (!Loaded)
                return false;
            for (const QString &s : Shows)
                if (s.trimmed().compare(Show.trimmed(), Qt::CaseInsensitive) == 0) {
                    Current = Canonical = s.trimmed();
                    return true;
                }
            return false;
        };
    }
    // As the host does when it is created.
    void Register() { SetApiShowHandlers(Reader(), Writer()); }
};
