/*
 * Seals and opens byte strings with one secret key kept in a file. Both directions start
 * libsodium, take gKeyLock and fetch the key through LoadKey, which serves it from memory while
 * the path is unchanged and otherwise reads or creates the file. A sealed blob carries its own
 * nonce in front of the tag and cipher text, so opening needs only the blob and the same key.
 */
#include "protect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Held by Seal and Open around LoadKey, which takes no lock itself; the mutex is not recursive, so
// LoadKey must not lock it again.
QMutex gKeyLock;
QString gKeyPathOverride;
QByteArray gKey;
QString gKeyLoadedFrom;

QString DefaultKeyPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kalvora/protect.key");
}

// Loads the key, creating it on first use. Empty on failure.
QByteArray LoadKey() {
    const QString path = Protect::KeyFilePath();
    // The cached key counts only for the path it came from, so a changed XDG_CONFIG_HOME leads to
    // a fresh load.
    if (!gKey.isEmpty() && gKeyLoadedFrom == path)
        return gKey;
    gKey.clear();
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0700);
        QByteArray key(crypto_secretbox_KEYBYTES, '\0');
        randombytes_buf(key.data(), key.size());
        // O_EXCL: when another process creates the key at the same moment, use theirs.
        int wfd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (wfd >= 0) {
            const bool ok = ::write(wfd, key.constData(), key.size()) == key.size();
            ::fsync(wfd);
            ::close(wfd);
            if (!ok) {
                ::unlink(native.constData());
                return {};
            }
        }
        // Reopened by path whether this call created the file or another process did, so both
        // cases pass the same checks and use the bytes on disk.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
    }
    struct stat st{};
    // 077 covers the group and other bits: 0600 passes, while 0640 leaves 040 and is refused.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        // A key others can read protects nothing; refuse it.
        ::close(fd);
        return {};
    }
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != key.size())
        return {};
    gKey = key;
    gKeyLoadedFrom = path;
    return gKey;
}
} // namespace

namespace Protect {

QString KeyFilePath() {
    return gKeyPathOverride.isEmpty() ? DefaultKeyPath() : gKeyPathOverride;
}

void SetKeyFilePathForTests(const QString &Path) {
    QMutexLocker lock(&gKeyLock);
    gKeyPathOverride = Path;
    gKey.clear();
}

QByteArray Seal(const QByteArray &Plain) {
    if (sodium_init() < 0)
        return {};
    QMutexLocker lock(&gKeyLock);
    const QByteArray key = LoadKey();
    if (key.isEmpty())
        return {};
    // With a 24-byte nonce and a 16-byte tag, 5 plain bytes become a 45-byte blob.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + Plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(Plain.constData()), Plain.size(), nonce,
                              reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return {};
    return out;
}

QByteArray Open(const QByteArray &Sealed, bool *Ok) {
    if (Ok)
        *Ok = false;
    if (sodium_init() < 0)
        return {};
    // Keeps the size computed for plain from going negative; a blob of exactly 40 bytes is the
    // sealed form of empty input.
    if (Sealed.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    QMutexLocker lock(&gKeyLock);
    const QByteArray key = LoadKey();
    if (key.isEmpty())
        return {};
    const auto *nonce = reinterpret_cast<const unsigned char *>(Sealed.constData());
    const qsizetype clen = Sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(clen - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, clen, nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return {};
    // Ok tells a genuine empty value from a failure, since both return no bytes.
    if (Ok)
        *Ok = true;
    return plain;
}

} // namespace Protect
