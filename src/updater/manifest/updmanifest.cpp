#include "updmanifest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace UpdManifest {

namespace {
const QByteArray kHeader = QByteArrayLiteral("KVUPDATE 1");

bool SodiumReady() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QString ManifestName() { return QStringLiteral("update-manifest.txt"); }
QString SignatureName() { return QStringLiteral("update-manifest.sig"); }

const TEntry *TManifest::Find(const QString &Path) const {
    for (const TEntry &e : Entries)
        if (e.Path == Path)
            return &e;
    return nullptr;
}

bool SafeName(const QString &Name) {
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    for (const QChar c : Name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

bool SafeRelativePath(const QString &Path) {
    if (Path.isEmpty())
        return false;
    for (const QString &part : Path.split(QLatin1Char('/')))
        if (!SafeName(part))
            return false;
    return true;
}

QByteArray Build(const TManifest &M) {
    QByteArray out = kHeader + '\n';
    for (const TEntry &e : M.Entries)
        out += e.Sha256.toHex() + ' ' + QByteArray::number(e.Size) + ' ' + e.Path.toUtf8() + '\n';
    return out;
}

bool Parse(const QByteArray &Text, TManifest &M, QString &Error) {
    M.Entries.clear();
    QList<QByteArray> lines = Text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first() != kHeader) {
        Error = QStringLiteral("manifest header missing");
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &l = lines[i];
        const int s1 = l.indexOf(' ');
        const int s2 = s1 < 0 ? -1 : l.indexOf(' ', s1 + 1);
        bool ok = false;
        TEntry e;
        if (s2 > 0) {
            e.Sha256 = QByteArray::fromHex(l.left(s1));
            e.Size = l.mid(s1 + 1, s2 - s1 - 1).toLongLong(&ok);
            e.Path = QString::fromUtf8(l.mid(s2 + 1));
        }
        if (!ok || s1 != 64 || e.Sha256.size() != 32 || e.Size < 0 || !SafeRelativePath(e.Path) ||
            M.Find(e.Path)) {
            Error = QStringLiteral("manifest line %1 is not valid").arg(i + 1);
            M.Entries.clear();
            return false;
        }
        M.Entries.append(e);
    }
    return true;
}

bool VerifySignature(const QByteArray &Text, const QByteArray &SigFile, const QByteArray &PublicKey,
                     QString &Error) {
    const QByteArray sig = QByteArray::fromHex(SigFile.trimmed());
    if (!SodiumReady() || PublicKey.size() != crypto_sign_PUBLICKEYBYTES || sig.size() != crypto_sign_BYTES) {
        Error = QStringLiteral("manifest signature missing or malformed");
        return false;
    }
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                    reinterpret_cast<const unsigned char *>(Text.constData()),
                                    quint64(Text.size()),
                                    reinterpret_cast<const unsigned char *>(PublicKey.constData())) != 0) {
        Error = QStringLiteral("manifest signature does not verify");
        return false;
    }
    return true;
}

bool LoadVerified(const QString &ManifestFile, const QString &SigFile, const QByteArray &PublicKey,
                  TManifest &M, QString &Error) {
    QFile mf(ManifestFile), sf(SigFile);
    if (!mf.open(QIODevice::ReadOnly) || !sf.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("manifest or signature missing");
        return false;
    }
    const QByteArray text = mf.read(16 * 1024 * 1024);
    const QByteArray sig = sf.read(1024);
    return VerifySignature(text, sig, PublicKey, Error) && Parse(text, M, Error);
}

bool HashFile(const QString &File, QByteArray &Sha256, qint64 &Size) {
    QFile f(File);
    if (!SodiumReady() || !f.open(QIODevice::ReadOnly))
        return false;
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    Size = 0;
    QByteArray buf(1 << 16, '\0');
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char *>(buf.constData()), quint64(n));
        Size += n;
    }
    Sha256.resize(crypto_hash_sha256_BYTES);
    crypto_hash_sha256_final(&st, reinterpret_cast<unsigned char *>(Sha256.data()));
    return true;
}

bool FileMatches(const QString &File, const TEntry &E, QString &Error) {
    QByteArray sha;
    qint64 size = 0;
    if (!HashFile(File, sha, size)) {
        Error = QStringLiteral("cannot read ") + File;
        return false;
    }
    if (size != E.Size || sha != E.Sha256) {
        Error = QStringLiteral("does not match the manifest: ") + E.Path;
        return false;
    }
    return true;
}

bool GenerateKeyPair(QByteArray &PublicKey, QByteArray &SecretKey) {
    if (!SodiumReady())
        return false;
    PublicKey.resize(crypto_sign_PUBLICKEYBYTES);
    SecretKey.resize(crypto_sign_SECRETKEYBYTES);
    return crypto_sign_keypair(reinterpret_cast<unsigned char *>(PublicKey.data()),
                               reinterpret_cast<unsigned char *>(SecretKey.data())) == 0;
}

QByteArray SignText(const QByteArray &Text, const QByteArray &SecretKey) {
    if (!SodiumReady() || SecretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(Text.constData()), quint64(Text.size()),
                         reinterpret_cast<const unsigned char *>(SecretKey.constData()));
    return sig.toHex() + '\n';
}

bool BuildForFolder(const QString &Dir, TManifest &M, QString &Error) {
    M.Entries.clear();
    const QDir root(QFileInfo(Dir).absoluteFilePath());
    QDirIterator it(root.absolutePath(), QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const QString rel = root.relativeFilePath(p);
        if (fi.isSymLink() || !SafeRelativePath(rel)) {
            Error = QStringLiteral("refused: ") + rel;
            return false;
        }
        if (fi.isFile() && rel != ManifestName() && rel != SignatureName())
            files << rel;
    }
    files.sort();
    for (const QString &rel : files) {
        TEntry e;
        e.Path = rel;
        if (!HashFile(root.filePath(rel), e.Sha256, e.Size)) {
            Error = QStringLiteral("cannot read ") + rel;
            return false;
        }
        M.Entries.append(e);
    }
    return true;
}

} // namespace UpdManifest
