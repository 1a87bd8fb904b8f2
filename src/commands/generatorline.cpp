#include "generatorline.h"

#include "gendefs.h"

bool IsGeneratorLine(const QString &Line) { return IsGeneratorCommand(Line); }
