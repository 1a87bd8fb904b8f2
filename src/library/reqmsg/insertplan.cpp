#include "insertplan.h"

#include "core/strictdecimal.h"

bool TInsertMenu::Allows(int Position) const {
    switch (Position) {
    case ipBefore: return Before;
    case ipAfter: return After;
    case ipNext: return Next && NextVisible;
    case ipEnd: return End;
    default: return false;
    }
}

TInsertMenu InsertMenuState(int Selected, const TInsertTarget &Target) {
    TInsertMenu m;
    const bool editor = Target.Page == TInsertPage::Editor, live = Target.Page == TInsertPage::Live;
    const bool any = Selected > 0;
    m.Before = m.After = any && (editor || live) && Target.Selected == 1;
    m.End = any && (editor || live);
    m.Next = any && live;
    m.NextVisible = live;
    return m;
}

bool LivePosition(const QString &Text, int &Pos) {
    qint64 v = 0;
    if (ParseDecimal(Text, v) != dpNumber || v < -0x7fffffff || v > 0x7fffffff)
        return false;
    Pos = int(v);
    return true;
}

int InsertStartIndex(int Position, const TInsertTarget &Target) {
    if (Target.Page == TInsertPage::Editor) {
        switch (Position) {
        case ipBefore: return Target.EditorIndex;
        case ipAfter: return Target.EditorIndex + 1;
        default: return Target.EditorRows;
        }
    }
    switch (Position) {
    case ipBefore:
    case ipAfter: {
        int pos = 0;
        if (!LivePosition(Target.LivePosText, pos))
            return -1;
        return Position == ipBefore ? pos : pos + 1;
    }
    case ipNext: return -2;
    default: return -1;
    }
}

TLiveInsertRun::TLiveInsertRun(const QList<TInsertItem> &Items, int StartPos) : FItems(Items), FPos(StartPos) {}

QList<TLiveInsert> TLiveInsertRun::Batch() const {
    if (Finished())
        return {};
    const TInsertItem &it = FItems.at(FItem);
    if (FPos == -2) {
        // The entry goes in after the file, so it ends up right before it.
        QList<TLiveInsert> b{{-2, it.File, !it.Entry.isEmpty()}};
        if (!it.Entry.isEmpty())
            b.append({-2, it.Entry, false});
        return b;
    }
    if (!it.Entry.isEmpty() && !FEntryDone)
        return {{FPos, it.Entry, false}};
    return {{FPos, it.File, false}};
}

void TLiveInsertRun::Answer(const QList<bool> &Results) {
    if (Finished())
        return;
    const TInsertItem &it = FItems.at(FItem);
    const bool ok = Results.value(0, false);
    if (FPos != -2 && !it.Entry.isEmpty() && !FEntryDone) {
        // The entry's own outcome only decides where the file goes.
        FEntryDone = true;
        if (ok && FPos >= 0)
            ++FPos;
        return;
    }
    if (ok && FPos >= 0)
        ++FPos;
    FOutcomes.append(ok);
    ++FItem;
    FEntryDone = false;
}

namespace {
void Step(IReqMsgHost &Host, const std::shared_ptr<TLiveInsertRun> &Run, bool Local,
          const std::function<void(const QList<bool> &)> &Done) {
    if (Run->Finished()) {
        if (Done)
            Done(Run->Outcomes());
        return;
    }
    IReqMsgHost *host = &Host;
    Host.SendLive(Run->Batch(), Local, [host, Run, Local, Done](const QList<bool> &Results) {
        Run->Answer(Results);
        Step(*host, Run, Local, Done);
    });
}
} // namespace

void RunLiveInserts(IReqMsgHost &Host, const QList<TInsertItem> &Items, int StartPos, bool Local,
                    std::function<void(const QList<bool> &Outcomes)> Done) {
    Step(Host, std::make_shared<TLiveInsertRun>(Items, StartPos), Local, Done);
}
