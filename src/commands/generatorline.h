#pragma once
// Command lines of the playlist generator: how they are recognised, and the
// hand-over to the generator's own wizard.

#include <QString>

// IsGeneratorCommand under the name the command wizard knows it by.
bool IsGeneratorLine(const QString &Line);
// Opens the generator's wizard on Line; true (and Line replaced) on OK. The
// generator's wizard is not part of this program yet: it says so and
// returns false, leaving Line as it was.
bool EditGeneratorCommand(QString &Line);
