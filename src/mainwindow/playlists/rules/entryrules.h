#pragma once
// Rules of adding, dragging and timing the entries of the playlist lists,
// and the enable rules and hints of their pop-up menus: no widget here, the
// window applies what these compute and tests call them directly.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The editor's playlist as a text names it ("Die Playlist %s wurde
// geändert."): its file's name, or that it has no name yet.
QString PlaylistNameSaid(const QString &Caption);

// Start offsets of the editor's rows. SubItems: the row's sub-items (its
// columns after the caption); ExtInf: sub-item 1.
struct TTimeRow {
    int SubItems = 0;
    QString ExtInf;
};
// "hh:nn:ss" of whole seconds; hours go on past 24 rather than wrapping.
QString FormatPlayTime(qint64 Secs);
// The new sub-item 2 of every row; a null text for rows that are passed over.
QList<QString> CalcStartTimes(const QList<TTimeRow> &Rows);

// Where the source-list actions put their rows.
enum TAddMode { amBefore, amAfter, amAppend, amNext };
// Editor: the selected row's index (before), + 1 (after), else RowCount + 1 (append).
int EditorAddPosition(TAddMode Mode, int SelectedIndex, int RowCount);
// Live list: the selected row's playout position (before), + 1 (after),
// -2 after the playing title, -1 append.
int LiveAddPosition(TAddMode Mode, int SelectedPos);

// The top band of a list (from its top edge, header included) where a drop
// with no row under it means "the top".
constexpr int EditorTopBand = 16; // this many pixels or less
constexpr int LiveTopBand = 17;   // less than this many pixels
// Editor: a row dragged within the list goes to the row under the drop point
// (RowUnder), or with none to the top (in the band) or the last row.
int EditorDropTarget(int RowUnder, int Y, int RowCount);
// Live list: the playout position under the drop point, or with none 1 (in
// the band) or 0.
int LiveDropTarget(bool HasRowUnder, int PosUnder, int Y);
// Where PlayListMove puts the row taken from PosAlt, once it is taken out
// (RowsLeft rows remain): PosNeu above it, the end beyond the last row, else
// PosNeu - 1. So a row dropped on another lands just before it.
int PlayListMoveIndex(int PosAlt, int PosNeu, int RowsLeft);

// The one selected row of a playlist list, as the menus see it.
struct TMenuRow {
    QString Name;         // caption
    QString SourceFolder; // server form of sub-item 0
    int Image = -1;
    bool First = false, Last = false;
    bool Editable = false; // IsEditableEntry (editor) or IsEditableLiveEntry (live)
};
// Enabled states (only of the actions with a rule) and the hint of every
// action, by action name.
struct TMenuState {
    QMap<QString, bool> Enabled;
    QMap<QString, QString> Hints;
};
// Editor menu. PlaylistName: file-name part of PnlPlay's caption ("" none);
// PlaylistFolder: server form of its folder.
TMenuState PopPlayRules(int Selected, const TMenuRow &Row, bool PLModified, bool PLIsNew,
                        const QString &PlaylistName, const QString &PlaylistFolder);
// Live list menu. PlaylistFolder: server form of the on-air playlist's folder.
// StopOLEnabled: the overlay-stop action's own state (it has no rule).
TMenuState PopOnAirRules(int Selected, const TMenuRow &Row, const QString &PlaylistFolder, bool StopOLEnabled);

// How a row of the playlist lists is read, in the focus line and where a key
// names it at the list's edge: what the row shows, never the "#EXTINF" title
// it stores (a command's stored title is no name: "#EXTINF:0,00 -").
// Editor: the start and the caption; an entry that is no file of music or
// jingles with its kind ("Kommando: + 00:00:06, stop.command").
QString EditorRowSaid(const QString &Caption, const QString &Folder, const QString &Start);
// On-air: its kind (Image: playing, played or jingle; else by its entry),
// its number (or the last column it has) and caption, and the cue mark.
// Cells: the row's columns from 0 (caption, folder, title, start, number).
QString OnAirRowSaid(int Image, const QStringList &Cells, const QString &CueMark);

// The hint of a playlist list after a selection change. Key: "PCL-PL-List-Hnt"
// or the on-air list's key (already through OALKey).
QString ListSelectionHint(const QString &Key, int Rows, int Selected, const QString &SelectedCaption);
