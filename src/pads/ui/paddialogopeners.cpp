/*
 * Runs the settings and management dialogs for a caller and reports the outcome: settings are
 * edited in a copy and written only on OK, while the store is edited directly and its revision
 * number tells whether it changed.
 */
#include "pads/ui/paddialogopeners.h"

#include "core/settings/standortini.h"
#include "pads/padstore.h"
#include "pads/ui/padmanageform.h"
#include "pads/ui/padsettingsform.h"

#include <QDir>
#include <QFileInfo>

QStringList PadDeviceProfileNames(const QString &APadFolder)
{
    QStringList Names;
    const QDir Dir(APadFolder + QStringLiteral("/Geraete"));
    // Only the last suffix is cut, so "a.b.ini" gives "a.b"; a missing folder gives an empty list.
    for (const QFileInfo &F : Dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        Names << F.completeBaseName();
    return Names;
}

TPadSettingsRun RunPadSettings(TStandortIni &AMain, TIniFile &AServers, const QString &AServerName,
                               int AProfileThreshold, const QString &APadFolder, const QStringList &AOutputs,
                               int AVariantMode, const QRect &AAnchor)
{
    TPadSettingsRun R;
    R.Old = ReadPadSettings(AMain, AServers, AServerName, AProfileThreshold);
    // The dialog edits S while Old stays as read, which DeviceChanged needs for its comparison.
    R.S = R.Old;
    R.Ok = EditPadSettings(R.S, PadDeviceProfileNames(APadFolder), AOutputs, AServerName, AVariantMode, AAnchor);
    if (R.Ok)
        WritePadSettings(AMain, AServers, AServerName, R.S, AVariantMode == 2);
    return R;
}

bool RunPadManage(std::shared_ptr<TLaunchpadStore> AStore, const QRect &AAnchor)
{
    // The dialog's loop may see the host stop (the program ends): the store
    // stays until the dialog and this reading of it are done.
    if (!AStore)
        return false;
    const int Before = AStore->Revision();
    ShowManageDialog(*AStore, AAnchor);
    return AStore->Revision() != Before;
}
