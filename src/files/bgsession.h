#pragma once
// File-server sessions owned by one worker job. They are opened with a copy
// of the main session's settings, never ask about host keys (an unknown or
// changed key is refused) and read nothing of the main window.

#include "ifilesession.h"
#include "serverwrite.h"

#include <QPair>
#include <QStringList>
#include <memory>

struct TBgSession {
    int Mode = -1;
    std::unique_ptr<IFileSession> Session;
    TRootMaps Roots;
    // Requested folder path (cut after a segment) -> the same path in the
    // server's letter case.
    QList<QPair<QString, QString>> Cache;
    QString ListDir;
    QStringList ListNames;
    // The server's own word when it refused the session (empty: it said
    // nothing, or did not answer).
    QString OpenRefusal;
    bool IsOpen() const { return Mode >= 0; }
};

// One FTP (or FTPS) session; null on failure (logged with the host).
std::unique_ptr<IFileSession> FTPBgOpen(const QString &Host, int Port, const QString &User, const QString &Pass,
                                        bool Passive, bool FTPS, const TFileServerSettings &Base = {},
                                        QString *Refusal = nullptr);
// One SFTP session; null on failure. Refuses hosts the known-hosts file does not list.
std::unique_ptr<IFileSession> SFTPBgOpen(const QString &Host, int Port, const QString &User, const QString &Pass,
                                         const TFileServerSettings &Base = {}, QString *Refusal = nullptr);
void FTPBgClose(std::unique_ptr<IFileSession> &Session);

// Settings: MainFileServer().BgSettings(), taken on the main thread. The
// session gives up a call it waits in when Settings.Cancelled says so, and
// when the network work is given up (NetAborting: the program ends).
bool BgOpen(TBgSession &S, const TFileServerSettings &Settings);
// The same for steps that must end what they began (a file moved aside is
// put back): the program's end does not cut them; Settings.Cancelled alone
// does, and must set their bound.
bool BgOpenUncut(TBgSession &S, const TFileServerSettings &Settings);
void BgClose(TBgSession &S);
// One server file fetched into LocalFile through a session of its own
// (opened and closed here). On failure PeerWord (when given) gets the
// server's own word; empty: it said nothing (no answer, a lost connection).
bool BgFetch(const TFileServerSettings &Settings, const QString &Remote, const QString &LocalFile,
             QString *PeerWord = nullptr);
// The names of the files (links too: they stand for a file there) or the
// folders in Dir; a listing with lines that could not be read gives what
// could.
bool BgList(TBgSession &S, const QString &Dir, QStringList *List, bool Folders);
// The same, telling a listing read whole from one with lines that could not
// be read (Partial: a name that is not in List may still be there) and from
// one that failed.
enum class TListing { Whole, Partial, Failed };
TListing BgListWhole(TBgSession &S, const QString &Dir, QStringList *List, bool Folders);
bool BgListFiles(TBgSession &S, const QString &Dir, QStringList *List);
// Whether a name is taken in a server folder, from the folder's listing
// (ServerNameState: a time probe says "absent" for much that is there: a
// link, a folder, a refused query). CannotTell when the folder cannot be
// listed, or when a name that is not listed may stand on a line of the
// listing that could not be read.
TExists BgNameTaken(TBgSession &S, const QString &Dir, const QString &Name);
bool BgResolvePath(TBgSession &S, const QString &Path, QString &Resolved);
