#pragma once
// The pad window's own state: which set, level and pad it shows, its modes,
// the pad drag and the window's place. The widgets only show it.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class TPadPage;

struct TPadFormState {
    QStringList SetIds;  // ids of the sets, parallel to the set combo's items
    int SetIndex = -1;   // index of the current set in the store; -1: none
    bool EditMode = false;
    bool PreviewOutput = false; // the output button shows the preview output
    int SelRow = 1, SelCol = 1; // the selected pad, 1..8 each
    int NameMax = 12;           // characters per name line in a cell
    QStringList NoteNames;      // of each pad on the device, index (row - 1) * 8 + (column - 1)
    QString Signature;          // state signature of the shown page; empty: repaint
    QString FullScreenDevice;
    bool GridMouse = false;     // the last grid mouse-down was a left-button press
    int TickFails = 0;          // failed refresh ticks in a row

    // Pad drag: the source pad (row 0: none), where the button went down.
    int DragRow = 0, DragCol = 0;
    QPoint DragPt;
    TPadPage *DragPage = nullptr;
    bool Dragging = false;
    bool ExtDrag = false;       // a drag from elsewhere is over the window
    int HoverTab = -1;          // tab under the pointer while dragging
    qint64 HoverSince = 0;
    QPoint DragScreen;          // where the pointer was last seen during a drag (screen)

    // The pad taken by Ctrl+X to be put elsewhere by Ctrl+V (row 0: none);
    // its page by id, so that a page gone meanwhile gives nothing.
    QString TakenPageId;
    int TakenRow = 0, TakenCol = 0;

    // Place.
    QString LastPlacement;
    bool MaximizeAfterShow = false;
    QRect NormalPlace;
};

// The note name of a pad, empty when the device gives none.
QString NoteNameAt(const TPadFormState &AState, int ARow, int ACol);
