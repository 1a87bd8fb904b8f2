// Routines of concerns whose own code is not built yet. Each is inert: it
// changes nothing and reports nothing, so the start and close order run
// through. Each concern moves its routine out of this file when it lands.
#include "mainform.h"

// Settings dialog
void TMainForm::Settings1Execute() {}

// Player, recorder and listener messages: what the main timer calls of them
void TMainForm::PlayerDisplayTick() {}
bool TMainForm::RecChannelLevel(quint32 &) { return false; }
void TMainForm::ShowMsgForm() {}

// Playlist times: what the playlist routines call of them
void TMainForm::CalcPlaylistTimes() {}
