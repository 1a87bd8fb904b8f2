#pragma once
// Command lines of the playlist generator as the command wizard recognises
// them (the wizard that edits them: commands/ui/editgeneratorcommand.h).

#include <QString>

// IsGeneratorCommand under the name the command wizard knows it by.
bool IsGeneratorLine(const QString &Line);
