#pragma once
// Restoring scheduler events from a backup file, without widgets: the
// backup's events judged against the live list of one instance (fixed when
// the dialog opens), restoring one or all, and what is said about it.
//
// A restore is refused while the live list cannot be read: judged against
// nothing, every event would count as missing and the whole backup would
// be added again. Restoring all judges each event against the live list as
// the loop has changed it, so look-alikes are not added twice.

#include "schedcontext.h"

#include "backend/scheduler/schedevents.h"

#include <QList>
#include <QString>

enum TRestoreState { rsExists, rsDuplicate, rsMissing, rsUnknown };

class TSchedRestoreState {
public:
    // A larger file is no backup of ours and is not read.
    static constexpr qint64 MaxBackupBytes = 32ll * 1024 * 1024;

    TSchedRestoreState(const TSchedContext &Ctx, bool Local) : FCtx(Ctx), FLocal(Local) {}

    // Reads the backup file (UTF-8, a byte-order mark skipped). False with
    // Error (for the log) when it cannot be read or is too large.
    bool LoadFile(const QString &File, QString &Error);
    // Reads the live list; false (and every state unknown) when it cannot be read.
    bool LoadLive();
    bool LiveOk() const { return FLiveOk; }

    int Count() const { return FBackup.Count(); }
    const TSchedEvent *BackupAt(int Row) const { return Row >= 0 && Row < FBackup.Count() ? FBackup[Row] : nullptr; }
    TRestoreState StateOf(int Row) const;
    static QString StateText(TRestoreState State);
    int MissingCount() const;
    // Raised whenever the states may have changed: the dialog fills its list again.
    int Generation() const { return FGeneration; }
    QString LoadedMessage() const;
    QString SelectionSpeech(int Row) const;

    // Restores the event of Row (reports the outcome).
    void RestoreRow(int Row);
    // Asks, restores every event in file order, reports the counts.
    void RestoreAll();
    bool DidRestore() const { return FChanged; }

    struct TCounts {
        int Restored = 0, Skipped = 0, Failed = 0;
    };
    TCounts LastCounts() const { return FLast; }

private:
    TRestoreState Judge(const TSchedEvent &Ev) const;
    // Update (exists) or Add (missing); on success the live list takes the change.
    bool RestoreOne(const TSchedEvent &Ev, TRestoreState State);
    // The live list when a restore needs it; false (said) when it cannot be read.
    bool NeedLive();
    TTarget Target() const { return TargetOf(FLocal); }

    TSchedContext FCtx;
    bool FLocal;
    TSchedEvents FBackup, FLive;
    bool FLiveOk = false;
    bool FChanged = false;
    int FGeneration = 0;
    TCounts FLast;
};
