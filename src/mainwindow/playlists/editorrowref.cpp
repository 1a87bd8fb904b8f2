/*
 * Follows one tree row through a persistent model index, which Qt keeps current as rows come and
 * go; Row and Item ask Held first.
 */
#include "editorrowref.h"

#include <QTreeWidget>

TEditorRowRef::TEditorRowRef(QTreeWidget *List, const QTreeWidgetItem *Row) : FList(List), FTaken(true) {
    if (List && Row) {
        FIndex = QPersistentModelIndex(List->indexFromItem(Row));
        FCaption = Row->text(0);
    }
}

bool TEditorRowRef::Held() const { return FTaken && FList && FIndex.isValid(); }

int TEditorRowRef::Row() const { return Held() ? FIndex.row() : -1; }

QTreeWidgetItem *TEditorRowRef::Item() const { return Held() ? FList->itemFromIndex(FIndex) : nullptr; }
