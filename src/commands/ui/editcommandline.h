#pragma once
// The one way into the command wizard.

#include <QString>

// Opens the wizard on Line; true with Line replaced by the accepted line.
bool EditCommandLine(QString &Line);
