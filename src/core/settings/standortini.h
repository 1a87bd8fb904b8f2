#pragma once
// The main INI file read and written through the active location.

#include "platform/inifile.h"

class TStandortIni : public TIniFile {
public:
    // FileName: the main INI file; LocationsFile: "Standorte.ini".
    TStandortIni(const QString &FileName, const QString &LocationsFile);
    ~TStandortIni() override;

    QString LocationsFile() const { return FLocationsFile; }
    QString Active() const { return FActive; }

private:
    QString FLocationsFile;
    QString FActive;
};
