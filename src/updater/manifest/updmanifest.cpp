/*
 * Builds, signs, checks and reads the manifest, a text that names a release and lists the SHA-256,
 * size and relative path of each file. On the making side BuildForFolder gathers the entries,
 * Build turns them into text and SignText signs exactly those bytes. On the reading side
 * LoadVerified opens both files through OpenPlainFile, checks the signature over the raw bytes and
 * only then lets Parse fill the manifest; FileMatches then holds a file against one entry. Release
 * numbers travel as one 64-bit value with 16 bits per part, so they compare as plain numbers.
 */
#include "updmanifest.h"

#include "updrelease.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvversion.h"

namespace UpdManifest {

namespace {
const QByteArray kHeader1 = QByteArrayLiteral("KVUPDATE 1");
const QByteArray kHeader2 = QByteArrayLiteral("KVUPDATE 2");
const QByteArray kRelease = QByteArrayLiteral("release ");

bool SodiumReady() {
    // Set up once, on first use; the result is kept, so a failure stays a failure for the whole
    // run.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QString ManifestName() { return QStringLiteral("update-manifest.txt"); }
QString SignatureName() { return QStringLiteral("update-manifest.sig"); }

const TEntry *TManifest::Find(const QString &Path) const {
    // Paths compare exactly, case included. The pointer leads into Entries and is good only until
    // that list changes.
    for (const TEntry &e : Entries)
        if (e.Path == Path)
            return &e;
    return nullptr;
}

bool ParseRelease(const QString &Text, quint64 &Release) {
    const QStringList parts = Text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return false;
    quint64 r = 0;
    for (int i = 0; i < 4; ++i) {
        uint v = 0;
        if (i < parts.size()) {
            const QString &p = parts[i];
            // Digits only: no sign, blank or "0x" that toUInt would take.
            bool ok = !p.isEmpty() && p.size() <= 5;
            for (const QChar c : p)
                ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            v = ok ? p.toUInt(&ok) : 0;
            if (!ok || v > 0xFFFF)
                return false;
        }
        // Runs for missing parts as well, so that the first part always ends up in the top 16
        // bits.
        r = (r << 16) | v;
    }
    Release = r;
    return true;
}

QString ReleaseText(quint64 Release) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg((Release >> 48) & 0xFFFF)
        .arg((Release >> 32) & 0xFFFF)
        .arg((Release >> 16) & 0xFFFF)
        .arg(Release & 0xFFFF);
}

namespace {
constexpr quint64 kOwnRelease = (quint64(KV_VERSION_MAJOR) << 48) | (quint64(KV_VERSION_MINOR) << 32) |
                                (quint64(KV_VERSION_PATCH) << 16) | quint64(KV_VERSION_BUILD + 0);

// The program's release as a line in its own file, where Update reads it
// (ReleaseLine's form: "KV-RELEASE:", 16 hex digits, a line end).
struct TReleaseLine {
    // Exactly 28 characters with no closing zero, so it must not be used as a C string.
    char Text[11 + 16 + 1];
};
constexpr TReleaseLine MakeReleaseLine() {
    TReleaseLine l{};
    const char marker[] = "KV-RELEASE:";
    for (int i = 0; i < 11; ++i)
        l.Text[i] = marker[i];
    for (int i = 0; i < 16; ++i)
        l.Text[11 + i] = "0123456789abcdef"[(kOwnRelease >> (4 * (15 - i))) & 0xF];
    l.Text[27] = '\n';
    return l;
}
// Nothing needs the text at run time, so the attribute tells the compiler to keep it in the object
// file all the same.
[[gnu::used]] constexpr TReleaseLine kReleaseLine = MakeReleaseLine();
} // namespace

quint64 OwnRelease() {
    // Read once through the line, so that it stays in the program's file.
    return kReleaseLine.Text[27] == '\n' ? kOwnRelease : 0;
}

bool SafeName(const QString &Name) {
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    // Control characters are refused because a line break in a name would split its manifest line
    // in two.
    for (const QChar c : Name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

bool SafeRelativePath(const QString &Path) {
    if (Path.isEmpty())
        return false;
    // A leading, trailing or doubled slash gives an empty part, which SafeName refuses; so an
    // absolute path fails here as well.
    for (const QString &part : Path.split(QLatin1Char('/')))
        if (!SafeName(part))
            return false;
    return true;
}

QByteArray Build(const TManifest &M) {
    // Writes the second header form, the one with a release line. The layout must stay in step
    // with Parse, and a change of even one byte makes an existing signature fail.
    QByteArray out = kHeader2 + '\n' + kRelease + ReleaseText(M.Release).toLatin1() + '\n';
    for (const TEntry &e : M.Entries)
        out += e.Sha256.toHex() + ' ' + QByteArray::number(e.Size) + ' ' + e.Path.toUtf8() + '\n';
    return out;
}

bool Parse(const QByteArray &Text, TManifest &M, QString &Error) {
    M.Entries.clear();
    M.Release = 0;
    QList<QByteArray> lines = Text.split('\n');
    // The line end after the last entry leaves one empty piece. Only that one is dropped; an empty
    // line elsewhere is an error.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || (lines.first() != kHeader1 && lines.first() != kHeader2)) {
        Error = QStringLiteral("manifest header missing");
        return false;
    }
    // The first header form has no release line: its entries start at once and Release stays 0.
    int first = 1;
    if (lines.first() == kHeader2) {
        quint64 r = 0;
        if (lines.size() < 2 || !lines[1].startsWith(kRelease) ||
            !ParseRelease(QString::fromLatin1(lines[1].mid(kRelease.size())), r)) {
            Error = QStringLiteral("manifest release line missing or not valid");
            return false;
        }
        M.Release = r;
        first = 2;
    }
    for (int i = first; i < lines.size(); ++i) {
        const QByteArray &l = lines[i];
        const int s1 = l.indexOf(' ');
        // Only the first two blanks separate fields, so a path may hold blanks itself: "<hash> 12
        // my file.txt" gives the path "my file.txt".
        const int s2 = s1 < 0 ? -1 : l.indexOf(' ', s1 + 1);
        bool ok = false;
        TEntry e;
        if (s2 > 0) {
            e.Sha256 = QByteArray::fromHex(l.left(s1));
            e.Size = l.mid(s1 + 1, s2 - s1 - 1).toLongLong(&ok);
            e.Path = QString::fromUtf8(l.mid(s2 + 1));
        }
        // With fewer than two blanks ok is still false. s1 must be 64, the length of a SHA-256 in
        // hex, and a path listed twice is refused, so Find has one answer for each path.
        if (!ok || s1 != 64 || e.Sha256.size() != 32 || e.Size < 0 || !SafeRelativePath(e.Path) ||
            M.Find(e.Path)) {
            Error = QStringLiteral("manifest line %1 is not valid").arg(i + 1);
            // One bad line empties the whole manifest, so a caller never sees half a list.
            M.Entries.clear();
            M.Release = 0;
            return false;
        }
        M.Entries.append(e);
    }
    return true;
}

bool VerifySignature(const QByteArray &Text, const QByteArray &SigFile, const QByteArray &PublicKey,
                     QString &Error) {
    // trimmed takes off the line end that SignText adds after the hex digits.
    const QByteArray sig = QByteArray::fromHex(SigFile.trimmed());
    // The lengths are checked first because the libsodium call takes bare pointers and reads fixed
    // sizes from the key and the signature.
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
    // Both as the plain files they name: a link is not followed, and a pipe
    // or device is refused at once instead of keeping the reader waiting.
    QFile mf, sf;
    bool notPlain = false;
    // The second open runs only if the first succeeded, so notPlain belongs to the file that
    // failed. If it is set, the more exact text from OpenPlainFile stays.
    if (!OpenPlainFile(ManifestFile, mf, Error, &notPlain) || !OpenPlainFile(SigFile, sf, Error, &notPlain)) {
        if (!notPlain)
            Error = QStringLiteral("manifest or signature missing");
        return false;
    }
    // Reads are bounded. A manifest longer than the limit is cut off, and a signature made over
    // the whole text does not fit the cut one.
    const QByteArray text = mf.read(MaxManifestBytes);
    const QByteArray sig = sf.read(MaxSignatureBytes);
    // The order matters: Parse sees only bytes whose signature verified, and M is not touched when
    // it did not.
    return VerifySignature(text, sig, PublicKey, Error) && Parse(text, M, Error);
}

// Sha256 and Size mean something only when true is returned; a read error can leave Size part way.
bool HashFile(const QString &File, QByteArray &Sha256, qint64 &Size) {
    QFile f;
    QString error;
    if (!SodiumReady() || !OpenPlainFile(File, f, error))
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

bool OpenPlainFile(const QString &Path, QFile &File, QString &Error, bool *NotPlain) {
    if (NotPlain)
        *NotPlain = false;
    // Without waiting for a writer (a pipe), and the name itself, not where a link leads.
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW, open reports a link as the last part of the path with ELOOP. That is
        // how a link is told from a missing or unreadable file.
        const bool link = errno == ELOOP;
        Error = Path + (link ? QStringLiteral(" is not a plain file") : QStringLiteral(" cannot be read: ") +
                                                                          QString::fromLocal8Bit(std::strerror(errno)));
        if (NotPlain)
            *NotPlain = link;
        return false;
    }
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so the file checked is the one
    // read later, even if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Error = Path + QStringLiteral(" is not a plain file");
        if (NotPlain)
            *NotPlain = true;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success File owns the descriptor and closes it; until then every way out of here has to
    // close it itself.
    if (!File.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Error = Path + QStringLiteral(" cannot be read");
        return false;
    }
    return true;
}

bool FileMatches(const QString &File, const TEntry &E, QString &Error) {
    QFile f;
    if (!SodiumReady()) {
        Error = QStringLiteral("cannot read ") + File;
        return false;
    }
    if (!OpenPlainFile(File, f, Error))
        return false;
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    qint64 size = 0;
    QByteArray buf(1 << 16, '\0');
    // One byte beyond the listed size is enough to know the file is too long.
    while (size <= E.Size) {
        const qint64 n = f.read(buf.data(), qMin<qint64>(buf.size(), E.Size + 1 - size));
        if (n < 0) {
            Error = QStringLiteral("cannot read ") + File;
            return false;
        }
        if (n == 0)
            break;
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char *>(buf.constData()), quint64(n));
        size += n;
    }
    QByteArray sha(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&st, reinterpret_cast<unsigned char *>(sha.data()));
    if (size != E.Size || sha != E.Sha256) {
        Error = QStringLiteral("does not match the manifest: ") + E.Path;
        return false;
    }
    return true;
}

bool CarriesKey(const QString &File, const QByteArray &PublicKey) {
    // A key of the wrong length must not be searched for: an empty one would leave the bare marker
    // as needle.
    if (PublicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // The key is looked for as hex text right after the marker, so the key's raw bytes alone do
    // not count.
    const QByteArray needle = KeyMarker() + PublicKey.toHex();
    return SearchProgram(File, needle.size(), [&needle](const QByteArray &Window) { return Window.contains(needle); });
}

QByteArray PublicKeyOf(const QByteArray &SecretKey) {
    if (!SodiumReady() || SecretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, '\0');
    // An Ed25519 secret key in libsodium's form carries its public key, so this takes it out and
    // needs no other input.
    if (crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(pub.data()),
                                     reinterpret_cast<const unsigned char *>(SecretKey.constData())) != 0)
        return QByteArray();
    return pub;
}

bool GenerateKeyPair(QByteArray &PublicKey, QByteArray &SecretKey) {
    if (!SodiumReady())
        return false;
    // libsodium writes through bare pointers, so both arrays need their full size before the call.
    PublicKey.resize(crypto_sign_PUBLICKEYBYTES);
    SecretKey.resize(crypto_sign_SECRETKEYBYTES);
    return crypto_sign_keypair(reinterpret_cast<unsigned char *>(PublicKey.data()),
                               reinterpret_cast<unsigned char *>(SecretKey.data())) == 0;
}

QByteArray SignText(const QByteArray &Text, const QByteArray &SecretKey) {
    // An empty result means that nothing was signed; a caller has to check for it before writing a
    // signature file.
    if (!SodiumReady() || SecretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(Text.constData()), quint64(Text.size()),
                         reinterpret_cast<const unsigned char *>(SecretKey.constData()));
    return sig.toHex() + '\n';
}

bool BuildForFolder(const QString &Dir, TManifest &M, QString &Error) {
    // Only the entries are replaced. M.Release stays as the caller set it, and Build writes that
    // value.
    M.Entries.clear();
    const QDir root(QFileInfo(Dir).absoluteFilePath());
    // Hidden and System are asked for so that dot files are listed and broken links show up to be
    // refused, not silently left out.
    QDirIterator it(root.absolutePath(), QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const QString rel = root.relativeFilePath(p);
        // One link or unsafe name, folders included, refuses the whole tree, since Parse would not
        // take such a path back.
        if (fi.isSymLink() || !SafeRelativePath(rel)) {
            Error = QStringLiteral("refused: ") + rel;
            return false;
        }
        // The manifest cannot list itself or its signature. The names are compared as relative
        // paths, so only the two at the top are left out; a file of the same name in a subfolder
        // is listed.
        if (fi.isFile() && rel != ManifestName() && rel != SignatureName())
            files << rel;
    }
    // The folder walk promises no order; sorting gives the same text for the same files each time.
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
