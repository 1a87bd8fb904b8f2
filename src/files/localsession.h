#pragma once
// Local mode: a folder on this computer stands in for the server. Server
// paths map to local paths through the root rows; a path that would lead
// outside its root is refused, also where a symbolic link would lead there.

#include "ifilesession.h"

#include <functional>

// Whether Folder stands as a folder on this computer. A disk access: a
// folder on a network mount may hold the caller for as long as the mount
// hangs, so the window asks the file server's last known state instead.
bool LocalFolderPresent(const QString &Folder);

// Tests hold the local disk here: the hook runs at the start of each local
// folder check, on the thread that makes it. Empty: none.
void SetLocalDiskHook(std::function<void(const QString &Folder)> Hook);

// Each call looks at the disk, which may be a network mount that hangs: each
// carries the blocking-call mark, so the window's thread never makes one.
class TLocalSession : public IFileSession {
public:
    explicit TLocalSession(const TFileServerSettings &Settings);

    bool Connect() override { return IsConnected(); }
    void Disconnect() override {}
    bool IsConnected() const override { return LocalFolderPresent(FS.Host); }
    QString Place() const override { return QStringLiteral("local:") + FS.Host; }
    QString StateTag() const override { return IsConnected() ? QStringLiteral("L|") : QStringLiteral("D|"); }
    bool KeepAlive() override { return true; }
    QString CurrentDir() const override { return FCur; }
    bool ChangeDir(const QString &Dir) override;
    bool RealPath(const QString &Path, QString &Resolved) override;
    bool List(const QString &Dir, TRemoteEntries &Entries) override;
    TListingGaps LastListingGaps() const override { return FGaps; }
    bool DeleteFile(const QString &Path) override;
    bool RemoveDir(const QString &Path) override;
    bool MakeDir(const QString &Path) override;
    bool Rename(const QString &OldPath, const QString &NewPath) override;
    bool FileSize(const QString &Path, qint64 &Size) override;
    bool FileTime(const QString &Path, QDateTime &Utc) override;
    bool Download(const QString &Remote, const QString &LocalFile, ITransferObserver *Observer,
                  qint64 MaxBytes = -1) override;
    bool Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) override;
    bool ReadPart(const QString &Remote, qint64 Offset, qint64 Bytes, QByteArray &Data) override;
    QString LastError() const override { return FError; }

    // The local path of a server path; empty (with LastError set) when it lies
    // outside every root or contains a ".." segment or a control character.
    QString ToLocal(const QString &ServerPath);

private:
    // ToLocal without its mark, for the calls that carry their own.
    QString MapToLocal(const QString &ServerPath);
    bool Fail(const QString &Text);
    TFileServerSettings FS;
    QString FCur;
    QString FError;
    TListingGaps FGaps;
};

// Replaces To with a copy of From in one step (a temporary file beside To is
// renamed over it when complete); on failure To stays as it was. MaxBytes >= 0:
// a longer From fails. Cancelled (may be empty) is asked between the pieces
// copied: true gives the copy up.
bool ReplaceFileWith(const QString &From, const QString &To, QString &Error, TWorkMode Mode = TWorkMode::Write,
                     ITransferObserver *Observer = nullptr, qint64 MaxBytes = -1,
                     const std::function<bool()> &Cancelled = {});
