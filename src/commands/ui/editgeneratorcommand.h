#pragma once
// The one way into the playlist generator's wizard.

#include <QString>

// Opens the wizard on Line (a generator command, or anything else for a new
// job); true with Line replaced by the accepted command, false with Line
// unchanged on Cancel.
bool EditGeneratorCommand(QString &Line);
