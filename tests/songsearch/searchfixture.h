#pragma once
// The real main window with the song folder set, and helpers that run and
// read the song search.

#include "filepanels/panelfixture.h"

#include "mainwindow/filepanels.h"
#include "mainwindow/filesearch.h"
#include "mainwindow/songsearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

class SearchFormTest : public PanelFormTest {
protected:
    // Rows of ListSong as "caption|folder".
    QStringList Rows() const {
        QStringList r;
        for (int i = 0; i < Form->ListSong->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = Form->ListSong->topLevelItem(i);
            r << it->text(0) + QLatin1Char('|') + it->text(1);
        }
        return r;
    }
    // Every text spoken since the last call.
    QStringList TakeSpoken() {
        QMutexLocker l(&Voice->Lock);
        const QStringList t = Voice->Texts;
        Voice->Texts.clear();
        return t;
    }
    bool WaitSearchEnd() { return WaitFor([this] { return !Form->FileSearch().Running(); }); }
};
