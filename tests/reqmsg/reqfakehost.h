#pragma once
// The dialogs' host without a main window: target lists as plain values, the
// live changes run against the playout simulator (answers handed back later,
// as the window's background path does), pre-listening and the picker recorded.

#include "backend/backendintf.h"
#include "backend/radiobossbackend.h"
#include "library/reqmsg/reqmsghost.h"
#include "onair/liverequests.h"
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
    // The window's routine in short: the change's requests run against the
    // simulator, the list counted as read again, the answer handed back later.
    void SendChange(const TLiveChange &Change, TLiveDone Done) override {
        ++Batches;
        IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
        const TLiveAnswer answer = RunLiveRequests(Change.Requests, ctl.get(), TargetOf(Change.Local));
        ++Refreshes;
        QMetaObject::invokeMethod(qApp, [Done, answer] { Done(answer); }, Qt::QueuedConnection);
    }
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

