#pragma once
// Helpers of the self-update tests: files, executables and a folder signed
// with the test key by the maker's tool.

#include "updater/manifest/updmanifest.h"
#include "updater/manifest/updrelease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

// The line by which a built program names the key it trusts: here the test key.
inline QByteArray TestKeyLine() {
    QFile f(qEnvironmentVariable("KV_TEST_UPDATE_KEY"));
    const QByteArray secret = f.open(QIODevice::ReadOnly) ? QByteArray::fromHex(f.readAll().trimmed()) : QByteArray();
    return UpdManifest::KeyMarker() + UpdManifest::PublicKeyOf(secret).toHex() + "\n";
}

// The release a test program runs as, and the next one.
inline quint64 Installed() { return UpdManifest::OwnRelease(); }

// A small shell program that records its arguments into "started.txt" beside
// itself; it carries the test key and its release (0: none) as a built
// program would.
inline QByteArray FakeProgram(const QByteArray &Tag, quint64 Release = Installed()) {
    return "#!/bin/sh\n# " + Tag + "\n# " + TestKeyLine() +
           (Release ? "# " + UpdManifest::ReleaseLine(Release) : QByteArray()) + "echo \"" + Tag +
           " $*\" > \"$(dirname \"$0\")/started.txt\"\n";
}

// The program of the next release, as the maker signs it.
inline QByteArray NewProgram(const QByteArray &Tag, quint64 Release = Installed() + 1) {
    return FakeProgram(Tag, Release);
}

inline bool WriteProgram(const QString &Path, const QByteArray &Data) {
    return Write(Path, Data) && QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                                QFile::ExeOther);
}

inline QString NextRelease() { return UpdManifest::ReleaseText(Installed() + 1); }

// Signs Dir with the test key through kv-sign as Release; the manifest lands in Dir.
inline bool SignFolder(const QString &Dir, QString *Output = nullptr, const QString &Release = NextRelease()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("KV_SIGN_BIN"), {"sign", qEnvironmentVariable("KV_TEST_UPDATE_KEY"), Dir, Release});
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (Output)
        *Output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// A program folder in local mode whose profile's update folder holds a new
// "Kalvora" (signed by the test).
struct TUpdateSite {
    explicit TUpdateSite(const QString &ProgDir) : Prog(ProgDir) {
        Server = Root.path() + "/update";
        WriteProgram(Prog + "/Kalvora", FakeProgram("old"));
        WriteProgram(Server + "/Kalvora", NewProgram("new version"));
        Write(Server + "/Readme.txt", "what is new");
        Write(Prog + "/Servers.ini",
              ("[Server:Standard]\nFTP-Passive=4\nRoot-Count=1\nRoot1-Ftp=/\nRoot1-Drive=E:\\\nRoot1-Local=" +
               Root.path() + "/\nUpdate-Folder=/update/\n")
                  .toUtf8());
    }
    QString Prog, Server;
    QTemporaryDir Root;
};

inline QString ManifestOf(const QString &Dir) { return Dir + "/" + UpdManifest::ManifestName(); }
inline QString SignatureOf(const QString &Dir) { return Dir + "/" + UpdManifest::SignatureName(); }

} // namespace upd
