#pragma once
// The tags panel's opener of kept cue edits (the cue kind's registration):
// the copy's track goes into the player, the panel opens on it, and once the
// track's values are read the copy goes over them as an edit not saved yet
// (TCueEditor::ExpectCopy). The panel's own unsaved edit is never put aside
// for a copy: the copy then stays for the next start.

#include "core/copies/keptcopykind.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

class ITagsHost;
class TTagsPanel;

class TCueCopyOpener : public QObject {
public:
    // Registers the cue kind for as long as the opener lives.
    TCueCopyOpener(ITagsHost &Host, TTagsPanel &Panel);

private:
    void Open(const TKeptCopyFile &File, const TKeptCopyReport &Report);
    // The player holds the copy's track: the panel shows its values.
    void ShowPanel(bool Reload);
    // The offer goes on; Opened false: the copy stays, said.
    void Settle(bool Opened);

    ITagsHost &FHost;
    TTagsPanel &FPanel;
    QString FTrack; // the track of the copy on its way into the panel (empty: none)
    TKeptCopyReport FReport;
    QMetaObject::Connection FLoaded, FFailed;
};
