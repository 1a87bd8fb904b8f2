/*
 * Files and folders lie in two containers behind one mutex, shared by the test's own calls and the
 * sessions, so what one session writes another reads at once. Put and Upload go through Store,
 * which calls the hook and stamps the time; Rename moves the entry itself and calls the hook on
 * its own. Sessions need full paths, since ChangeDir refuses, and they report a missing file or
 * folder as false with the reason in LastError. The server must outlive its sessions, which hold a
 * reference to it.
 */
#pragma once
// A file server in memory for tests of the write routine and the editors:
// files by full path with a modification time that moves on with every
// write, sessions on it like a real server's (a rename replaces a file of
// the new name without a word, as many servers' do), and a hook that sees
// every file replaced.

#include "files/ifilesession.h"

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QDateTime>
#include <functional>

class TMemServer {
public:
    struct TFile {
        QByteArray Data;
        QDateTime Mod;
    };

    void Put(const QString &Path, const QByteArray &Data) {
        QMutexLocker l(&FLock);
        Store(Path, Data);
    }
    bool Has(const QString &Path) const {
        QMutexLocker l(&FLock);
        return FFiles.contains(Path);
    }
    QByteArray Get(const QString &Path) const {
        QMutexLocker l(&FLock);
        return FFiles.value(Path).Data;
    }
    QMap<QString, TFile> Files() const {
        QMutexLocker l(&FLock);
        return FFiles;
    }
    void MakeDir(const QString &Path) {
        QMutexLocker l(&FLock);
        FDirs.insert(Path);
    }

    // Sees a file replaced (its path and what it held), under the lock.
    std::function<void(const QString &Path, const TFile &Old)> OnReplace;
    // Uploads fail (the server refuses them), in these words when given.
    bool FailUploads = false;
    // Upload hands these words to the session's LastPeerReason, while LastError says only that it
    // was refused. Put ignores both settings, so a test can still place files.
    QString RefusalWords;
    // Every folder exists (empty where it holds nothing).
    bool AnyFolder = false;

private:
    // Sessions lock FLock themselves and then work on the containers directly; calling Put or Get
    // with the lock held would deadlock.
    friend class TMemFileSession;
    // "/a/b.mp3" gives "/a"; "/b.mp3" and a name without a slash both give "/", as does "/"
    // itself.
    static QString Parent(const QString &Path) {
        const qsizetype s = Path.lastIndexOf(QLatin1Char('/'));
        return s <= 0 ? QStringLiteral("/") : Path.left(s);
    }
    // The caller holds FLock. The mutex is not recursive, so a hook that calls Put, Get or Files
    // would wait for itself. The hook runs before the insert, while the old contents are still
    // there to show.
    void Store(const QString &Path, const QByteArray &Data) {
        if (FFiles.contains(Path) && OnReplace)
            OnReplace(Path, FFiles.value(Path));
        // The time comes from the count of writes, not from the real clock: the first write gets
        // second 1700000001, the next 1700000002. Two quick writes so differ even when compared in
        // whole seconds.
        FFiles.insert(Path, {Data, QDateTime::fromSecsSinceEpoch(1700000000 + ++FClock, Qt::UTC)});
    }
    bool DirExists(const QString &Dir) const {
        if (AnyFolder || Dir == QLatin1String("/") || FDirs.contains(Dir))
            return true;
        // A folder also exists through any file below it, at any depth. The added slash keeps
        // "/ab/x" from proving that "/a" exists.
        for (auto it = FFiles.cbegin(); it != FFiles.cend(); ++it)
            if (it.key().startsWith(Dir + QLatin1Char('/')))
                return true;
        return false;
    }
    mutable QMutex FLock;
    QMap<QString, TFile> FFiles;
    QSet<QString> FDirs;
    qint64 FClock = 0;
};

