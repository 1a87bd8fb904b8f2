#include "schedrestorestate.h"

#include "schedtexts.h"

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"

#include <QFile>

bool TSchedRestoreState::LoadFile(const QString &File, QString &Error) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = f.errorString();
        return false;
    }
    // Read one byte beyond the cap: a file that grows meanwhile is caught too.
    const QByteArray data = f.read(MaxBackupBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        Error = f.errorString();
        return false;
    }
    if (data.size() > MaxBackupBytes) {
        Error = QStringLiteral("file larger than %1 bytes").arg(MaxBackupBytes);
        return false;
    }
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    ParseSchedList(text, &FBackup);
    ++FGeneration;
    return true;
}

bool TSchedRestoreState::LoadLive() {
    FLive.Clear();
    const ISchedulerControlPtr sched = FCtx.Sched();
    FLiveOk = sched && sched->List(&FLive, Target());
    if (!FLiveOk)
        FLive.Clear();
    ++FGeneration;
    return FLiveOk;
}

TRestoreState TSchedRestoreState::Judge(const TSchedEvent &Ev) const {
    if (!FLiveOk)
        return rsUnknown;
    if (FLive.FindById(Ev.Id()))
        return rsExists;
    const QString task = Ev.TaskName(), time = Ev.Get(QStringLiteral("Time")), days = Ev.Get(QStringLiteral("Days"));
    for (int i = 0; i < FLive.Count(); ++i) {
        const TSchedEvent *l = FLive[i];
        if (l->TaskName() == task && l->Get(QStringLiteral("Time")) == time && l->Get(QStringLiteral("Days")) == days)
            return rsDuplicate;
    }
    return rsMissing;
}

TRestoreState TSchedRestoreState::StateOf(int Row) const {
    const TSchedEvent *ev = BackupAt(Row);
    return ev ? Judge(*ev) : rsUnknown;
}

QString TSchedRestoreState::StateText(TRestoreState State) {
    switch (State) {
    case rsExists: return Tr(QStringLiteral("Sched-Rest-St-Exists"));
    case rsDuplicate: return Tr(QStringLiteral("Sched-Rest-St-Dup"));
    case rsMissing: return Tr(QStringLiteral("Sched-Rest-St-Missing"));
    case rsUnknown: break;
    }
    return Tr(QStringLiteral("Sched-Rest-St-Unknown"));
}

int TSchedRestoreState::MissingCount() const {
    int n = 0;
    for (int i = 0; i < FBackup.Count(); ++i)
        n += StateOf(i) == rsMissing ? 1 : 0;
    return n;
}

QString TSchedRestoreState::LoadedMessage() const {
    QString s = TransLang(QStringLiteral("Sched-Rest-Loaded-Msg"), {FBackup.Count(), MissingCount()});
    if (!FLiveOk)
        s += u' ' + Tr(QStringLiteral("Sched-Rest-NoLive-Msg"));
    return s;
}

QString TSchedRestoreState::SelectionSpeech(int Row) const {
    const TSchedEvent *ev = BackupAt(Row);
    if (!ev)
        return QString();
    return TransLang(QStringLiteral("Sched-Rest-Sel-Msg"),
                     {ev->TaskName(), TimeText(ev), DaysText(ev->Get(QStringLiteral("Days"))), StateText(StateOf(Row))});
}

bool TSchedRestoreState::NeedLive() {
    if (FLiveOk || LoadLive())
        return true;
    FCtx.Report(Tr(QStringLiteral("Sched-Rest-NoLive-Msg")));
    return false;
}

bool TSchedRestoreState::RestoreOne(const TSchedEvent &Ev, TRestoreState State) {
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched)
        return false;
    if (State == rsExists) {
        if (!sched->Update(&Ev, Target()))
            return false;
        if (TSchedEvent *live = FLive.FindById(Ev.Id()))
            live->Assign(&Ev);
    } else if (State == rsMissing) {
        if (!sched->Add(&Ev, Target()))
            return false;
        auto *copy = new TSchedEvent;
        copy->Assign(&Ev);
        FLive.Add(copy);
    } else {
        return false;
    }
    FChanged = true;
    return true;
}

void TSchedRestoreState::RestoreRow(int Row) {
    const TSchedEvent *ev = BackupAt(Row);
    if (!ev) {
        FCtx.Report(Tr(QStringLiteral("Sched-NoSel-Msg")));
        return;
    }
    if (!NeedLive())
        return;
    const TRestoreState state = StateOf(Row);
    const QString task = ev->TaskName();
    if (state == rsDuplicate) {
        FCtx.Report(TransLang(QStringLiteral("Sched-Rest-Skip-Msg"), {task}));
        return;
    }
    if (!RestoreOne(*ev, state)) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    LoadLive();
    FCtx.Report(state == rsMissing ? TransLang(QStringLiteral("Sched-Rest-Add-Msg"), {task})
                                   : TransLang(QStringLiteral("Sched-Rest-OK-Msg"), {task}));
}

void TSchedRestoreState::RestoreAll() {
    if (!FCtx.Ask(TransLang(QStringLiteral("Sched-Rest-All-Qry"), {FBackup.Count()}), mbNo))
        return;
    if (!NeedLive())
        return;
    TCounts c;
    for (int i = 0; i < FBackup.Count(); ++i) {
        const TSchedEvent &ev = *FBackup[i];
        const TRestoreState state = Judge(ev);
        if (state == rsDuplicate)
            ++c.Skipped;
        else if (RestoreOne(ev, state))
            ++c.Restored;
        else
            ++c.Failed;
    }
    FLast = c;
    LoadLive();
    FCtx.Report(TransLang(QStringLiteral("Sched-Rest-Done-Msg"), {c.Restored, c.Skipped, c.Failed}));
}
