#pragma once
// What the scheduler windows need of the program, handed to them by their
// opener: the playout system's scheduler (fetched afresh for every call),
// the main window's "Intern" box (read at the moment of each call), message
// boxes and file choosers, the status bar and voice guide, the [Init] keys of
// the main INI file, the program folder, and the command wizard and remote
// picker that the event editor calls. Nothing here knows the main window.

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "core/dialogs.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The status bar and the voice guide, in the three ways the scheduler
// windows use them.
class ISchedVoice {
public:
    virtual ~ISchedVoice() = default;
    // Appended to the status text and spoken.
    virtual void Announce(const QString &Text) = 0;
    // Appended, spoken, and shown in an information box.
    virtual void Report(const QString &Text) = 0;
    // Replaces the status text and cuts off what is being spoken.
    virtual void SayNew(const QString &Text) = 0;
};

// The program's status routines; a report's box goes to Dialogs.
class TStatusVoice : public ISchedVoice {
public:
    explicit TStatusVoice(IDialogService *ADialogs = nullptr) : FDialogs(ADialogs) {}
    void Announce(const QString &Text) override;
    void Report(const QString &Text) override;
    void SayNew(const QString &Text) override;

private:
    IDialogService *FDialogs;
};

// [Init] keys of the main INI file (with the location's overrides).
class ISchedSettings {
public:
    virtual ~ISchedSettings() = default;
    virtual bool ReadBool(const QString &Key, bool Default) = 0;
    // Written to the file at once.
    virtual void WriteBool(const QString &Key, bool Value) = 0;
};

// Where an edit goes that no window holds any more: the program's end keeps
// it as a copy, and a copy can be written at once.
class ISchedCopies {
public:
    virtual ~ISchedCopies() = default;
    // An end with nobody to ask keeps what Content gives (empty: nothing) as
    // a copy, for as long as the handle lives; Kept runs once it is written.
    virtual std::shared_ptr<void> Hold(std::function<QByteArray()> Content, std::function<void()> Kept) = 0;
    // Content as a copy now; the copy as it is said ("Kopien/…"), empty when
    // none was written (an end with nobody to ask has kept it already).
    virtual QString Keep(const QByteArray &Content) = 0;
};

struct TSchedContext {
    std::function<ISchedulerControlPtr()> Scheduler;
    std::function<bool()> OnAirLocal;
    IDialogService *Dialogs = nullptr; // nullptr: the program's
    ISchedVoice *Voice = nullptr;      // nullptr: the status routines
    ISchedSettings *Settings = nullptr; // nullptr: defaults, nothing written
    QString ProgramDir;                 // the restore chooser's folder ("Backups" inside)
    // The command wizard on one action line; true with Line replaced.
    std::function<bool(QString &Line)> EditCommandLine;
    // The remote picker: a file or (Folder) a folder, in drive form; true with Path replaced.
    std::function<bool(QString &Path, bool Folder)> PickPath;
    QString StyleName;
    // nullptr: nothing is kept (the scheduler window gives the program's).
    ISchedCopies *Copies = nullptr;

    // The scheduler control for one call (nullptr when there is none).
    ISchedulerControlPtr Sched() const { return Scheduler ? Scheduler() : nullptr; }
    // The instance the "Intern" box names now.
    bool LocalNow() const { return OnAirLocal && OnAirLocal(); }
    IDialogService &Dlg() const { return Dialogs ? *Dialogs : ::Dialogs(); }
    void Announce(const QString &Text) const;
    void Report(const QString &Text) const;
    void SayNew(const QString &Text) const;
    // Announced first, then a box with Yes and No; true for Yes.
    bool Ask(const QString &Question, TMsgDlgBtn Default) const;
    bool ReadBool(const QString &Key, bool Default) const { return Settings ? Settings->ReadBool(Key, Default) : Default; }
    void WriteBool(const QString &Key, bool Value) const {
        if (Settings)
            Settings->WriteBool(Key, Value);
    }
    // ProgramDir + "/Backups" when that folder exists, else ProgramDir.
    QString RestoreFolder() const;
};
