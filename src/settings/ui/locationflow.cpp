/*
 * Works on the location store FIni and lets FHost follow it in the running program. Detect picks
 * the location from the present devices, while Learn and DeletePick put their questions before the
 * first change, so a Cancel or No leaves the store as it was. The host calls that apply a location
 * or store the window's place come after the store call, because they act on the location that is
 * active by then.
 */
#include "locationflow.h"

#include "core/dialogs.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

namespace {
// Folds case beyond ASCII, so "KÖLN" and "köln" count as the same location.
bool SameText(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }
} // namespace

// Does not trim: a name of blanks alone would pass, which is why Learn trims before it calls this.
bool ValidLocationName(const QString &Name) {
    if (Name.isEmpty())
        return false;
    // A line break would split the section header and break the file.
    for (const QChar c : Name)
        if (c == QLatin1Char(';') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') ||
            c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

QString LocationMenuCaption(const QString &Name) {
    QString s = Name;
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Undoes LocationMenuCaption and drops accelerator marks: "&Ton && Bild" gives "Ton & Bild".
QString LocationFromMenuCaption(const QString &Caption) {
    QString r;
    for (int i = 0; i < Caption.size(); ++i) {
        if (Caption.at(i) == QLatin1Char('&')) {
            // "&&" is a literal "&"; a single one marks the accelerator.
            if (i + 1 < Caption.size() && Caption.at(i + 1) == QLatin1Char('&')) {
                r += QLatin1Char('&');
                // Steps over the second "&" of the pair; otherwise "&&&&" would give three instead
                // of two.
                ++i;
            }
            continue;
        }
        r += Caption.at(i);
    }
    return r;
}

void TLocationFlow::Detect() {
    const QString old = FIni.Active();
    const QString found = FIni.Detect(FHost.PresentDevices());
    if (found != old) {
        // An empty name, when no location was found, takes this path as well if one was active
        // before.
        FIni.Activate(found);
        FHost.StandortApply();
        FHost.StandortLog(QStringLiteral("Erkennen"));
        StatusNew(found.isEmpty() ? Tr(QStringLiteral("Loc-None")) : TransLang(QStringLiteral("Loc-Active"), {found}));
        return;
    }
    FHost.StandortLog(QStringLiteral("Erkennen"));
    StatusNew(found.isEmpty() ? Tr(QStringLiteral("Loc-None")) : TransLang(QStringLiteral("Loc-Same"), {found}));
}

void TLocationFlow::Learn() {
    QString name = FIni.Active();
    if (!Dialogs().InputQuery(Tr(QStringLiteral("Loc-Learn-Cap")), Tr(QStringLiteral("Loc-Learn-Prompt")), name))
        return;
    name = name.trimmed();
    if (!ValidLocationName(name)) {
        const QString msg = Tr(QStringLiteral("Loc-Name-Invalid"));
        StatusNew(msg);
        Dialogs().MessageDlg(QString(), msg, mtWarning, mbOK, mbOK);
        return;
    }
    // Holds the stored spelling, which may differ in case from the typed name. It serves to look
    // up the fingerprint; FIni.Learn gets the typed name.
    QString existing;
    for (const QString &n : FIni.Names())
        if (SameText(n, name))
            existing = n;
    if (!existing.isEmpty()) {
        const QString q = TransLang(QStringLiteral("Loc-Overwrite"), {name});
        StatusNew(q);
        if (Dialogs().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
            return;
    }
    const QStringList devices = FHost.PresentDevices();
    QStringList captions;
    for (const QString &d : devices)
        captions << FHost.DeviceCaption(d);
    // A new name passes no pre-ticks, which TLeadLines::Build turns into every device ticked; an
    // overwrite starts from the saved devices.
    const QStringList pre = existing.isEmpty() ? QStringList() : FIni.Fingerprint(existing);
    const QString prompt = Tr(QStringLiteral("Loc-Pick-Prompt"));
    StatusNew(prompt);
    QStringList chosen;
    if (!FHost.ChooseDevices(Tr(QStringLiteral("Loc-Pick-Cap")), prompt, Tr(QStringLiteral("Loc-Pick-None")), devices,
                             captions, pre, chosen))
        return;
    FIni.Learn(name, chosen);
    // The place goes into the location that is active now.
    FHost.StoreWindowPlace();
    FHost.LearnedCaption();
    FHost.StandortLog(QStringLiteral("Gelernt"));
    // The last write of "Standorte.ini" carried everything learned.
    if (!FIni.LocationsSaveFailed())
        StatusNew(TransLang(QStringLiteral("Loc-Learned"), {name}));
    else
        FHost.LocationsNotSaved();
}

void TLocationFlow::DeletePick(const QString &Name) {
    if (Name.isEmpty())
        return;
    const QString q = TransLang(QStringLiteral("Loc-Delete-Ask"), {Name});
    StatusNew(q);
    if (Dialogs().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
        return;
    // Read before Delete, since the active name may be different afterwards.
    const bool wasActive = !FIni.Active().isEmpty() && SameText(Name, FIni.Active());
    // A failed save changes only the message; applying and logging go on as after a good one.
    const bool saved = FIni.Delete(Name);
    if (wasActive)
        FHost.StandortApply();
    FHost.StandortLog(QStringLiteral("Geloescht"));
    if (saved)
        StatusNew(TransLang(QStringLiteral("Loc-Deleted"), {Name}));
    else
        FHost.LocationsNotSaved();
}

void TLocationFlow::NoProfiles() { StatusNew(Tr(QStringLiteral("Loc-NoProfiles"))); }
