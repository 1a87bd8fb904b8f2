#pragma once
// The dialogs' host without a main window: target lists as plain values, the
// live inserts sent to the playout simulator (answers handed back later, as
// the window's background path does), pre-listening and the picker recorded.

#include "backend/backendintf.h"
#include "backend/radiobossbackend.h"
#include "library/reqmsg/reqmsghost.h"
#include "said.h"

#include <QCoreApplication>
#include <QStringList>

class TFakeReqHost : public IReqMsgHost {
public:
    TInsertTarget Target;
    QList<TEditorRow> Editor;
    int EditorChanges = 0, Refreshes = 0, Batches = 0;
    QStringList Played;
    QStringList Picks; // from the front; empty: cancelled
    int Mode = 0;

    TInsertTarget InsertTarget() override { return Target; }
    void InsertEditorRow(int Index, const TEditorRow &Row) override {
        if (Index < 0 || Index >= Editor.size())
            Editor.append(Row);
        else
            Editor.insert(Index, Row);
    }
    void EditorChanged() override { ++EditorChanges; }
    void SendLive(const QList<TLiveInsert> &Inserts, bool Local, TLiveDone Done) override {
        ++Batches;
        QList<bool> results;
        QStringList refusals;
        IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
        for (const TLiveInsert &i : Inserts) {
            results.append(ctl && ctl->AddEntry(i.Pos, i.File, QString(), TargetOf(Local)));
            refusals.append(!results.last() && ctl ? ctl->LastRefusal() : QString());
            if (!results.last() && i.StopWhenRefused)
                break;
        }
        QMetaObject::invokeMethod(qApp, [Done, results, refusals] { Done(results, refusals); }, Qt::QueuedConnection);
    }
    void RefreshLive(bool) override { ++Refreshes; }
    bool PlayTrk(const QString &ServerPath) override {
        Played << ServerPath;
        return true;
    }
    bool PickAudioFile(QString &DrivePath) override {
        if (Picks.isEmpty())
            return false;
        DrivePath = Picks.takeFirst();
        return true;
    }
    int ReqMsgMode() override { return Mode; }
    void SetReqMsgMode(int M) override { Mode = M; }
};

