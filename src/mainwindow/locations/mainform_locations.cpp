// Locations in the main window: detection at start, the window place, a
// location change applied to the running program, the admin menu's location
// items (TStandortMenu) and the diagnostic log of the location state.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainhandlerhost.h"

#include "core/log.h"
#include "core/settings/standortini.h"
#include "pads/padservices.h"
#include "widgets/panel.h"
#include "platform/speech/speakthread.h"
#include "standortmenu.h"
#include "windowplace.h"

#include <QMenu>

void TMainForm::DetectAndActivateLocation() {
    if (!IniDatei)
        return;
    IniDatei->Activate(IniDatei->Detect(PresentDevices()));
}

void TMainForm::ApplyWindowPlace() {
    if (!IniDatei)
        return;
    // The designed size may be larger than a small screen: fit it first, so
    // the checks below see the size the window can have there.
    FitWindowToItsScreen(*this);
    const QString st = QStringLiteral("Start");
    TStoredPlace stored;
    stored.Left = IniDatei->ReadInteger(st, QStringLiteral("Left"), 0);
    stored.Top = IniDatei->ReadInteger(st, QStringLiteral("Top"), 0);
    stored.Width = IniDatei->ReadInteger(st, QStringLiteral("Width"), width());
    stored.Height = IniDatei->ReadInteger(st, QStringLiteral("Height"), height());
    stored.Maximized = IniDatei->ReadBool(st, QStringLiteral("Maximized"), false);
    // Left and Top are where the frame stands, Width and Height the window's
    // own size: the same numbers that closing stores (WindowPlaceToStore).
    // Every screen counts, also those left of or above the primary one.
    const TPlacePlan plan = PlanWindowPlace(stored, QRect(pos(), size()), DesktopScreens());
    if (plan.Keep) {
        KeepWindowOnItsScreen(*this);
        return;
    }
    move(plan.Place.topLeft());
    if (plan.Maximize) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    resize(plan.Place.size());
    // Never larger than the screen the window is on.
    KeepWindowOnItsScreen(*this);
}

void TMainForm::StandortApply() {
    // The location's audio output.
    ApplyMainOutput();
    // The voice guide's output.
    if (VoiceThread && IniDatei) {
        const QString out = IniDatei->ReadString(QStringLiteral("Init"), QStringLiteral("VoiceOut"), QString());
        if (!out.isEmpty())
            VoiceThread->QueueSetOutput(out);
    }
    // The location's window place, from the normal state.
    if (windowState() & Qt::WindowMaximized)
        setWindowState(windowState() & ~Qt::WindowMaximized);
    ApplyWindowPlace();
    const QString preset = PnlPreset && !PnlPreset->Caption().isEmpty()
                               ? QStringLiteral("- Preset ") + PnlPreset->Caption()
                               : QString();
    setWindowTitle(BuildWindowTitle(preset));
    // The pads read their outputs and window place again.
    LaunchpadServerChanged();
}

namespace {
class TMainStandortHost : public TMainHandlerHost<IStandortMenuHost> {
public:
    using TMainHandlerHost::TMainHandlerHost;
    QWidget &Window() override { return Form; }
    QMenu *AdminMenu() override { return Form.PopAdmin; }
    TStandortIni *MainIni() override { return Form.IniDatei; }
    void StandortApply() override { Form.StandortApply(); }
    void StandortLog(const QString &Why) override { Form.StandortLog(Why); }
    QString BaseTitle() override { return Form.BuildWindowTitle(QString()); }
};
} // namespace

void TMainForm::BuildStandortMenu() {
    if (!FStandortHost)
        FStandortHost = std::make_unique<TMainStandortHost>(*this);
    if (!FStandortMenu)
        FStandortMenu = new TStandortMenu(*FStandortHost);
    FStandortMenu->Build();
}

void TMainForm::StandortMenuCaptions() {
    if (FStandortMenu)
        FStandortMenu->Captions();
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
