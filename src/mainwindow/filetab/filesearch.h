#pragma once
// The file search of the main window: file names below a server folder,
// shown in one of the file lists as they are found. Over FTP and SFTP the
// walk runs on the network pool with a session of its own; in local mode it
// runs at once on the main thread. Each search has its own number and cancel
// flag: hits and the end of a search that was cancelled never reach a newer
// one. The program-wide SearchRunning mirrors whether a search runs (the
// timer's hints and the progress bar read it).

#include "files/ftptypes.h"
#include "files/listrows.h"
#include "widgets/focusclaim.h"

#include <QObject>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QLineEdit;
class QProgressBar;
class QTreeWidget;
class QWidget;
struct TSearchHit;

// What the file search needs of the window.
class IFileSearchHost {
public:
    virtual ~IFileSearchHost() = default;
    // Starts connecting the main session (asks about a new host key; never
    // waits); true when connected now. FTPConnectThen: Done once it answered.
    virtual bool FTPDoConnect() = 0;
    virtual void FTPConnectThen(std::function<void(bool Connected)> Done) { Done(FTPDoConnect()); }
    // The settings a background session copies (taken when a search starts).
    virtual TFileServerSettings BgSettings() const = 0;
    // The list is about to get search rows: a folder listing still on its
    // way into it must not replace them.
    virtual void ListTakenBySearch(QTreeWidget *List) = 0;
};

struct TFileSearchWidgets {
    QProgressBar *ProgressBar = nullptr; // ProgressBar1
    QLineEdit *SearchEdit = nullptr;     // EdSongSearch
    QWidget *SearchBar = nullptr;        // PnlSearch
    // The eight file lists in the order of TPanelKind (FTP, Song, VT, ...).
    std::array<QTreeWidget *, 8> Lists{};
};

class TFileSearch : public QObject {
    Q_OBJECT
public:
    TFileSearch(IFileSearchHost &Host, const TFileSearchWidgets &Widgets, QObject *Parent = nullptr);
    ~TFileSearch() override;

    // Searches file names below the server folder Dir that contain Search
    // (any case) into List. Nothing happens without a list or while a search
    // runs. Returns at once on a server; after the whole search in local mode.
    void FTPFileSearch(const QString &Dir, QTreeWidget *List, const QString &Search, bool SubSearch);
    bool Running() const { return FRunning; }
    // Esc: stops the running search; the rows shown so far stay and the end
    // is told at once. A new search may start right away.
    void Cancel();
    // Counts searches; a hit or end of an older number is dropped.
    quint64 Generation() const { return FGen; }
    // Searches whose worker has ended (tests wait for it).
    int WorkersEnded() const { return FWorkersEnded; }
    // Tests: runs on the worker before each hit is handed over (holds it back).
    void SetHitGateForTests(std::function<void(quint64 Generation)> Gate);

private:
    struct TRun;
    void Begin(QTreeWidget *List, const QString &Search);
    void WalkRemote(quint64 Gen, const QString &Dir, TPanelKind Panel, const QString &Search, bool SubSearch);
    void ShowSearchDir(quint64 Gen, const QString &DirPath);
    void InsertSearchHit(quint64 Gen, const TSearchHit &Hit);
    void DirFailed(quint64 Gen, const QString &Dir, bool Stopped);
    void FinishSearch(quint64 Gen);
    void Finish();
    TPanelKind KindOf(const QTreeWidget *List) const;
    bool Current(quint64 Gen) const { return FRunning && Gen == FGen; }

    IFileSearchHost &FHost;
    TFileSearchWidgets FW;
    bool FRunning = false;
    quint64 FGen = 0;
    QTreeWidget *FList = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancel;
    // Folders that could not be read in the running search.
    QString FStoppedAt;
    QStringList FSkipped;
    bool FConnFailed = false; // the worker's session did not open
    TFocusClaim FClaim;       // where the presenter started the search
    int FWorkersEnded = 0;
    std::shared_ptr<std::function<void(quint64)>> FHitGate;
};

// Inserts a hit row after the last row whose caption compares less or equal
// (the file lists' name order), so the list stays sorted as hits arrive.
void InsertSearchRow(QTreeWidget *List, const TSearchHit &Hit, bool WithSizeAndTime);
