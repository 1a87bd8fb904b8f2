// The player's part of the main timer, and pre-listening from the lists.
#include "mainwindow/shell/mainform.h"

#include "library/libraryservices.h"
#include "mainplayer.h"
#include "mainwindow/tags/tagspanel.h"

void TMainForm::PlayerDisplayTick() { FMainPlayer->DisplayTick(); }

bool TMainForm::PlayTrk(const QString &FileName, bool IsStream) {
    // The open cue editor's unsaved changes belong to the file in the player.
    if (!TagsPanel().MayLeaveFile())
        return false;
    return ::PlayTrk(FileName, IsStream);
}
