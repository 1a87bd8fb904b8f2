#pragma once
// A host name looked up within a bound and with a cancel. The system's
// lookup (getaddrinfo) can neither be bounded nor stopped: it runs on a
// thread of its own, and the caller waits for it in slices that look at the
// bound and the cancel. An answer that comes after the caller has given up
// is dropped on that thread.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>

struct addrinfo;

struct TNameLookup {
    bool Ok = false;
    QString Error;
    QList<QHostAddress> Addresses; // in the order the system gave them
};

// Looks Host up for a TCP connection; gives up after TimeoutMs or once
// Cancelled (may be empty) returns true.
TNameLookup LookupHostName(const QString &Host, int TimeoutMs, const std::function<bool()> &Cancelled = {});

// Tests: a resolver in place of getaddrinfo (empty: the system's again).
using TResolver = std::function<int(const char *Host, const addrinfo *Hints, addrinfo **Result)>;
void SetResolverForTests(TResolver Resolver);
