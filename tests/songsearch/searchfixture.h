#pragma once
// The real main window with the song folder set, and helpers that run and
// read the song search.

#include "filepanels/panelfixture.h"

#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/filetab/filesearch.h"
#include "mainwindow/search/songsearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>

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
    // Waits until every part was spoken (texts spoken together are checked together).
    bool SpokenAll(const QStringList &Parts) {
        QStringList seen;
        auto missing = [&] {
            QStringList m;
            for (const QString &p : Parts)
                if (!std::any_of(seen.begin(), seen.end(), [&](const QString &t) { return t.contains(p); }))
                    m << p;
            return m;
        };
        const bool ok = WaitFor([&] {
            seen += TakeSpoken();
            return missing().isEmpty();
        }, 5000);
        if (!ok)
            ADD_FAILURE() << "not spoken: " << missing().join(" / ").toStdString()
                          << "\nspoken: " << seen.join(" / ").toStdString();
        return ok;
    }
    bool WaitSearchEnd() { return WaitFor([this] { return !Form->FileSearch().Running(); }); }
};
