#include "standortini.h"

TStandortIni::TStandortIni(const QString &FileName, const QString &LocationsFile)
    : TIniFile(FileName, true), FLocationsFile(LocationsFile) {
    // The main INI file may hold protected passwords and keys.
    SetCreateMode(0600);
}

TStandortIni::~TStandortIni() = default;
