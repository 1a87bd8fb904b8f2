/*
 * Loads and stores a profile's source credentials, the user name as plain text and the password
 * through the protected INI calls.
 */
#include "npsettings.h"

#include "core/kvxshared.h"
#include "platform/inifile.h"

void ReadNPSourceCredentials(TIniFile &Ini, const QString &Section, TNPSettings &S) {
    S.SourceUser = Ini.ReadString(Section, NPUserKey, NPDefaultUser);
    S.SourcePass = ReadProtected(Ini, Section, NPPassKey, QString());
}

bool WriteNPSourceCredentials(TIniFile &Ini, const QString &Section, const QString &User, const QString &Pass) {
    const bool userOk = Ini.WriteString(Section, NPUserKey, User);
    // An empty password is stored as a plain empty value. The write stands before userOk so that
    // it runs even when the user name failed.
    if (Pass.isEmpty())
        return Ini.WriteString(Section, NPPassKey, QString()) && userOk;
    return WriteProtected(Ini, Section, NPPassKey, Pass) && userOk;
}
