// The player's part of the main timer, and pre-listening from the lists.
#include "mainwindow/shell/mainform.h"

#include "library/libraryservices.h"
#include "mainplayer.h"

void TMainForm::PlayerDisplayTick() { FMainPlayer->DisplayTick(); }

bool TMainForm::PlayTrk(const QString &FileName, bool IsStream) { return ::PlayTrk(FileName, IsStream); }
