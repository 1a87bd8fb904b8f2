// The main window's side of the playlist entries: the routines other parts
// call by their old names.
#include "mainwindow/shell/mainform.h"

#include "playlistentries.h"

void TMainForm::CalcPlaylistTimes() {
    if (FEntries)
        FEntries->CalcPlaylistTimes();
}

bool TMainForm::PlayListMove(int PosAlt, int PosNeu) { return FEntries && FEntries->PlayListMove(PosAlt, PosNeu); }
