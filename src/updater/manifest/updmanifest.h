#pragma once
// The signed list of every file of an update folder: relative path, size and
// SHA-256, signed with Ed25519. Nothing from an update folder is installed or
// started unless the list verifies against the built-in public key and the
// file matches its line.

#include <QByteArray>
#include <QList>
#include <QString>

class QFile;

namespace UpdManifest {

// The two files beside the update's files.
QString ManifestName();   // "update-manifest.txt"
QString SignatureName();  // "update-manifest.sig"
// Neither is ever read or downloaded beyond these sizes.
constexpr qint64 MaxManifestBytes = 16 * 1024 * 1024;
constexpr qint64 MaxSignatureBytes = 1024;

struct TEntry {
    QString Path;        // relative, "/"-separated
    qint64 Size = 0;
    QByteArray Sha256;   // 32 raw bytes
};

struct TManifest {
    // The release the folder holds; 0 for a manifest of format 1, which had none.
    quint64 Release = 0;
    QList<TEntry> Entries;
    // Exact, case-sensitive match of the relative path.
    const TEntry *Find(const QString &Path) const;
};

// The public key the program trusts (32 bytes), given to the build; empty when
// the build has none (self-update off). Defined in the generated updatekey.cpp.
QByteArray BuiltInPublicKey();
// A built program holds its key as this prefix followed by the key's 64 hex digits.
inline QByteArray KeyMarker() { return QByteArrayLiteral("KV-UPDATE-KEY:"); }
// File holds KeyMarker() followed by PublicKey in hex (read up to MaxProgramBytes).
constexpr qint64 MaxProgramBytes = qint64(1) << 30;
bool CarriesKey(const QString &File, const QByteArray &PublicKey);
// The public half of an Ed25519 secret key; empty when it is not one.
QByteArray PublicKeyOf(const QByteArray &SecretKey);

// A release is the program's four-part version "major.minor.patch.build"
// (each part 0 to 65535; missing parts are 0), packed into one number so that
// releases compare as numbers.
bool ParseRelease(const QString &Text, quint64 &Release);
QString ReleaseText(quint64 Release);
// The release of this build: the project version.
quint64 OwnRelease();

// A single name as a listing or the manifest may give it: not empty, not "."
// or "..", no "/", "\" or NUL (and no other control character).
bool SafeName(const QString &Name);
// A relative path of safe names joined with "/".
bool SafeRelativePath(const QString &Path);

// The manifest text: the header line "KVUPDATE 2", the line "release <a.b.c.d>",
// then "<sha256 hex> <size> <path>" lines. Format 1 (header "KVUPDATE 1", no
// release line) is still read, as release 0.
QByteArray Build(const TManifest &M);
bool Parse(const QByteArray &Text, TManifest &M, QString &Error);

// The signature file holds the 64-byte detached signature in hex.
bool VerifySignature(const QByteArray &Text, const QByteArray &SigFile, const QByteArray &PublicKey,
                     QString &Error);
// Reads both files, each as the plain file it names (OpenPlainFile: never
// through a link, never a pipe), checks the signature, then parses.
bool LoadVerified(const QString &ManifestFile, const QString &SigFile, const QByteArray &PublicKey,
                  TManifest &M, QString &Error);

// Hashes File, a plain file (OpenPlainFile).
bool HashFile(const QString &File, QByteArray &Sha256, qint64 &Size);
// Opens File for reading as the plain file it names: never through a link,
// and never a pipe or device, which could keep the reader waiting. False with
// the reason; NotPlain tells that something other than a plain file is there.
bool OpenPlainFile(const QString &Path, QFile &File, QString &Error, bool *NotPlain = nullptr);
// Size and hash of File equal the entry's (File a plain file, not a link).
bool FileMatches(const QString &File, const TEntry &E, QString &Error);

// The maker's side.
bool GenerateKeyPair(QByteArray &PublicKey, QByteArray &SecretKey);
QByteArray SignText(const QByteArray &Text, const QByteArray &SecretKey);   // hex signature line
// Every regular file below Dir except the two manifest files; a symbolic link
// or an unsafe name fails the whole folder.
bool BuildForFolder(const QString &Dir, TManifest &M, QString &Error);

} // namespace UpdManifest
