#pragma once
// Helpers of the self-update tests: files, executables and a folder signed
// with the test key by the maker's tool.

#include "updater/manifest/updmanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace upd {

inline bool Write(const QString &Path, const QByteArray &Data) {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size();
}

inline QByteArray Read(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small shell program that records its arguments into "started.txt" beside itself.
inline QByteArray FakeProgram(const QByteArray &Tag) {
    return "#!/bin/sh\n# " + Tag + "\necho \"" + Tag + " $*\" > \"$(dirname \"$0\")/started.txt\"\n";
}

inline bool WriteProgram(const QString &Path, const QByteArray &Data) {
    return Write(Path, Data) && QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                                QFile::ExeOther);
}

// Signs Dir with the test key through kv-sign; the manifest lands in Dir.
inline bool SignFolder(const QString &Dir, QString *Output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("KV_SIGN_BIN"), {"sign", qEnvironmentVariable("KV_TEST_UPDATE_KEY"), Dir});
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (Output)
        *Output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

inline QString ManifestOf(const QString &Dir) { return Dir + "/" + UpdManifest::ManifestName(); }
inline QString SignatureOf(const QString &Dir) { return Dir + "/" + UpdManifest::SignatureName(); }

} // namespace upd