class TMemFileSession : public IFileSession {
public:
    explicit TMemFileSession(TMemServer &Server) : FS(Server) {}
    // There is no connection state: a session works from its construction on, and Disconnect
    // changes nothing.
    bool Connect() override { return true; }
    void Disconnect() override {}
    bool IsConnected() const override { return true; }
    QString StateTag() const override { return QStringLiteral("A|"); }
    TFileServerId ServerId() const override { return Server; }
    // The server it stands for (empty: none, as a local folder).
    TFileServerId Server;
    bool KeepAlive() override { return true; }
    QString CurrentDir() const override { return QStringLiteral("/"); }
    bool ChangeDir(const QString &) override { return false; }
    bool RealPath(const QString &Path, QString &Resolved) override {
        Resolved = Path;
        return true;
    }
    bool List(const QString &Dir, TRemoteEntries &Entries) override {
        QMutexLocker l(&FS.FLock);
        QString dir = Dir;
        // Stored folder names and Parent have no trailing slash, so "/a//" becomes "/a"; the root
        // keeps its only one.
        while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
        if (!FS.DirExists(dir))
            return Fail(QStringLiteral("no such folder"));
        Entries.clear();
        for (auto it = FS.FFiles.cbegin(); it != FS.FFiles.cend(); ++it)
            if (TMemServer::Parent(it.key()) == dir) {
                TRemoteEntry e;
                e.Name = it.key().mid(it.key().lastIndexOf(QLatin1Char('/')) + 1);
                e.Type = TEntryType::File;
                e.Size = it->Data.size();
                e.ModTimeUtc = it->Mod;
                Entries.append(e);
            }
        // Only folders made with MakeDir are listed: "/a/b/x" alone does not make "b" appear in
        // "/a". The second test keeps "/", its own parent, out of its own listing.
        for (const QString &d : std::as_const(FS.FDirs))
            if (TMemServer::Parent(d) == dir && d != dir) {
                TRemoteEntry e;
                e.Name = d.mid(d.lastIndexOf(QLatin1Char('/')) + 1);
                e.Type = TEntryType::Folder;
                Entries.append(e);
            }
        return true;
    }
    bool DeleteFile(const QString &Path) override {
        QMutexLocker l(&FS.FLock);
        return FS.FFiles.remove(Path) > 0 || Fail(QStringLiteral("no such file"));
    }
    bool RemoveDir(const QString &Path) override {
        QMutexLocker l(&FS.FLock);
        // Only a folder made with MakeDir can be removed; its files stay, and DirExists goes on
        // finding it through them.
        return FS.FDirs.remove(Path) || Fail(QStringLiteral("no such folder"));
    }
    bool MakeDir(const QString &Path) override {
        QMutexLocker l(&FS.FLock);
        FS.FDirs.insert(Path);
        return true;
    }
    bool Rename(const QString &OldPath, const QString &NewPath) override {
        QMutexLocker l(&FS.FLock);
        if (!FS.FFiles.contains(OldPath))
            return Fail(QStringLiteral("no such file"));
        // Taken out before the new name is looked up, so a file renamed to its own name is not
        // reported as replaced.
        const TMemServer::TFile f = FS.FFiles.take(OldPath);
        if (FS.FFiles.contains(NewPath) && FS.OnReplace)
            FS.OnReplace(NewPath, FS.FFiles.value(NewPath));
        FS.FFiles.insert(NewPath, f); // keeps its time, as a rename does
        return true;
    }
    bool FileSize(const QString &Path, qint64 &Size) override {
        QMutexLocker l(&FS.FLock);
        if (!FS.FFiles.contains(Path))
            return Fail(QStringLiteral("no such file"));
        Size = FS.FFiles.value(Path).Data.size();
        return true;
    }
    bool FileTime(const QString &Path, QDateTime &Utc) override {
        QMutexLocker l(&FS.FLock);
        if (!FS.FFiles.contains(Path))
            return Fail(QStringLiteral("no such file"));
        Utc = FS.FFiles.value(Path).Mod;
        return true;
    }
    bool Download(const QString &Remote, const QString &LocalFile, ITransferObserver *, qint64 = -1) override {
        QByteArray data;
        {
            // The lock covers just the copy of the data, so writing the local file does not hold
            // up other sessions.
            QMutexLocker l(&FS.FLock);
            if (!FS.FFiles.contains(Remote))
                return Fail(QStringLiteral("no such file"));
            data = FS.FFiles.value(Remote).Data;
        }
        QFile f(LocalFile);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
    }
    bool Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *) override {
        QFile f(LocalFile);
        if (!f.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("no local file"));
        const QByteArray data = f.readAll();
        QMutexLocker l(&FS.FLock);
        // Checked before Store, so a refused upload leaves the old file and its time as they were
        // and the hook uncalled.
        if (FS.FailUploads) {
            FReason = FS.RefusalWords;
            return Fail(QStringLiteral("refused"));
        }
        FS.Store(Remote, data);
        return true;
    }
    bool ReadPart(const QString &, qint64, qint64, QByteArray &) override { return false; }
    QString LastError() const override { return FError; }
    QString LastPeerReason() const override { return FReason; }

private:
    bool Fail(const QString &Why) {
        FError = Why;
        return false;
    }
    TMemServer &FS;
    // Both texts belong to one session and stay until its next failure or refusal; a success does
    // not clear them.
    QString FError;
    QString FReason;
};
