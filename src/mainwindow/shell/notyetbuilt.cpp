// Routines of concerns whose own code is not built yet. Each is inert: it
// changes nothing and reports nothing, so the start and close order run
// through. Each concern moves its routine out of this file when it lands.
#include "mainform.h"

#include "library/libraryservices.h"

// Player, recorder and listener messages: what the main timer calls of them
void TMainForm::PlayerDisplayTick() {}
bool TMainForm::RecChannelLevel(quint32 &) { return false; }
void TMainForm::ShowMsgForm() {}

// Pre-listening (the player's routine, still inert) and the cue and tag
// editor: what the source lists call of them
bool TMainForm::PlayTrk(const QString &FileName, bool IsStream) { return ::PlayTrk(FileName, IsStream); }
void TMainForm::TagsLoad() { ::TagsLoad(); }
