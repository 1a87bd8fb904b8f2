/*
 * Compares an SSH session's host key with an OpenSSH known-hosts file, writes that key into the
 * file, and gives its fingerprint for display. Checking and storing both take the key from the
 * session as a borrowed view and ask libssh2 for the verdict through one shared helper, so they
 * agree on what counts as a changed key. The whole file is read before anything is decided, and a
 * file that cannot be read stops either path early. Nothing is kept between calls, so the session
 * must already hold the server's key, that is, its handshake must be done.
 */
#include "knownhosts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <libssh2.h>

namespace {
// The session and the known-hosts functions of libssh2 number key types differently; this maps one
// to the other. A type without a case becomes UNKNOWN, which Valid() turns into an early stop in
// both callers.
int KeyBits(int HostKeyType) {
    switch (HostKeyType) {
    case LIBSSH2_HOSTKEY_TYPE_RSA: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS: return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519: return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default: return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

// A view, not an owner: Key points into memory of the session, so it must not be freed or used
// after the session is gone.
struct THostKey {
    const char *Key = nullptr;
    size_t Len = 0;
    int Bits = 0;
    bool Valid() const { return Key && Len > 0 && Bits != LIBSSH2_KNOWNHOST_KEY_UNKNOWN; }
};

THostKey SessionKey(LIBSSH2_SESSION *S) {
    THostKey k;
    int type = 0;
    k.Key = libssh2_session_hostkey(S, &k.Len, &type);
    k.Bits = KeyBits(type);
    return k;
}

// Host goes in plain with the port beside it, since libssh2 builds the "[host]:port" name itself.
// The type bits in K limit the comparison to keys of that type: a host listed with only an RSA key
// gives NOTFOUND for an ED25519 key, not MISMATCH.
int CheckIn(LIBSSH2_KNOWNHOSTS *Hosts, const QString &Host, int Port, const THostKey &K) {
    const QByteArray h = Host.toUtf8();
    libssh2_knownhost *found = nullptr;
    return libssh2_knownhost_checkp(Hosts, h.constData(), Port, K.Key, K.Len,
                                    LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | K.Bits, &found);
}

bool ReadWhole(const QString &File, QByteArray &Data) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    Data = f.readAll();
    // readAll() returns what it got even when reading breaks off, so only the error state tells a
    // short read from a whole file.
    return f.error() == QFileDevice::NoError;
}
}

QString KnownHostName(const QString &Host, int Port) {
    return Port == 22 ? Host : QStringLiteral("[%1]:%2").arg(Host).arg(Port);
}

TKnownHostsResult CheckKnownHost(LIBSSH2_SESSION *Session, const QString &File, const QString &Host, int Port) {
    TKnownHostsResult r;
    if (!QFileInfo::exists(File)) {
        QFile f(File);
        // NewOnly makes the open fail if the file has appeared since the check above, so existing
        // entries are never truncated.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            r.ReadFailed = true;
            r.Detail = QStringLiteral("known-hosts file cannot be created: ") + File;
            return r;
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QByteArray data;
    if (!ReadWhole(File, data)) {
        r.ReadFailed = true;
        r.Detail = QStringLiteral("known-hosts file cannot be read: ") + File;
        return r;
    }
    // From here on an early return leaves ReadFailed false and Check at its default, Failure: the
    // file was fine, the key could not be checked.
    const THostKey k = SessionKey(Session);
    if (!k.Valid()) {
        r.Detail = QStringLiteral("unknown host key type");
        return r;
    }
    LIBSSH2_KNOWNHOSTS *hosts = libssh2_knownhost_init(Session);
    if (!hosts) {
        r.Detail = QStringLiteral("libssh2_knownhost_init failed");
        return r;
    }
    // Line by line, so that one line the SSH layer does not understand (a
    // comment, a marker, another key type) does not fail the whole file.
    for (const QByteArray &line : data.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.isEmpty() || t.startsWith('#'))
            continue;
        libssh2_knownhost_readline(hosts, t.constData(), size_t(t.size()), LIBSSH2_KNOWNHOST_FILE_OPENSSH);
    }
    switch (CheckIn(hosts, Host, Port, k)) {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH: r.Check = THostKeyCheck::Known; break;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH: r.Check = THostKeyCheck::Changed; break;
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND: r.Check = THostKeyCheck::NotListed; break;
    default: r.Check = THostKeyCheck::Failure; r.Detail = QStringLiteral("host key check failed"); break;
    }
    libssh2_knownhost_free(hosts);
    return r;
}

bool StoreKnownHost(LIBSSH2_SESSION *Session, const QString &File, const QString &Host, int Port, QString &Error) {
    QByteArray old;
    if (QFileInfo::exists(File) && !ReadWhole(File, old)) {
        Error = QStringLiteral("known-hosts file cannot be read, not written: ") + File;
        return false;
    }
    const THostKey k = SessionKey(Session);
    if (!k.Valid()) {
        Error = QStringLiteral("unknown host key type");
        return false;
    }
    // The new line, in OpenSSH form.
    LIBSSH2_KNOWNHOSTS *mine = libssh2_knownhost_init(Session);
    if (!mine) {
        Error = QStringLiteral("libssh2_knownhost_init failed");
        return false;
    }
    // The add call takes no port, so the name must carry it: port 2222 on "example.org" is stored
    // as "[example.org]:2222".
    const QByteArray name = KnownHostName(Host, Port).toUtf8();
    libssh2_knownhost *added = nullptr;
    int rc = libssh2_knownhost_addc(mine, name.constData(), nullptr, k.Key, k.Len, nullptr, 0,
                                    LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | k.Bits, &added);
    QByteArray newLine(4096, '\0');
    size_t outLen = 0;
    if (rc == 0)
        rc = libssh2_knownhost_writeline(mine, added, newLine.data(), size_t(newLine.size()), &outLen,
                                         LIBSSH2_KNOWNHOST_FILE_OPENSSH);
    // Freed before rc is looked at, so both outcomes release it; the finished line already lies in
    // newLine. rc covers the add as well as the write, including a line too long for the buffer.
    libssh2_knownhost_free(mine);
    if (rc != 0) {
        Error = QStringLiteral("host key line could not be built");
        return false;
    }
    newLine.truncate(qsizetype(outLen));
    if (!newLine.endsWith('\n'))
        newLine += '\n';

    // Keep every old line except those that name this host with another key
    // of the same type (the stale entry).
    QByteArray out;
    for (const QByteArray &line : old.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.isEmpty())
            continue;
        bool stale = false;
        if (!t.startsWith('#')) {
            // Each old line gets a collection of its own, so that the verdict concerns this line
            // alone. If the collection cannot be made or the line not parsed, stale stays false
            // and the line is kept.
            LIBSSH2_KNOWNHOSTS *one = libssh2_knownhost_init(Session);
            if (one && libssh2_knownhost_readline(one, t.constData(), size_t(t.size()),
                                                  LIBSSH2_KNOWNHOST_FILE_OPENSSH) == 0)
                stale = CheckIn(one, Host, Port, k) == LIBSSH2_KNOWNHOST_CHECK_MISMATCH;
            if (one)
                libssh2_knownhost_free(one);
        }
        if (!stale)
            out += line + '\n';
    }
    out += newLine;
    QSaveFile f(File);
    if (!f.open(QIODevice::WriteOnly)) {
        Error = QStringLiteral("known-hosts file cannot be written: ") + File;
        return false;
    }
    // The result needs no check here: QSaveFile remembers a write error and commit() then fails,
    // leaving the old file in place.
    f.write(out);
    if (!f.commit()) {
        Error = QStringLiteral("known-hosts file cannot be written: ") + File;
        return false;
    }
    return true;
}

QString HostKeyFingerprint(LIBSSH2_SESSION *Session) {
    const char *hash = libssh2_hostkey_hash(Session, LIBSSH2_HOSTKEY_HASH_SHA256);
    if (!hash)
        return QString();
    // The hash is raw bytes and may contain zeros, so its length is given outright. 32 bytes make
    // 43 Base64 characters once the one "=" is dropped.
    QByteArray b64 = QByteArray(hash, 32).toBase64(QByteArray::OmitTrailingEquals);
    return QStringLiteral("SHA256:") + QString::fromLatin1(b64);
}
