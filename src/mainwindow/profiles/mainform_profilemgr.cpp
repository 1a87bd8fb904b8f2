// The profile manager's opener (F11 and its item in the program menu).
#include "mainwindow/shell/mainform.h"

#include "core/settings/standortini.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"
#include "settings/ui/profileform.h"
#include "settingsopener.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
// Lets the profile manager act on the main window. It holds only a reference, so the form must
// outlive it.
class TMainProfileHost : public IProfileFormHost {
public:
    explicit TMainProfileHost(TMainForm &F) : FForm(F) {}
    void SwitchProfile(const QString &Name) override { FForm.SwitchServerProfile(Name); }
    bool EditProfile(const QString &Name) override {
        // The manager switches to the active profile itself after OK, so
        // that its changed values are loaded.
        EditServer = Name;
        const bool ok = ShowSettingsDialog(FForm, Name);
        // EditServer names the edited profile only while the dialog runs and returns to the active
        // one, whether or not the dialog was confirmed.
        EditServer = ActiveServer;
        return ok;
    }
    // A rename needs no profile switch: only the two names and the title built from them are
    // renewed, and connections stay as they are.
    void ActiveRenamed(const QString &Name) override {
        ActiveServer = Name;
        EditServer = Name;
        FForm.setWindowTitle(FForm.BuildWindowTitle(QString()));
    }

private:
    TMainForm &FForm;
};
} // namespace

void TMainForm::ProfileMgr1Execute() {
    // The state below takes references to both files, so neither may be missing.
    if (!ServersIni || !IniDatei)
        return;
    TProfileManagerState state(*ServersIni, *IniDatei, ActiveServer, FileDefRoot);
    TMainProfileHost host(*this);
    ShowProfileManager(state, host, this);
}

void TMainForm::InstallProfileManager() {
    auto *item = new QAction(TrOrDefault(QStringLiteral("Menu-Main-Prof-Capt"), QStringLiteral("Serverprofile")), this);
    item->setObjectName(QStringLiteral("ProfileMgr1"));
    item->setShortcut(QKeySequence(Qt::Key_F11));
    item->setShortcutContext(Qt::WindowShortcut);
    // Attached to the window itself, so F11 works even when the program menu is not found.
    addAction(item);
    if (auto *prog = menuBar()->findChild<QMenu *>(QStringLiteral("MenuProgram"))) {
        const QList<QAction *> acts = prog->actions();
        // Becomes the second entry; with fewer than two entries the null position makes Qt append
        // it.
        prog->insertAction(acts.size() > 1 ? acts.at(1) : nullptr, item);
    }
    SetHandler(QStringLiteral("ProfileMgr1Execute"), [this] { ProfileMgr1Execute(); });
    BindHandler(item, QStringLiteral("OnExecute"), QStringLiteral("ProfileMgr1Execute"));
}
