#pragma once
// Per-user protection of secrets stored in INI files. A random key lives in
// a file only the user can read ($XDG_CONFIG_HOME/kalvora/protect.key, mode
// 0600, created on first use); values are sealed with libsodium's secretbox
// (XSalsa20-Poly1305, random nonce in front of the cipher text).

#include <QByteArray>
#include <QString>

namespace Protect {
// The sealed form of Plain; empty on failure (no key, library failure).
QByteArray Seal(const QByteArray &Plain);
// The opened form; Ok false when the blob is not ours or was altered.
QByteArray Open(const QByteArray &Sealed, bool *Ok);
// Where the key file lives; tests point it elsewhere.
QString KeyFilePath();
void SetKeyFilePathForTests(const QString &Path);
}
