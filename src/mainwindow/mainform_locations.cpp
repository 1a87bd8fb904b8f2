// Locations in the main window: detection at start, the window place, and
// the diagnostic log of the location state.
#include "mainform.h"

#include "core/log.h"
#include "core/settings/standortini.h"
#include "windowplace.h"

#include <QGuiApplication>
#include <QScreen>

void TMainForm::DetectAndActivateLocation() {
    if (!IniDatei)
        return;
    IniDatei->Activate(IniDatei->Detect(PresentDevices()));
}

void TMainForm::ApplyWindowPlace() {
    if (!IniDatei)
        return;
    const QScreen *scr = QGuiApplication::primaryScreen();
    const QRect desk = scr ? scr->virtualGeometry() : QRect(0, 0, width(), height());
    const int deskW = desk.x() + desk.width(), deskH = desk.y() + desk.height();
    // The designed size may be larger than a small screen: fit it first, so
    // the checks below see the size the window can have there.
    FitWindowToItsScreen(*this);
    const QString st = QStringLiteral("Start");
    const int l = IniDatei->ReadInteger(st, QStringLiteral("Left"), 0);
    const int t = IniDatei->ReadInteger(st, QStringLiteral("Top"), 0);
    const int w = IniDatei->ReadInteger(st, QStringLiteral("Width"), width());
    const int h = IniDatei->ReadInteger(st, QStringLiteral("Height"), height());
    // Left and Top are where the frame stands, Width and Height the window's
    // own size: the same numbers that closing stores (WindowPlaceToStore).
    // A stored place on a monitor that is gone keeps the designed place.
    if (l + width() > deskW) {
        KeepWindowOnItsScreen(*this);
        return;
    }
    const int top = t + height() <= deskH ? t : pos().y();
    move(l, top);
    if (IniDatei->ReadBool(st, QStringLiteral("Maximized"), false)) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    QSize s = size();
    if (h + top <= deskH)
        s.setHeight(h);
    if (w + l <= deskW)
        s.setWidth(w);
    resize(s);
    // Never larger than the screen the window is on.
    KeepWindowOnItsScreen(*this);
}

void TMainForm::StandortLog(const QString &Reason) {
    if (!LogVerbose || !IniDatei)
        return;
    const QStringList present = PresentDevices();
    const QString module = QStringLiteral("MainForm"), routine = QStringLiteral("Standort");
    const QString state = IniDatei->Active().isEmpty()
                              ? QStringLiteral("kein Standortprofil, es gelten die Standardwerte")
                              : QStringLiteral("Standortprofil ") + IniDatei->Active();
    WriteLog(true, module, routine, Reason + QStringLiteral(": ") + state,
             QStringLiteral("vorhanden: ") + present.join(QStringLiteral("; ")));
    for (const QString &name : IniDatei->Names()) {
        QString verdict;
        if (IniDatei->Fingerprint(name).isEmpty())
            verdict = QStringLiteral("ohne Fingerabdruck, passt nie");
        else if (const QStringList missing = IniDatei->MissingDevices(name, present); missing.isEmpty())
            verdict = QStringLiteral("passt");
        else
            verdict = QStringLiteral("passt nicht, es fehlt: ") + missing.join(QStringLiteral("; "));
        WriteLog(true, module, routine, QStringLiteral("Profil ") + name + QStringLiteral(": ") + verdict);
    }
}
