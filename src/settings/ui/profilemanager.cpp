/*
 * Applies profile changes straight to the sections of the servers INI and flushes them with
 * UpdateFile before reporting success. New, Duplicate and Rename pass the wanted name through
 * CheckNewProfileName and go on with the trimmed spelling from the result's Arg, not with their
 * own parameter. A refusal has a Key but no Done, while a default result means that nothing
 * happened and nothing is to be said. FActive ties the operations together: CheckDelete protects
 * that profile and Rename moves the name along.
 */
#include "profilemanager.h"

#include "core/settings/serverprofiles.h"
#include "platform/inifile.h"

namespace {
QString PresetFileOf(const QString &Name) { return QStringLiteral("Presets_") + Name + QStringLiteral(".ini"); }
} // namespace

// Name is judged exactly as given, so a leading blank passes; CheckNewProfileName trims before it
// asks.
bool ValidProfileNameChars(const QString &Name) {
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    // Windows drops trailing dots and blanks from file names; the stations
    // share their files with Windows machines.
    if (Name.endsWith(QLatin1Char('.')) || Name.endsWith(QLatin1Char(' ')))
        return false;
    // The first nine cannot occur in Windows file names; brackets, "=" and ";" have a meaning in
    // INI syntax.
    static const QString kBad = QStringLiteral("/\\:*?\"<>|[]=;");
    for (const QChar c : Name)
        if (c.unicode() < 32 || c.unicode() == 127 || kBad.contains(c))
            return false;
    return true;
}

// Values travel as text, numbers included. Keys found just in To survive, and nothing is flushed
// here: the caller has to call UpdateFile.
void CopyIniSection(TIniFile &Ini, const QString &From, const QString &To) {
    for (const QString &k : Ini.ReadSection(From))
        Ini.WriteString(To, k, Ini.ReadString(From, k, QString()));
}

TProfileManagerState::TProfileManagerState(TIniFile &Servers, TIniFile &MainIni, const QString &ActiveServer,
                                           const QString &FileDefRoot)
    : FServers(Servers), FMainIni(MainIni), FActive(ActiveServer), FFileDefRoot(FileDefRoot) {}

QStringList TProfileManagerState::Names() const { return ListServerProfiles(FServers); }

// Done means "acceptable" here, as no file has been touched yet. " Nord " gives Done, an empty Key
// and "Nord" in Arg.
TProfileResult TProfileManagerState::CheckNewProfileName(const QString &Name) const {
    const QString n = Name.trimmed();
    if (n.isEmpty())
        return TProfileResult::Fail(QStringLiteral("Profile-Empty-Msg"));
    if (!ValidProfileNameChars(n))
        return TProfileResult::Fail(QStringLiteral("Profile-BadName-Msg"), n);
    if (FServers.SectionExists(ProfileSectionName(n)))
        return TProfileResult::Fail(QStringLiteral("Profile-Exists-Msg"), n);
    return {true, QString(), n};
}

TProfileResult TProfileManagerState::New(const QString &Name) {
    const TProfileResult c = CheckNewProfileName(Name);
    if (!c.Done)
        return c;
    // Arg is the trimmed name; using Name from here on could put blanks into the section and the
    // presets file name.
    const QString n = c.Arg, sec = ProfileSectionName(n);
    FServers.WriteString(sec, QStringLiteral("StationID"), QStringLiteral("Kalvora"));
    FServers.WriteInteger(sec, QStringLiteral("FTP-Port"), 21);
    FServers.WriteInteger(sec, QStringLiteral("FTP-Passive"), 0);
    FServers.WriteString(sec, QStringLiteral("FTP-Root"), QStringLiteral("/"));
    FServers.WriteString(sec, QStringLiteral("FTP-Initial"), QStringLiteral("/"));
    // Both drive roots start out equal, at the default root given to the constructor.
    FServers.WriteString(sec, QStringLiteral("Datei-Def-Root"), FFileDefRoot);
    FServers.WriteString(sec, QStringLiteral("Datei-Root"), FFileDefRoot);
    FServers.WriteString(sec, QStringLiteral("Preset-File"), PresetFileOf(n));
    FServers.UpdateFile();
    return TProfileResult::Ok(QStringLiteral("Profile-New-OK-Msg"), n);
}

TProfileResult TProfileManagerState::Duplicate(const QString &From, const QString &Name) {
    // A source that no longer exists ends silently, with neither Done nor a Key.
    if (!FServers.SectionExists(ProfileSectionName(From)))
        return {};
    const TProfileResult c = CheckNewProfileName(Name);
    if (!c.Done)
        return c;
    const QString n = c.Arg, sec = ProfileSectionName(n);
    // The copy has to come first: it brings the source's "Preset-File" along, which the next write
    // replaces.
    CopyIniSection(FServers, ProfileSectionName(From), sec);
    // The copy gets a presets file of its own; the file itself is not copied.
    FServers.WriteString(sec, QStringLiteral("Preset-File"), PresetFileOf(n));
    FServers.UpdateFile();
    return TProfileResult::Ok(QStringLiteral("Profile-Dup-OK-Msg"), n);
}

// The section moves as it is, "Preset-File" included, so a profile renamed from "Nord" to "Sued"
// goes on using the presets file it had.
TProfileResult TProfileManagerState::Rename(const QString &Old, const QString &Name) {
    const QString n = Name.trimmed();
    // "nord" to "Nord" must be caught before the name check, which would find the profile's own
    // section and report it as existing.
    if (n.isEmpty() || n.compare(Old, Qt::CaseInsensitive) == 0 || !FServers.SectionExists(ProfileSectionName(Old)))
        return {};
    const TProfileResult c = CheckNewProfileName(n);
    if (!c.Done)
        return c;
    const bool wasActive = IsActive(Old);
    // An INI section is renamed by copying and erasing, in this order, since the values are read
    // from the old section.
    CopyIniSection(FServers, ProfileSectionName(Old), ProfileSectionName(n));
    FServers.EraseSection(ProfileSectionName(Old));
    if (wasActive) {
        // Memory and the main INI change together; otherwise "ActiveServer" would still name the
        // section just erased.
        FActive = n;
        FMainIni.WriteString(QStringLiteral("Init"), QStringLiteral("ActiveServer"), n);
        FMainIni.UpdateFile();
    }
    FServers.UpdateFile();
    return TProfileResult::Ok(QStringLiteral("Profile-Ren-OK-Msg"), n);
}

TProfileResult TProfileManagerState::CheckDelete(const QString &Name) const {
    if (IsActive(Name))
        return TProfileResult::Fail(QStringLiteral("Profile-NoDelActive-Msg"), Name);
    // Reached for inactive profiles alone, so it covers a single listed profile that is not the
    // active one.
    if (Names().size() <= 1)
        return TProfileResult::Fail(QStringLiteral("Profile-NoDelLast-Msg"), Name);
    return {};
}

TProfileResult TProfileManagerState::Delete(const QString &Name) {
    const TProfileResult c = CheckDelete(Name);
    // Key decides, not Done: CheckDelete leaves Done false even when deleting is allowed.
    if (!c.Key.isEmpty())
        return c;
    FServers.EraseSection(ProfileSectionName(Name));
    FServers.UpdateFile();
    return TProfileResult::Ok(QStringLiteral("Profile-Del-OK-Msg"), Name);
}
