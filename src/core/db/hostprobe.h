#pragma once
// Host reachability: a short TCP connect before a connection that could block
// the user for long (file server, track database). A host that did not answer
// is remembered as down for a while, on the monotonic clock, so repeated
// attempts fail at once and a change of the wall clock cannot block a host.

#include <QString>

// Trimmed, lower-case host + ":" + port.
QString HostKey(const QString &Host, int Port);

// True when a connection attempt is worth making. Callers pass 2500 ms.
bool HostUsable(const QString &Host, int Port, int TimeoutMs);

// Probes on the global thread pool and returns at once; its only effect is on
// the failure memory (a failure blocks the host for 60 s, a success clears it).
void HostProbeAsync(const QString &Host, int Port);

// Internals, public for the tests.
bool HostProbe(const QString &Host, int Port, int TimeoutMs);
bool HostBlocked(const QString &Host, int Port);
void HostRemember(const QString &Host, int Port, bool Failed, int Seconds);
void HostFailCacheClear();

constexpr int HostProbeTimeoutMs = 2500;
constexpr int HostUsableFailSeconds = 15;
constexpr int HostAsyncFailSeconds = 60;
