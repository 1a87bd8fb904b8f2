#include "schededitdoc.h"

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"

void TSchedEditDoc::Show(const TSchedEditState &Values) {
    if (FShown) {
        Edit(Values);
        return;
    }
    FShown = true;
    FEdits = TDocEdits();
    FValues = FHeld = Values;
    FHeldKnown = true;
    FWrite.reset();
}

void TSchedEditDoc::Edit(const TSchedEditState &Values) {
    if (Values == FValues)
        return;
    FValues = Values;
    FEdits.Edit();
}

TSchedEditDoc::TSnapshot TSchedEditDoc::BeginWrite() {
    const TSnapshot snap = FEdits.BeginSave();
    FWrite.emplace(snap, FValues);
    FHeldKnown = false;
    return snap;
}

void TSchedEditDoc::Written(const TSnapshot &Snap) {
    if (!FEdits.Current(Snap))
        return;
    // Only the last write's own answer says what the playout system holds
    // now; an older one's may be followed by the newer write.
    if (FWrite && FWrite->first.Edit == Snap.Edit && FWrite->first.Document == Snap.Document) {
        FHeld = FWrite->second;
        FHeldKnown = true;
    }
    FEdits.Saved(Snap);
}

void TSchedEditDoc::NotWritten(const TSnapshot &Snap) { FEdits.NotSaved(Snap); }

QByteArray SchedKeptCopy(const TSchedEvent &Ev) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<items>\r\n") + Ev.ToXML() +
            QStringLiteral("\r\n</items>\r\n"))
        .toUtf8();
}

bool ReadSchedKeptCopy(const QByteArray &Data, TSchedEvent &Ev) {
    const QString text = QString::fromUtf8(Data);
    TSchedEvents events;
    if (!IsSchedListAnswer(text) || ParseSchedList(text, &events) != 1)
        return false;
    Ev.Assign(events[0]);
    return true;
}
