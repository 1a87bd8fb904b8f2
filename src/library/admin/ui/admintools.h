#pragma once
// The admin tools on the track database, as the main window starts them from
// its admin menu: tags from the local files, the orphan search with its
// marking, and the orphan review (clean-up or restore). One tool runs at a
// time (AdminRunning, libraryservices.h), on a thread of its own with its own
// database connection and, for the orphan tools, its own file-server session.
// Everything here is called on the main thread and returns at once.

#include "core/kvxshared.h"
#include "files/ftptypes.h"
#include "library/admin/tagfill.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;
struct TDBSettings;

// The main connection's parameters, copied when a tool starts.
struct TAdminDbParams {
    QString Server, Port, Database, User, Password;
    bool Open = false; // the main connection was open
};
// The main connection's settings as the tools copy them; Open: as last known.
TAdminDbParams AdminDbParamsOf(const TDBSettings &Settings, bool Open);

// What a tool takes of the active profile, copied when it starts.
struct TAdminProfile {
    QString Name;      // ActiveServer
    QString LocalPath; // "Admin-LocalPath" as stored ("" when missing)
    TAdminDbParams Db;
};

// What the tools need of the main window; called on the main thread only.
class IAdminHost {
public:
    virtual ~IAdminHost() = default;
    // ProgressBar1: shown in marquee style; shown in normal style with this
    // maximum at position 0; moved; hidden (back in normal style).
    virtual void AdminProgressMarquee() = 0;
    virtual void AdminProgressRange(int Max) = 0;
    virtual void AdminProgressPosition(int Pos) = 0;
    virtual void AdminProgressHide() = 0;
    // Writes "Admin-LocalPath" of the active profile.
    virtual void StoreAdminLocalPath(const QString &Path) = 0;
    // Connects the main file-server session (a new SFTP host key is asked
    // about there; a background session refuses it). True when connected.
    virtual bool FTPDoConnect() = 0;
    // The settings a background session copies (with the profile's roots).
    virtual TFileServerSettings BgSettings() const = 0;
    // Parent of the review window.
    virtual QWidget *AdminWindowParent() = 0;

    // Expires with the host: an answer that comes back later (on the main
    // thread) looks here before it touches the host.
    std::weak_ptr<const int> Alive() const { return FAlive; }

private:
    std::shared_ptr<const int> FAlive = std::make_shared<const int>(0);
};

// AdmFuncFillTags1 (tfmComplete) and AdmFuncGranTags1 (tfmGranular).
void FillTagsFromLocalFiles(TTagFillMode Mode, const TAdminProfile &Profile, IAdminHost &Host);
// AdmFuncOrphan1.
void MarkOrphanedTracks(const TAdminProfile &Profile, IAdminHost &Host);
// AdmFuncOrphDel1 (no folder, opCleanUp) and AdmFuncOrphBack1 (the folder
// picked on the server, opRestore).
void ReviewOrphanedTracks(const QString &ALimitDirFTP, TOrphanPurpose APurpose, const TAdminProfile &Profile,
                          IAdminHost &Host);
// Restoring marked tracks of one server folder: the database is checked
// first, then PickDir asks for the folder (empty: cancelled), then the
// review runs in it.
void RestoreOrphanedTracks(std::function<QString()> PickDir, const TAdminProfile &Profile, IAdminHost &Host);

// Escape while a tool runs: a check of the database before its start is
// given up at once; a running tool is told to stop, and what the stop may
// still wait for is said, with how long at most.
void AdminEscape();
// At program end: stops a running tool (or its database check) and closes
// its review window; the flags are cleared at once, and nothing waits for
// the tool's thread.
void AdminStop();
// A tool's thread exists (it has not ended yet).
bool AdminWorkerActive();
