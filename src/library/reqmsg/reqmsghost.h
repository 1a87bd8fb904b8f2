#pragma once
// What the song-request and listener-message dialogs need of the main window,
// as one narrow interface: the target lists (the playlist editor and the live
// on-air list) with the background reading of new rows' title lines, the
// live list's one change routine, pre-listening, the server file picker and
// the request message mode. The main window implements it; tests put their
// own in its place.

#include "onair/liverequests.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The page of the main window's left page control.
enum class TInsertPage { Other, Editor, Live };

// The target list as an insert sees it.
struct TInsertTarget {
    TInsertPage Page = TInsertPage::Other;
    int Selected = 0;        // rows selected in the target list (editor or live)
    int EditorIndex = -1;    // the editor's one selected row, -1 when not exactly one
    int EditorRows = 0;
    QString LivePosText;     // the playout position of the live list's one selected row
    QString RowCaption;      // the caption of the target list's one selected row
    std::optional<TLiveEntry> LiveRow; // the live list's one selected row as shown (none: not one)
    bool Local = false;      // the live list shows the local instance
};

// One row for the playlist editor. A row with a ServerPath shows ExtInf
// (the file's name) at first; its length and title are read in the
// background and put in its place when they come.
struct TEditorRow {
    QString Caption, Folder, ExtInf;
    int Image = 0;
    QString ServerPath;
};

class IReqMsgHost {
public:
    virtual ~IReqMsgHost() = default;
    virtual TInsertTarget InsertTarget() = 0;
    // Inserts a row into the editor at Index (appended beyond the last row).
    virtual void InsertEditorRow(int Index, const TEditorRow &Row) = 0;
    // After rows were inserted: the change mark (not for a new, never saved
    // playlist), the start times and the list's hint; the background reading
    // of the new rows' lines starts. Never waits for the file server.
    virtual void EditorChanged() = 0;
    // Sends one change of the live list through the window's one on-air
    // routine: in the background, after the changes before it; the list is
    // read again once the playout answered. Done gets the answers. Never
    // waits for the playout system.
    using TLiveDone = std::function<void(const TLiveAnswer &Answer)>;
    virtual void SendChange(const TLiveChange &Change, TLiveDone Done) = 0;
    // Pre-listens a server file; false when it could not be started.
    virtual bool PlayTrk(const QString &ServerPath) = 0;
    // The server file picker for an audio file, the result in drive form;
    // false when cancelled.
    virtual bool PickAudioFile(QString &DrivePath) = 0;
    // [Init] "ReqMsgMode" of the main settings file (written and saved at once).
    virtual int ReqMsgMode() = 0;
    virtual void SetReqMsgMode(int Mode) = 0;
};
