/*
 * Gives a worker job its own FTP, SFTP or local file session and the folder reads done through it.
 * Open empties the TBgSession, picks the session by Settings.Mode and leaves Mode at -1 when none
 * came up. The listing functions go through BgEntries, which grades a listing as Whole, Partial or
 * Failed, while BgNameTaken hands the session to ServerNameState. BgResolvePath walks a path
 * folder by folder and keeps its cache and last listing in the TBgSession until BgClose.
 */
#include "bgsession.h"

#include "core/log.h"
#include "core/netpool.h"
#include "rootmapping.h"

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
}

// The arguments override their fields in Base; the rest, such as Roots and Cancelled, passes
// through from it. Refusal is written on failure alone; Open has emptied it through BgClose
// beforehand.
std::unique_ptr<IFileSession> FTPBgOpen(const QString &Host, int Port, const QString &User, const QString &Pass,
                                        bool Passive, bool FTPS, const TFileServerSettings &Base, QString *Refusal) {
    TFileServerSettings s = Base;
    s.Mode = Passive ? fmPassive : fmActive;
    s.Host = Host;
    s.Port = Port;
    s.User = User;
    s.Password = Pass;
    s.FTPS = FTPS;
    auto session = CreateFileSession(s, TSessionOptions{});
    // A true from Connect is not enough here: the session must also report itself connected.
    // LastError may then be empty, so the log gets a text of its own.
    if (!session->Connect() || !session->IsConnected()) {
        const QString err = session->LastError().isEmpty() ? QStringLiteral("FTP not connected after Connect")
                                                           : session->LastError();
        WriteLog(false, Unit, QStringLiteral("FTPBgOpen"), err, QStringLiteral("Host: ") + Host);
        if (Refusal)
            *Refusal = session->LastPeerReason();
        return nullptr;
    }
    return session;
}

std::unique_ptr<IFileSession> SFTPBgOpen(const QString &Host, int Port, const QString &User, const QString &Pass,
                                         const TFileServerSettings &Base, QString *Refusal) {
    TFileServerSettings s = Base;
    s.Mode = fmSFTP;
    s.Host = Host;
    s.Port = Port;
    s.User = User;
    s.Password = Pass;
    auto session = CreateFileSession(s, TSessionOptions{}); // not interactive: unknown keys are refused
    if (!session->Connect()) {
        WriteLog(false, Unit, QStringLiteral("SFTPBgOpen"), session->LastError(), QStringLiteral("Host: ") + Host);
        if (Refusal)
            *Refusal = session->LastPeerReason();
        return nullptr;
    }
    WriteLog(true, Unit, QStringLiteral("SFTPBgOpen"), QStringLiteral("OK"), QStringLiteral("Host: ") + Host);
    return session;
}

void FTPBgClose(std::unique_ptr<IFileSession> &Session) {
    if (Session)
        Session->Disconnect();
    Session.reset();
}

namespace {
bool Open(TBgSession &S, const TFileServerSettings &Settings);
} // namespace

bool BgOpen(TBgSession &S, const TFileServerSettings &Given) {
    // Every background session gives up what it waits for when the program
    // ends (or the network pool is drained), besides its job's own cancel.
    TFileServerSettings Settings = Given;
    // This test replaces the caller's own, which is captured by value and may be empty.
    // NetAborting is read at each call, so an abort that starts after the opening counts too.
    Settings.Cancelled = [Asked = Given.Cancelled] { return NetAborting() || (Asked && Asked()); };
    return Open(S, Settings);
}

bool BgOpenUncut(TBgSession &S, const TFileServerSettings &Settings) { return Open(S, Settings); }

namespace {
bool Open(TBgSession &S, const TFileServerSettings &Settings) {
    // Closing first drops the cache, listing and refusal of an earlier server, so S can be opened
    // again without mixing the two.
    BgClose(S);
    S.Mode = Settings.Mode;
    S.Roots = Settings.Roots.isEmpty() ? RootMapsCopy() : Settings.Roots;
    if (Settings.Mode == fmSFTP) {
        S.Session = SFTPBgOpen(Settings.Host, Settings.Port, Settings.User, Settings.Password, Settings, &S.OpenRefusal);
    } else if (Settings.Mode == fmLocal) {
        TFileServerSettings s = Settings;
        s.Roots = S.Roots;
        S.Session = CreateFileSession(s, TSessionOptions{});
    } else {
        S.Session = FTPBgOpen(Settings.Host, Settings.Port, Settings.User, Settings.Password,
                              Settings.Mode == fmPassive, Settings.FTPS, Settings, &S.OpenRefusal);
    }
    if (!S.Session) {
        // IsOpen looks at Mode alone, so the mode set above has to be taken back. OpenRefusal
        // stays for the caller to read until the next BgClose.
        S.Mode = -1;
        return false;
    }
    return true;
}
} // namespace

bool BgFetch(const TFileServerSettings &Settings, const QString &Remote, const QString &LocalFile, QString *PeerWord) {
    TBgSession bg;
    bool ok = false;
    QString word;
    if (!BgOpen(bg, Settings)) {
        word = bg.OpenRefusal;
    } else {
        ok = bg.Session->Download(Remote, LocalFile, nullptr);
        if (!ok) {
            word = bg.Session->LastPeerReason();
            WriteLog(false, QStringLiteral("FTPFunctions"), QStringLiteral("BgFetch"), bg.Session->LastError(),
                     QStringLiteral("File: ") + Remote);
        }
    }
    // BgClose empties OpenRefusal and frees the session, so word had to be copied out before it.
    BgClose(bg);
    if (PeerWord)
        *PeerWord = word;
    return ok;
}

