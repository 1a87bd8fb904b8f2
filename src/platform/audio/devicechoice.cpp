/*
 * Turns a stored device name into a list index or one of two negative markers, and finds the
 * default entry of a list, by plain linear scans that keep no state.
 */
#include "platform/audio/devicechoice.h"

int ChooseDevice(const QList<TAudioDeviceInfo> &Devices, const QString &Name, TDeviceMatch Match,
                 TMissingDevice Missing)
{
    if (Name.isEmpty())
        return KvDeviceDefault;
    int Found = -1;
    for (int i = 0; i < Devices.size(); ++i) {
        if (Match == TDeviceMatch::ExactLastWins) {
            // The scan goes on after a match: with equal names at 0 and 2, Found ends as 2, where
            // the other branch stops at 0.
            if (Devices[i].Name == Name)
                Found = i;
        } else if (Devices[i].Name.compare(Name, Qt::CaseInsensitive) == 0) {
            Found = i;
            break;
        }
    }
    if (Found >= 0)
        return Found;
    if (Name == QLatin1String("Default"))
        return KvDeviceDefault;
    return Missing == TMissingDevice::UseDefault ? KvDeviceDefault : KvDeviceNone;
}

int DefaultDeviceOf(const QList<TAudioDeviceInfo> &Devices)
{
    for (int i = 0; i < Devices.size(); ++i)
        if (Devices[i].IsDefault)
            return i;
    return Devices.isEmpty() ? -1 : 0;
}
