/*
 * Puts a layer of per-location values over the main INI file and works out from the attached
 * devices which location fits. ReadString, WriteString and ValueExists first ask Overrides, which
 * depends on FActive, and then use either the location's section in FLocations or the base class.
 * PresentDevices supplies the device entries that Learn stores as a fingerprint and that Detect
 * later compares. Detect only returns a name; the caller has to pass it to Activate before reads
 * and writes change their target.
 */
#include "standortini.h"

#include "core/texts/texts.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <algorithm>

namespace {
bool SameText(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

const QString kErkennung = QStringLiteral("Erkennung");

// Holds the replacement set by SetAudioOutputNamesForTests; while it is empty, AudioOutputNames
// asks the system.
std::function<QStringList()> &AudioHook() {
    static std::function<QStringList()> fn;
    return fn;
}
} // namespace

// Learn splits each entry at its first dot, so a section name in this list must not contain one.
// IsOverridable compares against the same joined form.
const QStringList &OverridableKeys() {
    static const QStringList keys = {
        QStringLiteral("Init.Audioausgabe"),       QStringLiteral("Init.VoiceOut"),
        QStringLiteral("Anzeige.VollbildMonitor"), QStringLiteral("Anzeige.SendeansichtMonitor"),
        QStringLiteral("Launchpad.Fenster"),       QStringLiteral("Start.Left"),
        QStringLiteral("Start.Top"),               QStringLiteral("Start.Width"),
        QStringLiteral("Start.Height"),            QStringLiteral("Start.Maximized")};
    return keys;
}

// These keys never pass through ReadString or WriteString of this class's location layer;
// ReadLocation and WriteLocation handle them, and Learn carries them over separately.
const QStringList &LocationOnlyKeys() {
    static const QStringList keys = {QStringLiteral("Launchpad.Ausgang"), QStringLiteral("Launchpad.AusgangVorhoeren"),
                                     QStringLiteral("Launchpad.LautstaerkeVorhoeren")};
    return keys;
}

bool IsOverridable(const QString &ASection, const QString &AIdent) {
    const QString name = ASection + QLatin1Char('.') + AIdent;
    for (const QString &k : OverridableKeys())
        if (SameText(k, name))
            return true;
    return false;
}

bool IsDefaultAudio(const QString &AText) { return SameText(AText, QStringLiteral("Audio:Default")); }

TStandortIni::TStandortIni(const QString &FileName, const QString &LocationsFile)
    : TIniFile(FileName, true), FLocations(std::make_unique<TMemIniFile>(LocationsFile)) {
    // The main INI file may hold protected passwords and keys.
    SetCreateMode(0600);
}

TStandortIni::~TStandortIni() = default;

QString TStandortIni::LocationsFile() const { return FLocations->FileName(); }

bool TStandortIni::Overrides(const QString &ASection, const QString &AIdent) const {
    return !FActive.isEmpty() && IsOverridable(ASection, AIdent);
}

// A failed write is reported once through the save-failed handler.
bool TStandortIni::SaveLocations() { return FLocations->UpdateFile(); }

// The handler is copied to the location file first and moved to the base class last; the other way
// round, FLocations would get a moved-from function.
void TStandortIni::SetSaveFailedHandler(TSaveFailedHandler Handler) {
    FLocations->SetSaveFailedHandler(Handler);
    TIniFile::SetSaveFailedHandler(std::move(Handler));
}

bool TStandortIni::LocationsSaveFailed() const { return FLocations->LastSaveFailed(); }

TIniSaveError TStandortIni::LocationsSaveError() const { return FLocations->LastSaveError(); }

// A location that has no value of its own for the key shows the value of the main file, and
// ADefault counts only when that is missing too.
QString TStandortIni::ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const {
    if (Overrides(ASection, AIdent)) {
        const QString key = ASection + QLatin1Char('.') + AIdent;
        if (FLocations->ValueExists(SectionOf(FActive), key))
            return FLocations->ReadString(SectionOf(FActive), key, ADefault);
    }
    return TIniFile::ReadString(ASection, AIdent, ADefault);
}

// With a location active, an overridable key goes to the location even if it had no value there
// before, and is saved at once. The main file keeps its value, which applies again when no
// location is active.
bool TStandortIni::WriteString(const QString &ASection, const QString &AIdent, const QString &AValue) {
    if (Overrides(ASection, AIdent)) {
        FLocations->WriteString(SectionOf(FActive), ASection + QLatin1Char('.') + AIdent, AValue);
        return SaveLocations();
    }
    return TIniFile::WriteString(ASection, AIdent, AValue);
}

// Follows the same two layers as ReadString, so a key found in either one counts as present.
bool TStandortIni::ValueExists(const QString &ASection, const QString &AIdent) const {
    if (Overrides(ASection, AIdent) &&
        FLocations->ValueExists(SectionOf(FActive), ASection + QLatin1Char('.') + AIdent))
        return true;
    return TIniFile::ValueExists(ASection, AIdent);
}

QString TStandortIni::ReadLocation(const QString &AKey, const QString &ADefault) const {
    if (FActive.isEmpty() || !FLocations->ValueExists(SectionOf(FActive), AKey))
        return ADefault;
    return FLocations->ReadString(SectionOf(FActive), AKey, ADefault);
}

bool TStandortIni::WriteLocation(const QString &AKey, const QString &AValue) {
    if (FActive.isEmpty())
        return false;
    FLocations->WriteString(SectionOf(FActive), AKey, AValue);
    return SaveLocations();
}

// The prefix "Standort:" has nine characters, hence mid(9). The sorted order also decides ties in
// Detect.
QStringList TStandortIni::Names() const {
    QStringList r;
    for (const QString &s : FLocations->ReadSections())
        if (s.startsWith(QLatin1String("Standort:"), Qt::CaseInsensitive))
            r << s.mid(9);
    std::sort(r.begin(), r.end(), [](const QString &A, const QString &B) { return A.compare(B) < 0; });
    return r;
}

QStringList TStandortIni::Fingerprint(const QString &AName) const {
    QStringList r;
    const QString v = FLocations->ReadString(SectionOf(AName), kErkennung, QString());
    for (const QString &part : v.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        // PresentDevices never lists "Audio:Default", so keeping it here would leave the location
        // with a device that is always missing.
        if (!t.isEmpty() && !IsDefaultAudio(t))
            r << t;
    }
    return r;
}

// Counts equal devices: if the fingerprint names "Audio:USB" twice and only one is present, the
// first entry uses it up and the second is reported missing.
QStringList TStandortIni::MissingDevices(const QString &AName, const QStringList &APresent) const {
    QStringList missing;
    QList<bool> used(APresent.size(), false);
    for (const QString &entry : Fingerprint(AName)) {
        bool found = false;
        for (int i = 0; i < APresent.size(); ++i)
            if (!used[i] && SameText(APresent[i], entry)) {
                used[i] = true;
                found = true;
                break;
            }
        if (!found)
            missing << entry;
    }
    return missing;
}

// Since bestLen starts at 0, a location with an empty fingerprint is never chosen. With complete
// fingerprints of 2, 3 and 3 entries, the second location wins: the third is no longer than the
// best so far and is skipped.
QString TStandortIni::Detect(const QStringList &APresent) const {
    QString best;
    int bestLen = 0;
    for (const QString &name : Names()) {
        const int len = Fingerprint(name).size();
        if (len <= bestLen)
            continue;
        if (MissingDevices(name, APresent).isEmpty()) {
            best = name;
            bestLen = len;
        }
    }
    return best;
}

bool TStandortIni::Activate(const QString &AName) {
    if (AName.isEmpty()) {
        FActive.clear();
        return true;
    }
    if (!FLocations->SectionExists(SectionOf(AName)))
        return false;
    FActive = AName;
    return true;
}

// Takes a snapshot: values that so far came from the main file are copied into the location too,
// and later changes in the main file no longer show through for them. Empty values are left out.
bool TStandortIni::Learn(const QString &AName, const QStringList &APresent) {
    // The values in effect now, through the location layer.
    QList<QPair<QString, QString>> values;
    for (const QString &key : OverridableKeys()) {
        const int dot = key.indexOf(QLatin1Char('.'));
        const QString sec = key.left(dot), ident = key.mid(dot + 1);
        if (!ValueExists(sec, ident))
            continue;
        const QString v = ReadString(sec, ident, QString());
        if (!v.isEmpty())
            values.append({key, v});
    }
    // Location-only keys have no main-file value, so they can only be inherited from the location
    // active until now.
    if (!FActive.isEmpty())
        for (const QString &key : LocationOnlyKeys()) {
            const QString v = FLocations->ReadString(SectionOf(FActive), key, QString());
            if (!v.isEmpty())
                values.append({key, v});
        }

    const QString sec = SectionOf(AName);
    // Must come after the values are collected, because AName may be the active location and its
    // old section is one of their sources. Erasing also drops keys that are not written again.
    FLocations->EraseSection(sec);
    FLocations->WriteString(sec, kErkennung, APresent.join(QLatin1Char(';')));
    // Written directly to FLocations, since WriteString would still address the previously active
    // location.
    for (const auto &kv : values)
        FLocations->WriteString(sec, kv.first, kv.second);
    const bool ok = SaveLocations();
    // The location becomes active even when the save failed; the result reports only the save.
    FActive = AName;
    return ok;
}

bool TStandortIni::Delete(const QString &AName) {
    FLocations->EraseSection(SectionOf(AName));
    const bool ok = SaveLocations();
    // Without this, later writes of overridable keys would create the erased section again.
    if (SameText(AName, FActive))
        FActive.clear();
    return ok;
}

// ---- devices ----

QStringList AudioOutputNames() {
    if (AudioHook())
        return AudioHook()();
    QStringList r;
    // Qt Multimedia needs an application object, so without one the list stays empty.
    if (!QCoreApplication::instance())
        return r;
    for (const QAudioDevice &d : QMediaDevices::audioOutputs())
        r << d.description();
    return r;
}

void SetAudioOutputNamesForTests(std::function<QStringList()> Fn) { AudioHook() = std::move(Fn); }

// Builds the same "Monitor:" and "Audio:" forms that Fingerprint returns, so MissingDevices can
// compare the entries as plain text. Blank audio names are dropped.
QStringList PresentDevices(const TMonitorEntries &Monitors, const QStringList &AudioOutputs) {
    QStringList r;
    for (const TMonitorEntry &m : Monitors)
        r << QStringLiteral("Monitor:") + m.Id;
    for (const QString &a : AudioOutputs) {
        const QString e = QStringLiteral("Audio:") + a;
        if (!a.trimmed().isEmpty() && !IsDefaultAudio(e))
            r << e;
    }
    return r;
}

QStringList PresentDevices() { return PresentDevices(ListMonitors(), AudioOutputNames()); }

QString DeviceCaption(const QString &Entry, const TMonitorEntries &Monitors) {
    if (Entry.startsWith(QLatin1String("Monitor:"), Qt::CaseInsensitive)) {
        const QString id = Entry.mid(8);
        for (const TMonitorEntry &m : Monitors)
            if (SameText(m.Id, id)) {
                QString cap = m.Caption;
                // Removes the part up to the first ": ", so a caption "2: Saal" is shown as
                // "Monitor: Saal".
                const int p = cap.indexOf(QLatin1String(": "));
                if (p >= 0)
                    cap = cap.mid(p + 2);
                return QStringLiteral("Monitor: ") + cap;
            }
        // The text is appended directly to the identity, so it brings its own leading blank, as
        // the German fallback does.
        const QString notConnected = HasText(QStringLiteral("Loc-Dev-Absent"))
                                         ? TextOrEmpty(QStringLiteral("Loc-Dev-Absent"))
                                         : QStringLiteral(" (nicht angeschlossen)");
        return QStringLiteral("Monitor: ") + id + notConnected;
    }
    if (Entry.startsWith(QLatin1String("Audio:"), Qt::CaseInsensitive))
        return QStringLiteral("Audio: ") + Entry.mid(6);
    return Entry;
}

// Lists the monitors anew on each call; for many entries, fetch the list once and use the other
// overload.
QString DeviceCaption(const QString &Entry) { return DeviceCaption(Entry, ListMonitors()); }
