#pragma once
// The SSH host-key check against an OpenSSH known-hosts file, and the
// atomic update of that file.

#include <QString>

typedef struct _LIBSSH2_SESSION LIBSSH2_SESSION;

enum class THostKeyCheck { Known, Changed, NotListed, Failure };

struct TKnownHostsResult {
    THostKeyCheck Check = THostKeyCheck::Failure;
    // The file could not be read (or created): it must not be written back,
    // or the entries it holds would be lost.
    bool ReadFailed = false;
    QString Detail;
};

// The "[host]:port" (or plain host for port 22) form of a known-hosts entry.
QString KnownHostName(const QString &Host, int Port);
// Compares the session's host key with the file; creates the file empty
// (mode 0600) when it is missing.
TKnownHostsResult CheckKnownHost(LIBSSH2_SESSION *Session, const QString &File, const QString &Host, int Port);
// Stores the session's host key for Host and Port; a stale entry of the same
// key type for that host is replaced. The file is rewritten atomically and
// lines the SSH layer cannot parse are kept as they stand.
bool StoreKnownHost(LIBSSH2_SESSION *Session, const QString &File, const QString &Host, int Port, QString &Error);
// "SHA256:" and the unpadded Base64 of the host key's SHA-256 hash.
QString HostKeyFingerprint(LIBSSH2_SESSION *Session);
