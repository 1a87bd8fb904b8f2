#include "insertplan.h"

#include "core/strictdecimal.h"
#include "core/texts/texts.h"
#include "onair/liverequests.h"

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
    const QString row = Target.Selected == 1 ? Target.RowCaption : QString();
    m.BeforeText = InsertMenuText(ipBefore, Target.Page, row);
    m.AfterText = InsertMenuText(ipAfter, Target.Page, row);
    m.NextText = InsertMenuText(ipNext, Target.Page, row);
    m.EndText = InsertMenuText(ipEnd, Target.Page, row);
    return m;
}

QString InsertMenuText(int Position, TInsertPage Page, const QString &RowCaption) {
    const bool live = Page == TInsertPage::Live, editor = Page == TInsertPage::Editor;
    static const char *const plain[] = {"Menu-Trk-AddB-Capt", "Menu-Trk-AddA-Capt", "Menu-Trk-AddN-Capt",
                                        "Menu-Trk-Apnd-Capt"};
    if (Position < ipBefore || Position > ipEnd)
        return {};
    if (!live && !editor)
        return Tr(QLatin1String(plain[Position]));
    const QString list = live ? QStringLiteral("Live") : QStringLiteral("Ed");
    switch (Position) {
    case ipBefore:
    case ipAfter:
        if (RowCaption.isEmpty())
            return Tr(QLatin1String(plain[Position]));
        return TransLang((Position == ipBefore ? QStringLiteral("Ins-Menu-Bef-") : QStringLiteral("Ins-Menu-Aft-")) + list,
                         {RowCaption});
    case ipNext: return Tr(QStringLiteral("Ins-Menu-Next"));
    default: return Tr(QStringLiteral("Ins-Menu-End-") + list);
    }
}

QString InsertPlaceText(int Position, const TInsertTarget &Target) {
    if (Target.Page == TInsertPage::Editor)
        return TransLang(QStringLiteral("Ins-Place-Ed"), {InsertStartIndex(Position, Target) + 1});
    if (Target.Page != TInsertPage::Live)
        return {};
    switch (Position) {
    case ipBefore:
    case ipAfter:
        if (Target.RowCaption.isEmpty())
            return Tr(QStringLiteral("Ins-Place-Live"));
        return TransLang(Position == ipBefore ? QStringLiteral("Ins-Place-Bef") : QStringLiteral("Ins-Place-Aft"),
                         {Target.RowCaption});
    case ipNext: return Tr(QStringLiteral("Ins-Place-Next"));
    default: return Tr(QStringLiteral("Ins-Place-End"));
    }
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

void TLiveInsertRun::Answer(const QList<bool> &Results, const QStringList &Refusals) {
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
    FRefusals.append(ok ? QString() : Refusals.value(0));
    ++FItem;
    FEntryDone = false;
}

namespace {
void Step(IReqMsgHost &Host, const std::shared_ptr<TLiveInsertRun> &Run, bool Local, const TLiveRunDone &Done) {
    if (Run->Finished()) {
        if (Done)
            Done(Run->Outcomes(), Run->Refusals());
        return;
    }
    IReqMsgHost *host = &Host;
    Host.SendLive(Run->Batch(), Local, [host, Run, Local, Done](const QList<bool> &Results, const QStringList &Refusals) {
        Run->Answer(Results, Refusals);
        Step(*host, Run, Local, Done);
    });
}
} // namespace

void RunLiveInserts(IReqMsgHost &Host, const QList<TInsertItem> &Items, int StartPos, bool Local, TLiveRunDone Done) {
    Step(Host, std::make_shared<TLiveInsertRun>(Items, StartPos), Local, Done);
}

QString LiveRunRefusal(const QStringList &Captions, const QList<bool> &Outcomes, const QStringList &Refusals) {
    for (int i = 0; i < Outcomes.size() && i < Captions.size(); ++i)
        if (!Outcomes.at(i) && !Refusals.value(i).trimmed().isEmpty())
            return LiveRefusalText(Captions.at(i), Refusals.at(i));
    return {};
}

QString FailedText(const QString &Count, int Failed, const QString &Refusal) {
    if (Refusal.isEmpty())
        return Count;
    return Failed == 1 ? Refusal : Count + QLatin1Char(' ') + Refusal;
}
