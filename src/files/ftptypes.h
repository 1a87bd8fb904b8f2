#pragma once
// Shared types of the file-server access: transfer modes, listed entries and
// the settings a session is opened with.

#include "core/kvxshared.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

enum TFTPMode : int { fmActive = 0, fmPassive = 1, fmAuto = 2, fmSFTP = 3, fmLocal = 4 };

inline bool IsFtpMode(int Mode) { return Mode == fmActive || Mode == fmPassive || Mode == fmAuto; }

enum class TEntryType { File, Folder, Link, Other };

// One entry of a server folder listing.
struct TRemoteEntry {
    QString Name;
    TEntryType Type = TEntryType::Other;
    qint64 Size = -1;       // -1: not given
    QDateTime ModTimeUtc;   // invalid: not given
    bool Hidden = false;
};
using TRemoteEntries = QList<TRemoteEntry>;

// The lines of a folder's last listing that could not be read. A name that
// is not UTF-8 can only be a name that is not plain ASCII (ours are sent as
// UTF-8); a line of a form not understood can only hold a name its text
// holds.
struct TListingGaps {
    int NotUtf8 = 0;
    QList<QString> Unparsed; // such lines as text
    int Count() const { return NotUtf8 + int(Unparsed.size()); }
    // Whether Name (letter case ignored) may stand on one of these lines.
    bool MayHide(const QString &Name) const { return NotUtf8MayBe(Name) || UnparsedMayHold(Name); }
    // Whether a name that is not UTF-8 may be Name.
    bool NotUtf8MayBe(const QString &Name) const {
        if (NotUtf8 > 0)
            for (const QChar c : Name)
                if (c.unicode() > 0x7f)
                    return true;
        return false;
    }
    // Whether a line not understood holds Name.
    bool UnparsedMayHold(const QString &Name) const {
        for (const QString &l : Unparsed)
            if (l.contains(Name, Qt::CaseInsensitive))
                return true;
        return false;
    }
};

// Answers the interactive host-key question; true means "yes".
using THostKeyAsk = std::function<bool(const QString &Instruction, const QString &Prompt)>;
// Asks whether a changed host key may replace the stored one; true means Yes.
using THostKeyChanged = std::function<bool(const QString &Host, const QString &Fingerprint)>;
// The reachability probe (host, port, time-out in ms).
using THostProbe = std::function<bool(const QString &Host, int Port, int TimeoutMs)>;

// Everything a session needs, copied from the profile, so a worker can open
// its own session without touching the main window.
struct TFileServerSettings {
    int Mode = fmActive;
    QString Host;
    int Port = 21;
    QString User, Password;
    bool FTPS = false;
    QString FTPRoot = QStringLiteral("/"), FTPInitial = QStringLiteral("/");
    TRootMaps Roots;                 // local mode maps server paths through these
    QString KnownHostsFile;          // empty: "sftp_known_hosts" in the program folder
    QString CAInfo, CAPath;          // empty: the system trust store
    QString ConnectTo;               // optional "host:port:addr:port" redirect (name checks)
    THostProbe Probe;                // empty: the program's host probe
    // Asked about once a second while an FTP call waits on the server, and
    // between the pieces of an SFTP or local transfer; true gives the call up (a worker
    // that is no longer wanted, or has waited long enough). Empty: never.
    std::function<bool()> Cancelled;
};

// The server a session's files lie on: its host, port and user (never the
// password). Empty for a local folder, which is no server's.
struct TFileServerId {
    QString Host;
    int Port = 0;
    QString User;
    static TFileServerId Of(const TFileServerSettings &Settings);
    bool Empty() const { return Host.isEmpty(); }
    bool operator==(const TFileServerId &) const = default;
};

// Direction of a transfer, for the progress handlers.
enum class TWorkMode { Read, Write };

class ITransferObserver {
public:
    virtual ~ITransferObserver() = default;
    virtual void WorkBegin(TWorkMode Mode, qint64 CountMax) = 0;
    virtual void Work(TWorkMode Mode, qint64 Count) = 0;
    virtual void WorkEnd(TWorkMode Mode) = 0;
};
