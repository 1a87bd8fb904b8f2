#pragma once
// A row of the playlist editor held by what it is, not by where it stood:
// taken before a question or a wizard, it is found again where it stands
// once the answer came. Rows may come in above it meanwhile (a drop's
// upload, an insert) or it may go (another playlist opened, the rows
// replaced): then it is no longer held, and nothing is done to another row.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

class TEditorRowRef {
public:
    // No row (a command put in at the end).
    TEditorRowRef() = default;
    // Row of List, as it stands now.
    TEditorRowRef(QTreeWidget *List, const QTreeWidgetItem *Row);

    // Whether a row was taken at all.
    bool Taken() const { return FTaken; }
    // Whether the row taken is still in the editor.
    bool Held() const;
    // Where it stands now; -1 once it is gone.
    int Row() const;
    // The row itself now; null once it is gone.
    QTreeWidgetItem *Item() const;
    // Its caption when it was taken (said when it is gone).
    const QString &Caption() const { return FCaption; }

private:
    QPointer<QTreeWidget> FList;
    QPersistentModelIndex FIndex;
    QString FCaption;
    bool FTaken = false;
};
