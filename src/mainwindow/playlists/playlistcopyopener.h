#pragma once
// The playlist editor's opener of kept playlists (the playlist kind's
// registration): the copy becomes the editor's document, changed and never
// marked saved, its target the name it had; its first save that lands goes
// with the copy to "Kopien/alt". The editor's own unsaved playlist, or one
// on its way in or out, is never put aside for a copy: the copy then stays
// for the next start.

#include "core/copies/keptcopykind.h"

#include <QObject>
#include <functional>

class TPlaylistEditor;

class TPlaylistCopyOpener : public QObject {
public:
    // Registers the playlist kind for as long as the opener lives; Show
    // brings the editor's tab to the front.
    TPlaylistCopyOpener(TPlaylistEditor &Editor, std::function<void()> Show, QObject *Parent);

private:
    void Open(const TKeptCopyFile &File, const TKeptCopyReport &Report);

    TPlaylistEditor &FEditor;
    std::function<void()> FShow;
};
