// Routines of concerns whose own code is not built yet. Each is inert: it
// changes nothing and reports nothing, so the start and close order run
// through. Each concern moves its routine out of this file when it lands.
#include "mainform.h"

#include "library/libraryservices.h"


// The cue and tag editor: what the source lists call of it
void TMainForm::TagsLoad() { ::TagsLoad(); }
