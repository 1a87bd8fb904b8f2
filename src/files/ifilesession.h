#pragma once
// One connection to the file server in one transfer mode. The main session
// and the background sessions of worker jobs both run through this; each
// object belongs to one thread at a time. Paths are server paths; a relative
// path is taken relative to the session's own current folder.

#include "ftptypes.h"

#include <memory>

class IFileSession {
public:
    virtual ~IFileSession() = default;

    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // The server it talks to (empty: none, a local folder).
    virtual TFileServerId ServerId() const { return {}; }
    // Where its files lie, as a document's origin names it: the server's
    // host, port and user and the root its paths start from (a local
    // folder: the folder). A write replaces a document's own file only on
    // the place the document came from.
    virtual QString Place() const {
        const TFileServerId id = ServerId();
        return id.User + QLatin1Char('@') + id.Host + QLatin1Char(':') + QString::number(id.Port);
    }
    // "A|"/"P|" (FTP), "S|" (SFTP), "L|" (local), "D|" when not connected.
    virtual QString StateTag() const = 0;
    // Keeps the connection from timing out without changing the current folder.
    virtual bool KeepAlive() = 0;

    virtual QString CurrentDir() const = 0;
    // Enters Dir (absolute, relative or ".."); the current folder only changes on success.
    virtual bool ChangeDir(const QString &Dir) = 0;
    // The absolute, normalised form of Path as the server resolves it.
    virtual bool RealPath(const QString &Path, QString &Resolved) = 0;
    // The entries of a folder (empty Dir: the current folder), without "." and "..".
    virtual bool List(const QString &Dir, TRemoteEntries &Entries) = 0;
    // How many names the server gave for the last listing, "." and ".." included
    // (-1 where the protocol does not tell).
    virtual int LastListingRawCount() const { return -1; }
    // The lines of the last listing that could not be read (a line in an FTP
    // server's own form, a name that is not UTF-8): such a name is missing
    // from the entries, so a listing with any cannot tell that a name it
    // could be is absent.
    virtual TListingGaps LastListingGaps() const { return {}; }
    int LastListingUnread() const { return LastListingGaps().Count(); }

    virtual bool DeleteFile(const QString &Path) = 0;
    virtual bool RemoveDir(const QString &Path) = 0;
    virtual bool MakeDir(const QString &Path) = 0;
    virtual bool Rename(const QString &OldPath, const QString &NewPath) = 0;
    virtual bool FileSize(const QString &Path, qint64 &Size) = 0;
    virtual bool FileTime(const QString &Path, QDateTime &Utc) = 0;
    // Transfers replace the target. Observer may be null. A download stops as
    // soon as it would exceed MaxBytes (>= 0) and fails, leaving the target as it was.
    virtual bool Download(const QString &Remote, const QString &LocalFile, ITransferObserver *Observer,
                          qint64 MaxBytes = -1) = 0;
    virtual bool Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) = 0;
    // Reads at most Bytes bytes of Remote from Offset into Data (fewer at the
    // file's end, none beyond it) and transfers no more than that, give or take
    // what the protocol has in flight when it stops: a file's head (its tags,
    // its length) without the rest of it.
    virtual bool ReadPart(const QString &Remote, qint64 Offset, qint64 Bytes, QByteArray &Data) = 0;

    // The reason of the last failure (for the log), and the server's reply
    // code where the protocol has one (0 otherwise).
    virtual QString LastError() const = 0;
    virtual int LastReplyCode() const { return 0; }
    // The peer's own word on the last failure (an FTP server's reply line,
    // an SFTP server's status by its protocol name), for the presenter;
    // empty when the peer said nothing (a lost connection, a failure here).
    virtual QString LastPeerReason() const { return QString(); }
    // False when the last failure was the peer (refusal), true when the
    // connection itself was lost.
    virtual bool LastFailureDropped() const { return false; }
};

// Whether a session asks the user about host keys (the main session) or
// refuses every key it does not know (background sessions).
struct TSessionOptions {
    bool Interactive = false;
    THostKeyAsk AskUnknown;
    THostKeyChanged AskChanged;
};

// The failure text of a download that went beyond its MaxBytes.
QString TooLargeText(const QString &Remote, qint64 MaxBytes);

std::unique_ptr<IFileSession> CreateFileSession(const TFileServerSettings &Settings,
                                                const TSessionOptions &Options);
