#include "schedopener.h"

#include "eventcopykind.h"

#include "commands/ui/editcommandline.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/ui/pickremote.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/appdirs.h"
#include "backend/radiobossbackend.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/ui/schedform.h"
#include "widgets/programend.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
// [Init] of the main INI file, through the active location.
class TMainSchedSettings : public ISchedSettings {
public:
    explicit TMainSchedSettings(TStandortIni *Ini) : FIni(Ini) {}
    bool ReadBool(const QString &Key, bool Default) override {
        return FIni ? FIni->ReadBool(QStringLiteral("Init"), Key, Default) : Default;
    }
    void WriteBool(const QString &Key, bool Value) override {
        if (!FIni)
            return;
        FIni->WriteBool(QStringLiteral("Init"), Key, Value);
        FIni->UpdateFile();
    }

private:
    TStandortIni *FIni;
};

// The window's context: Settings must live while the window does.
TSchedContext SchedContextOf(TMainForm &Form, ISchedSettings &Settings) {
    TSchedContext ctx;
    // Fetched afresh for every call, as the "Intern" box is read for every call.
    ctx.Scheduler = [] {
        const IBackendPtr b = GetBackend();
        return b ? b->Scheduler() : nullptr;
    };
    ctx.OnAirLocal = [] { return ::OnAirLocal; };
    ctx.Settings = &Settings;
    ctx.ProgramDir = AppDirs::ProgramDir();
    ctx.EditCommandLine = [](QString &Line) { return EditCommandLine(Line); };
    ctx.PickPath = [](QString &Path, bool Folder) {
        return PickRemote(Path, Folder ? pmDir : pmFile, true, QString());
    };
    ctx.StyleName = Form.StyleName();
    return ctx;
}

void OpenSchedForm(TMainForm &Form) {
    TMainSchedSettings settings(Form.IniDatei);
    ShowSchedForm(SchedContextOf(Form, settings));
    // Closed by an end that is then refused: it comes back.
    TMainForm *f = &Form;
    ReopenIfProgramEndRefused(f, [f] { OpenSchedForm(*f); });
}

// A kept event's edit: the scheduler window opens with the event editor on
// it; the offer goes on once the window is closed again. Its first write
// RadioBOSS confirms takes the copy to "Kopien/alt".
void OpenEventCopy(TMainForm &Form, const TKeptCopyFile &File, const TKeptCopyReport &Report) {
    QString why;
    if (!ReadSchedKeptCopy(File.Data, &why)) {
        WriteLog(false, QStringLiteral("SchedOpener"), QStringLiteral("OpenEventCopy"), why, File.Path);
        StatusAdd(Tr(QStringLiteral("Copy-Not-Opened-Msg")), true);
        Report.Settled(false);
        return;
    }
    StatusAdd(Tr(QStringLiteral("Copy-Opened-Msg")), true);
    TMainSchedSettings settings(Form.IniDatei);
    OpenKeptSchedEdit(SchedContextOf(Form, settings), File.Data, nullptr, Report.Saved, Report.KeptAgain);
    Report.Settled(true);
}
} // namespace

void InstallSchedOpener(TMainForm &Form) {
    TMainForm *f = &Form;
    auto *item = new QAction(TrOrDefault(QStringLiteral("Menu-Main-Sched-Capt"), QStringLiteral("Zeitplaner F9")), f);
    item->setObjectName(QStringLiteral("SchedForm1"));
    f->addAction(item);
    if (auto *prog = f->menuBar()->findChild<QMenu *>(QStringLiteral("MenuProgram"))) {
        // Before the separator that leads to the exit item.
        const QList<QAction *> acts = prog->actions();
        QAction *before = nullptr;
        for (QAction *a : acts)
            if (a->isSeparator()) {
                before = a;
                break;
            }
        prog->insertAction(before, item);
    }
    f->SetHandler(QStringLiteral("ShowSchedForm"), [f] { OpenSchedForm(*f); });
    f->BindHandler(item, QStringLiteral("OnExecute"), QStringLiteral("ShowSchedForm"));
    // A kept copy of an event's edit opens into the event editor.
    RegisterKeptCopyKind(f, EventCopyKind([f](const TKeptCopyFile &File, const TKeptCopyReport &Report) {
                             OpenEventCopy(*f, File, Report);
                         }));
}