void BgClose(TBgSession &S) {
    if (S.Session)
        S.Session->Disconnect();
    S.Session.reset();
    S.Mode = -1;
    S.Roots.clear();
    S.Cache.clear();
    S.ListDir.clear();
    S.ListNames.clear();
    S.OpenRefusal.clear();
}

namespace {
// The entries of a folder as the session's mode lists them ("." and ".." left out).
TListing BgEntries(TBgSession &S, const QString &Dir, TRemoteEntries &Entries) {
    Entries.clear();
    if (!S.Session)
        return TListing::Failed;
    QString dir = Dir;
    if (S.Mode == fmSFTP && !S.Session->RealPath(Dir, dir)) {
        WriteLog(false, Unit, QStringLiteral("BgList"), S.Session->LastError(), QStringLiteral("Dir: ") + Dir);
        return TListing::Failed;
    }
    if (S.Mode == fmLocal && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!S.Session->List(dir, Entries)) {
        // A folder the FTP server refuses is no fault of ours: no log line.
        const int code = S.Session->LastReplyCode();
        // A 550 on a live connection is an answer and stays out of the log; the same code with
        // LastFailureDropped set is logged, as is an FTP failure without a 4xx or 5xx reply. Local
        // failures are not logged here.
        if (!(IsFtpMode(S.Mode) && code >= 400 && code < 600 && !S.Session->LastFailureDropped()) &&
            S.Mode != fmLocal)
            WriteLog(false, Unit, QStringLiteral("BgList"), S.Session->LastError(), QStringLiteral("Dir: ") + Dir);
        return TListing::Failed;
    }
    Entries.removeIf([](const TRemoteEntry &E) { return E.Name == QLatin1String(".") || E.Name == QLatin1String(".."); });
    if (const int unread = S.Session->LastListingUnread(); unread > 0) {
        WriteLog(false, Unit, QStringLiteral("BgList"), QStringLiteral("%1 lines of the listing could not be read").arg(unread),
                 QStringLiteral("Dir: ") + Dir);
        return TListing::Partial;
    }
    return TListing::Whole;
}
} // namespace

// List is emptied before the read, so after Failed it holds no old names. Entries that are neither
// folder, file nor link are left out whatever Folders says.
TListing BgListWhole(TBgSession &S, const QString &Dir, QStringList *List, bool Folders) {
    if (!List)
        return TListing::Failed;
    List->clear();
    TRemoteEntries entries;
    const TListing r = BgEntries(S, Dir, entries);
    if (r == TListing::Failed)
        return r;
    for (const TRemoteEntry &e : entries) {
        const bool isFolder = e.Type == TEntryType::Folder;
        // A link stands for its file: a name that is there, whatever it leads to.
        const bool isFile = e.Type == TEntryType::File || e.Type == TEntryType::Link;
        if (Folders ? isFolder : isFile)
            List->append(e.Name);
    }
    return r;
}

bool BgList(TBgSession &S, const QString &Dir, QStringList *List, bool Folders) {
    return BgListWhole(S, Dir, List, Folders) != TListing::Failed;
}

TExists BgNameTaken(TBgSession &S, const QString &Dir, const QString &Name) {
    return S.Session ? ServerNameState(*S.Session, Dir, Name) : TExists::CannotTell;
}

bool BgListFiles(TBgSession &S, const QString &Dir, QStringList *List) { return BgList(S, Dir, List, false); }

// Rebuilds Path in the server's letter case below its root: c is the path in the server's
// spelling, k the same path as requested. With FtpRoot /Music, Path /Music/rock/abba and server
// folders Rock and ABBA, k ends as /Music/rock/abba and c as /Music/Rock/ABBA. Each segment has to
// be a folder; on failure Resolved stays empty.
bool BgResolvePath(TBgSession &S, const QString &Path, QString &Resolved) {
    Resolved.clear();
    const int row = FindRoot(S.Roots, Path, rcFtp);
    if (row < 0)
        return false;
    const QString root = S.Roots[row].FtpRoot;
    QString c = root;
    // A lone / is kept: the joins below test for it, so they give /seg and not //seg.
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    QString k = c;
    QString rest = Path.mid(root.size());
    auto cached = [&S](const QString &Key, QString &Value) {
        for (const auto &p : S.Cache)
            if (p.first.compare(Key, Qt::CaseInsensitive) == 0) {
                Value = p.second;
                return true;
            }
        return false;
    };
    while (!rest.isEmpty()) {
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        if (rest.isEmpty())
            break;
        const int slash = rest.indexOf(QLatin1Char('/'));
        const QString seg = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QString() : rest.mid(slash + 1);
        k = k == QLatin1String("/") ? QLatin1Char('/') + seg : k + QLatin1Char('/') + seg;
        QString hit;
        if (cached(k, hit)) {
            c = hit;
            continue;
        }
        if (S.ListDir.compare(c, Qt::CaseInsensitive) != 0) {
            // BgList empties ListNames even when it fails, so ListDir is cleared first; otherwise
            // the old folder name would vouch for an empty list on the next call.
            S.ListDir.clear();
            if (!BgList(S, c, &S.ListNames, true))
                return false;
            S.ListDir = c;
        }
        QString found;
        // The first match in listing order wins. A folder on an unread line counts as missing,
        // since BgList accepts a Partial listing.
        for (const QString &n : S.ListNames)
            if (n.compare(seg, Qt::CaseInsensitive) == 0) {
                found = n;
                break;
            }
        if (found.isEmpty())
            return false;
        c = c == QLatin1String("/") ? QLatin1Char('/') + found : c + QLatin1Char('/') + found;
        // Stored for each segment, so later paths under /Music/rock take that step from the cache
        // without a listing.
        S.Cache.append({k, c});
    }
    Resolved = c;
    return true;
}
