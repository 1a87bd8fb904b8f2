#pragma once
// The signed list of every file of an update folder: relative path, size and
// SHA-256, signed with Ed25519. Nothing from an update folder is installed or
// started unless the list verifies against the built-in public key and the
// file matches its line.

#include <QByteArray>
#include <QList>
#include <QString>

namespace UpdManifest {

// The two files beside the update's files.
QString ManifestName();   // "update-manifest.txt"
QString SignatureName();  // "update-manifest.sig"

struct TEntry {
    QString Path;        // relative, "/"-separated
    qint64 Size = 0;
    QByteArray Sha256;   // 32 raw bytes
};

struct TManifest {
    QList<TEntry> Entries;
    // Exact, case-sensitive match of the relative path.
    const TEntry *Find(const QString &Path) const;
};

// The public key the program trusts (32 bytes). Defined in updatekey.cpp.
QByteArray BuiltInPublicKey();

// A single name as a listing or the manifest may give it: not empty, not "."
// or "..", no "/", "\" or NUL (and no other control character).
bool SafeName(const QString &Name);
// A relative path of safe names joined with "/".
bool SafeRelativePath(const QString &Path);

// The manifest text: a header line, then "<sha256 hex> <size> <path>" lines.
QByteArray Build(const TManifest &M);
bool Parse(const QByteArray &Text, TManifest &M, QString &Error);

// The signature file holds the 64-byte detached signature in hex.
bool VerifySignature(const QByteArray &Text, const QByteArray &SigFile, const QByteArray &PublicKey,
                     QString &Error);
// Reads both files, checks the signature, then parses.
bool LoadVerified(const QString &ManifestFile, const QString &SigFile, const QByteArray &PublicKey,
                  TManifest &M, QString &Error);

bool HashFile(const QString &File, QByteArray &Sha256, qint64 &Size);
// Size and hash of File equal the entry's.
bool FileMatches(const QString &File, const TEntry &E, QString &Error);

// The maker's side.
bool GenerateKeyPair(QByteArray &PublicKey, QByteArray &SecretKey);
QByteArray SignText(const QByteArray &Text, const QByteArray &SecretKey);   // hex signature line
// Every regular file below Dir except the two manifest files; a symbolic link
// or an unsafe name fails the whole folder.
bool BuildForFolder(const QString &Dir, TManifest &M, QString &Error);

} // namespace UpdManifest
