/*
 * Carries out the pad management dialog's actions on the pad store, with prompts, questions and
 * notices going through the dialog service. A changing action checks its target first, asks for a
 * name or a yes where it needs one, and then makes the store call inside Guard, which turns an
 * EPadStoreError into a log line and a message. Rows and items are copied from the store in store
 * order, so a caller must fetch them again after a change. Besides the two references, the only
 * state is FShowFailTold, which StoreShow uses to tell a lasting write error once.
 */
#include "pads/ui/padmanagestate.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"

#include <algorithm>

namespace {

bool Same(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The first page whose id matches without regard to case, or -1. LevelIndex adds 1 to the result,
// so an unknown id turns into item 0, "no page".
int PageIndexOf(const TLaunchpadStore &AStore, const QString &AId)
{
    const auto &Pages = AStore.Pages();
    for (int I = 0; I < Pages.size(); ++I)
        if (Same(Pages[I]->Id, AId))
            return I;
    return -1;
}

} // namespace

QString PadNameRefusal(const QString &AName, bool AShow)
{
    // An empty name passes this check. AskName and ApplyGroup handle a blank name themselves, and
    // StoreShow accepts one because it clears the show. A tab counts as a control character and is
    // refused too.
    for (const QChar C : AName) {
        const QChar::Category K = C.category();
        if (K == QChar::Other_Control || K == QChar::Separator_Line || K == QChar::Separator_Paragraph)
            return LpText(QStringLiteral("mg.badchar"));
    }
    if (!AShow && AName.contains(QLatin1Char(',')))
        return LpText(QStringLiteral("mg.badcomma"));
    return QString();
}

TManageState::TManageState(TLaunchpadStore &AStore, IDialogService &ADialogs) : FStore(AStore), FDialogs(ADialogs)
{
}

// Only EPadStoreError is caught; other exceptions pass through to the caller. The operations hand
// their result out through captured variables, so after an error these still hold their starting
// value (an empty id, -1 or false), which callers use as "no change". Whatever the operation's
// caller changed beforehand must be put back by that caller, as RenamePage does.
template <typename F> bool TManageState::Guard(const QString &ARoutine, F &&AOp, bool ATell) const
{
    try {
        AOp();
        return true;
    } catch (const EPadStoreError &E) {
        WriteLog(false, QStringLiteral("PadManage"), ARoutine, E.Text, QString());
        if (ATell)
            FDialogs.MessageDlg(LpText(QStringLiteral("mg.title")), LpFormat(QStringLiteral("mg.storefail"), {E.Text}),
                            mtError, mbOK, mbOK);
        return false;
    }
}

// AValue goes in as the proposed text and is overwritten only when a valid name was entered. False
// means cancelled or left blank, and callers then stop without a message.
bool TManageState::AskName(const QString &APromptKey, QString &AValue) const
{
    QString Value = AValue;
    for (;;) {
        if (!FDialogs.InputQuery(LpText(QStringLiteral("mg.title")), LpText(APromptKey), Value))
            return false;
        Value = Value.trimmed();
        if (Value.isEmpty())
            return false;
        const QString Why = PadNameRefusal(Value);
        if (Why.isEmpty()) {
            AValue = Value;
            return true;
        }
        // Asked again with what was typed, so nothing typed is lost.
        ShowNotice(Why);
    }
}

bool TManageState::AskYesNo(const QString &AText) const
{
    // Only mrYes counts as consent; any other result leaves the data alone.
    return FDialogs.MessageDlg(LpText(QStringLiteral("mg.title")), AText, mtConfirmation, mbYes | mbNo, mbNo) == mrYes;
}

void TManageState::ShowNotice(const QString &AText) const
{
    FDialogs.MessageDlg(LpText(QStringLiteral("mg.title")), AText, mtInformation, mbOK, mbOK);
}

QList<TManageRow> TManageState::PageRows() const
{
    QList<TManageRow> Rows;
    for (const TPadPage *P : FStore.Pages())
        Rows << TManageRow{P->Name, {QString::number(P->Count()), FStore.SetsUsingPage(P->Id).join(QStringLiteral(", "))}};
    return Rows;
}

QList<TManageRow> TManageState::SetRows() const
{
    QList<TManageRow> Rows;
    for (const TLevelSet &S : FStore.Sets())
        Rows << TManageRow{S.Name, {S.Show}};
    return Rows;
}

QList<TManageRow> TManageState::GroupRows() const
{
    QList<TManageRow> Rows;
    for (const TGroupDef &G : FStore.Groups())
        Rows << TManageRow{G.Name,
                           {LpText(G.Rule == grLock ? QStringLiteral("mg.rule.lock.short") : QStringLiteral("mg.rule.stop.short")),
                            QString::number(G.FadeMs), G.Color, QString::number(FStore.GroupUseCount(G.Name))}};
    return Rows;
}

QStringList TManageState::LevelItems() const
{
    QStringList Items{LpText(QStringLiteral("mg.nopage"))};
    for (const TPadPage *P : FStore.Pages())
        Items << P->Name;
    return Items;
}

int TManageState::LevelIndex(int ASet, int ALevel) const
{
    if (ASet < 0 || ASet >= FStore.Sets().size() || ALevel < 1 || ALevel > 5)
        return 0;
    // The stored list may hold fewer than five ids, since empty ones at the end are dropped.
    // value() returns an empty string past the end: with two ids stored, level 4 reads as "no
    // page".
    const QString Id = FStore.Sets()[ASet].PageIds.value(ALevel - 1);
    if (Id.isEmpty())
        return 0;
    return PageIndexOf(FStore, Id) + 1;
}

QString TManageState::ShowOf(int ASet) const
{
    return ASet >= 0 && ASet < FStore.Sets().size() ? FStore.Sets()[ASet].Show : QString();
}

QStringList TManageState::RuleItems()
{
    // The order must match TGroupFields::RuleIndex (0 stop, 1 lock), which GroupFields and
    // ApplyGroup use.
    return {LpText(QStringLiteral("mg.rule.stop")), LpText(QStringLiteral("mg.rule.lock"))};
}

QString TManageState::ColorText(int ARed, int AGreen, int ABlue)
{
    // Each part is padded to two hex digits, and the mask keeps it from growing longer: 255, 8, 16
    // gives "#FF0810".
    return QStringLiteral("#%1%2%3")
        .arg(ARed & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(AGreen & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(ABlue & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString TManageState::NewPage()
{
    QString Name;
    if (!AskName(QStringLiteral("mg.prompt.page"), Name))
        return QString();
    QString Id;
    Guard(QStringLiteral("NewPage"), [&] { Id = FStore.CreatePage(Name)->Id; });
    return Id;
}

QString TManageState::RenamePage(const QString &AId)
{
    TPadPage *P = FStore.FindPage(AId);
    if (!P)
        return QString();
    QString Name = P->Name;
    if (!AskName(QStringLiteral("mg.prompt.page"), Name))
        return QString();
    // The page object is changed in place because SavePage takes the object itself. The old name
    // is kept so that a failed save can put it back; otherwise the lists would go on showing a
    // name that was not saved.
    const QString Old = P->Name;
    P->Name = Name;
    if (!Guard(QStringLiteral("RenamePage"), [&] { FStore.SavePage(P); })) {
        P->Name = Old;
        return QString();
    }
    return P->Id;
}

QString TManageState::DuplicatePage(const QString &AId)
{
    TPadPage *P = FStore.FindPage(AId);
    if (!P)
        return QString();
    // Only a proposal: the prompt shows "Intro (2)" for "Intro" and the user may change it.
    QString Name = P->Name + QStringLiteral(" (2)");
    if (!AskName(QStringLiteral("mg.prompt.page"), Name))
        return QString();
    QString Id;
    Guard(QStringLiteral("DuplicatePage"), [&] { Id = FStore.DuplicatePage(P, Name)->Id; });
    return Id;
}

bool TManageState::DeletePage(const QString &AId)
{
    TPadPage *P = FStore.FindPage(AId);
    if (!P)
        return false;
    // The sets that use the page are looked up before asking, so that the question can name them.
    const QStringList Users = FStore.SetsUsingPage(P->Id);
    const QString Question =
        Users.isEmpty() ? LpFormat(QStringLiteral("mg.confirm.page0"), {P->Name})
                        : LpFormat(QStringLiteral("mg.confirm.page"), {P->Name, Users.join(QStringLiteral(", "))});
    if (!AskYesNo(Question))
        return false;
    return Guard(QStringLiteral("DeletePage"), [&] { FStore.DeletePage(P); });
}

int TManageState::NewSet()
{
    QString Name;
    if (!AskName(QStringLiteral("mg.prompt.set"), Name))
        return -1;
    int I = -1;
    Guard(QStringLiteral("NewSet"), [&] { I = FStore.AddSet(Name); });
    return I;
}

int TManageState::RenameSet(int AIndex)
{
    if (AIndex < 0 || AIndex >= FStore.Sets().size())
        return -1;
    // A copy is edited, so a cancelled prompt leaves the stored set as it was.
    TLevelSet S = FStore.Sets()[AIndex];
    QString Name = S.Name;
    if (!AskName(QStringLiteral("mg.prompt.set"), Name))
        return -1;
    S.Name = Name;
    return Guard(QStringLiteral("RenameSet"), [&] { FStore.UpdateSet(AIndex, S); }) ? AIndex : -1;
}

int TManageState::DuplicateSet(int AIndex)
{
    if (AIndex < 0 || AIndex >= FStore.Sets().size())
        return -1;
    QString Name = FStore.Sets()[AIndex].Name + QStringLiteral(" (2)");
    if (!AskName(QStringLiteral("mg.prompt.set"), Name))
        return -1;
    int I = -1;
    Guard(QStringLiteral("DuplicateSet"), [&] { I = FStore.DuplicateSet(AIndex, Name); });
    return I;
}

int TManageState::DeleteSet(int AIndex)
{
    if (AIndex < 0 || AIndex >= FStore.Sets().size())
        return -1;
    if (!AskYesNo(LpFormat(QStringLiteral("mg.confirm.set"), {FStore.Sets()[AIndex].Name})))
        return -1;
    if (!Guard(QStringLiteral("DeleteSet"), [&] { FStore.DeleteSet(AIndex); }))
        return -1;
    // Selects the set that moved into the gap, or the new last one. Deleting index 2 of three sets
    // gives min(2, 1) = 1; deleting the only set gives -1, as nothing is left to select.
    return std::min(AIndex, int(FStore.Sets().size()) - 1);
}

bool TManageState::ChooseLevel(int ASet, int ALevel, int AItem)
{
    if (ASet < 0 || ASet >= FStore.Sets().size() || ALevel < 1 || ALevel > 5)
        return false;
    TLevelSet S = FStore.Sets()[ASet];
    // Exactly five entries, each as its list shows it; the store drops the
    // empty ones at the end.
    QStringList Ids;
    // The whole list is rebuilt because the stored one may end before ALevel. With a page at level
    // 1 only, choosing a page for level 4 needs empty entries at levels 2 and 3 to keep the
    // positions right. A level whose page no longer exists becomes empty here.
    for (int L = 1; L <= 5; ++L) {
        const int Item = L == ALevel ? AItem : LevelIndex(ASet, L);
        // Item - 1 undoes the shift of LevelItems; item 0 or an item past the last page stores an
        // empty id.
        Ids << (Item > 0 && Item <= FStore.Pages().size() ? FStore.Pages()[Item - 1]->Id : QString());
    }
    S.PageIds = Ids;
    return Guard(QStringLiteral("ChooseLevel"), [&] { FStore.UpdateSet(ASet, S); });
}

bool TManageState::StoreShow(int ASet, const QString &AText)
{
    if (ASet < 0 || ASet >= FStore.Sets().size())
        return false;
    const QString Show = AText.trimmed();
    const QString Why = PadNameRefusal(Show, true);
    if (!Why.isEmpty()) {
        ShowNotice(Why);
        return false;
    }
    TLevelSet S = FStore.Sets()[ASet];
    // The comparison is exact, so a change of case alone is still stored. Returning here leaves
    // FShowFailTold as it is, since no write was tried.
    if (S.Show == Show)
        return true;
    S.Show = Show;
    // After a failure, further failures are logged but not shown: three keystrokes into a store
    // that cannot be written give one message and three log lines. The first write that succeeds
    // clears the flag, so a later error is told again.
    const bool Ok = Guard(QStringLiteral("StoreShow"), [&] { FStore.UpdateSet(ASet, S); }, !FShowFailTold);
    FShowFailTold = !Ok;
    return Ok;
}

QString TManageState::NewGroup()
{
    QString Name;
    if (!AskName(QStringLiteral("mg.prompt.group"), Name))
        return QString();
    TGroupDef G;
    G.Name = Name;
    bool Added = false;
    if (!Guard(QStringLiteral("NewGroup"), [&] { Added = FStore.AddGroup(G); }))
        return QString();
    // A write error throws and has been told by Guard; a false result without an exception means
    // the name is taken, which has to be said here.
    if (!Added) {
        ShowNotice(LpText(QStringLiteral("mg.exists")));
        return QString();
    }
    return Name;
}

bool TManageState::DeleteGroup(const QString &AName)
{
    TGroupDef G;
    if (!FStore.FindGroup(AName, G))
        return false;
    if (!AskYesNo(LpFormat(QStringLiteral("mg.confirm.group"), {G.Name, FStore.GroupUseCount(G.Name)})))
        return false;
    return Guard(QStringLiteral("DeleteGroup"), [&] { FStore.DeleteGroup(G.Name); });
}

bool TManageState::GroupFields(const QString &AName, TGroupFields &AFields) const
{
    TGroupDef G;
    if (!FStore.FindGroup(AName, G))
        return false;
    AFields = TGroupFields{G.Name, G.Rule == grLock ? 1 : 0, QString::number(G.FadeMs), G.Color};
    return true;
}

TGroupApply TManageState::ApplyGroup(const QString &AOldName, const TGroupFields &AFields)
{
    // The name is checked before the colour, and the store is called only when both are good, so a
    // refused field leaves the group unchanged. The result tells the caller which field was
    // refused.
    TGroupDef Old;
    if (!FStore.FindGroup(AOldName, Old))
        return gaNothing;
    const QString Name = AFields.Name.trimmed();
    if (Name.isEmpty())
        return gaNothing;
    if (const QString Why = PadNameRefusal(Name); !Why.isEmpty()) {
        ShowNotice(Why);
        return gaBadName;
    }
    const QString Color = AFields.ColorText.trimmed();
    // An empty colour is allowed and stored as such; only text that was entered has to parse.
    if (!Color.isEmpty() && !ParseHexColor(Color)) {
        ShowNotice(LpText(QStringLiteral("colorbad")));
        return gaBadColor;
    }
    TGroupDef G;
    G.Name = Name;
    G.Rule = AFields.RuleIndex == 1 ? grLock : grStop;
    bool Ok = false;
    const int Fade = AFields.FadeText.trimmed().toInt(&Ok);
    // Text that is not a whole number counts as 0, and the rest is limited: "abc" gives 0, "25000"
    // gives 20000.
    G.FadeMs = std::clamp(Ok ? Fade : 0, 0, 20000);
    G.Color = Color;
    bool Done = false;
    // The group is addressed by its old name, so a rename and the other fields go to the store in
    // one call.
    if (!Guard(QStringLiteral("ApplyGroup"), [&] { Done = FStore.UpdateGroup(Old.Name, G); }))
        return gaNothing;
    if (!Done) {
        ShowNotice(LpText(QStringLiteral("mg.exists")));
        return gaExists;
    }
    return gaDone;
}
