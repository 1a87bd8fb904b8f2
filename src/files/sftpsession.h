#pragma once
// SFTP over libssh2: a non-blocking session whose every call waits for the
// socket in short slices, so that it gives up within a slice of the cancel
// hook (TFileServerSettings::Cancelled) and after 30 s without an answer;
// the host-key check against the known-hosts file, password authentication.

#include "ifilesession.h"

typedef struct _LIBSSH2_SESSION LIBSSH2_SESSION;
typedef struct _LIBSSH2_SFTP LIBSSH2_SFTP;
typedef struct _LIBSSH2_SFTP_HANDLE LIBSSH2_SFTP_HANDLE;
class QElapsedTimer;

class TSftpSession : public IFileSession {
public:
    TSftpSession(const TFileServerSettings &Settings, const TSessionOptions &Options);
    ~TSftpSession() override;

    bool Connect() override;
    void Disconnect() override;
    // Authorized and with an SFTP client.
    bool IsConnected() const override { return FSftp != nullptr; }
    QString StateTag() const override { return IsConnected() ? QStringLiteral("S|") : QStringLiteral("D|"); }
    TFileServerId ServerId() const override { return TFileServerId::Of(FS); }
    QString Place() const override { return IFileSession::Place() + FS.FTPRoot; }
    bool KeepAlive() override;
    QString CurrentDir() const override { return FCur; }
    bool ChangeDir(const QString &Dir) override;
    bool RealPath(const QString &Path, QString &Resolved) override;
    bool List(const QString &Dir, TRemoteEntries &Entries) override;
    int LastListingRawCount() const override { return FRawCount; }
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
    QString LastPeerReason() const override { return FPeer; }
    bool LastFailureDropped() const override { return FDropped; }

    // Whether the last connect was stopped by the host-key check.
    bool HostKeyRefused() const { return FKeyRefused; }

private:
    bool Fail(const QString &Text);
    bool FailSsh(const QString &What);
    bool CheckHostKey();
    QString Abs(const QString &Path) const;
    bool Ready();
    // Waits for the socket as the session needs it; false when cancelled or
    // timed out (FAborted says which).
    bool Wait(const QElapsedTimer &Since);
    // Calls again while the session would block.
    template <typename F> auto Retry(F Call) -> decltype(Call());
    template <typename T, typename F> T *RetryPtr(F Call);
    void CloseHandle(LIBSSH2_SFTP_HANDLE *H);

    TFileServerSettings FS;
    TSessionOptions FOpt;
    int FSock = -1;
    LIBSSH2_SESSION *FSession = nullptr;
    LIBSSH2_SFTP *FSftp = nullptr;
    QString FCur = QStringLiteral("/");
    int FRawCount = -1;
    TListingGaps FGaps;
    QString FError;
    QString FPeer; // the server's status of the last failure, by name
    bool FDropped = false;
    bool FKeyRefused = false;
    QString FAborted; // why the running call was given up ("" when it was not)
};
