#pragma once
// The song search below the song list: by file name on the file server (the
// file search) or in the playout system's track database by artist, title,
// genre, album or file name, optionally leaving out songs played in the last
// 24 hours. The hits replace the song list's rows. This object owns the
// search panel's behaviour; the window only creates it and forwards Ctrl+F.

#include "mainwindow/shell/rules/handlertable.h"
#include "widgets/focusclaim.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TTrackDbLink;
class TFileSearch;
struct TSQLText;

// What the song search needs of the window.
class ISongSearchHost {
public:
    virtual ~ISongSearchHost() = default;
    // The main track-database connection (nullptr when there is none).
    virtual TTrackDbLink *Database() const = 0;
    // [Init] values of the main INI file.
    virtual QString ReadInit(const QString &Key) const = 0;
    virtual void WriteInit(const QString &Key, const QString &Value) = 0;
    // The song folder (SongDir) and its listing into the song list.
    virtual QString SongDir() const = 0;
    virtual void ListSongDir() = 0;
    // The song list is about to get search rows: a folder listing still on
    // its way into it must not replace them.
    virtual void SongListTakenBySearch() = 0;
};

struct TSongSearchWidgets {
    QTabWidget *PageCtrlSrc = nullptr;
    QWidget *TabSong = nullptr;
    QTreeWidget *ListSong = nullptr;
    QWidget *PnlSearch = nullptr;
    QLineEdit *EdSongSearch = nullptr;
    QPushButton *BtnSongSearch = nullptr;
    QCheckBox *CBSongSearchRepeatRule = nullptr;
    QGroupBox *GBSongSearchOpts = nullptr;
};

// The mode names in the order SongSearchModeName tests them ("File" last).
const QStringList &SongSearchModes();

// The statement of a database search in Mode (empty for an unknown mode).
// RepeatRule leaves out songs played after Cutoff ("yyyy-MM-dd hh:mm:ss").
TSQLText SongSearchSql(const QString &Mode, const QString &Text, bool RepeatRule, const QString &Cutoff);

class TSongSearch : public QObject {
    Q_OBJECT
public:
    TSongSearch(ISongSearchHost &Host, TFileSearch &Files, const TSongSearchWidgets &Widgets,
                QObject *Parent = nullptr);

    void RegisterHandlers(THandlerTable &Table);

    QString SongSearchModeName() const;
    void InitSongSearchMode();
    void SongSearchModeChanged(QObject *Sender);
    void StartSongSearch();
    // Key press in the search field; true when the key was consumed.
    bool EdSongSearchKeyPress(int Key);
    // Searches the track database on its own thread; the hits come when it
    // answers (the field is locked until then).
    void DBSongSearch(const QString &Text);
    // A database search waits for its answer.
    bool DBSearching() const { return FDbSearching; }
    // Ctrl+F: opens the panel (Song tab, modes, focus in the field) or
    // closes it (the song folder listed again, focus in the list).
    void TogglePanel();
    bool PanelShown() const;

private:
    QRadioButton *Button(const QString &Mode) const;
    bool IsFileMode() const { return SongSearchModeName() == QLatin1String("File"); }
    void ListSongFolder();

    // A database search's answer on the window's thread.
    struct TDbHits;
    void DropDbSearch();
    void DBSongSearchDone(const TDbHits &Hits);
    TFocusClaim SearchFocus() const;

    ISongSearchHost &FHost;
    TFileSearch &FFiles;
    TSongSearchWidgets FW;
    bool FDbSearching = false;
    quint64 FDbGen = 0; // the newest database search; older answers are dropped
};
