#pragma once
// The playlist editor's list as a presenter sees it: tests read its rows,
// choose them and change them as the keys and the mouse would. The rows are
// the editor's document's; every change is counted as an edit.

#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "support/testsupport.h"

#include <QTreeWidget>
#include <QWidget>

// The main window's playlist editor list.
inline QTreeWidget *EditorList(QWidget &Window) { return Window.findChild<QTreeWidget *>(QStringLiteral("PlayList")); }

// An edit that leaves the rows as they were (a row put in and taken out
// again): the editor counts it, as it counts every change of its rows.
inline void EditorTouched(QWidget &Window) {
    QTreeWidget *l = EditorList(Window);
    l->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("touched.mp3")}));
    delete l->takeTopLevelItem(l->topLevelItemCount() - 1);
}

// The editor's rows saved under Path, as a presenter's "save as" would:
// nothing of them is changed then. False when the save did not happen.
inline bool EditorSavedAs(TMainForm &Form, const QString &Path) {
    if (!Form.PlaylistEditor().SaveTo(Path))
        return false;
    return WaitUntil([] { return !SaveBusy; }) && !Form.PlaylistEditor().Document().Unsaved();
}
