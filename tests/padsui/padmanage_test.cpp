// The pad management dialog: its flows over a real store folder (every
// action on disk at once), names refused where they are typed, and the
// dialog by keys with what it says.

#include "core/texts/status.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/paddialogopeners.h"
#include "pads/ui/padmanageform.h"
#include "padsuifixture.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// gtest prints a std::string as readable text when a comparison fails.
std::string S(const QString &T) { return T.toStdString(); }

// The store's whole state as text, to compare memory with disk.
QString Dump(const TLaunchpadStore &St)
{
    QStringList L;
    for (const TPadPage *P : St.Pages()) {
        QStringList Pads;
        for (int R = 1; R <= 8; ++R)
            for (int C = 1; C <= 8; ++C) {
                // A new definition for each cell, so nothing carries over from the one before.
                // Empty cells leave no entry, and a pad is compared by name and group alone.
                TPadDef D;
                if (P->Find(R, C, D))
                    Pads << QStringLiteral("%1:%2=%3/%4").arg(R).arg(C).arg(D.Name, D.Group);
            }
        // Page "Morgen" of the fixture reads: page morgen 'Morgen' [1:1=Pad 1/Betten 1:2=Pad 2/].
        L << QStringLiteral("page %1 '%2' [%3]").arg(P->Id, P->Name, Pads.join(' '));
    }
    L.sort(); // a fresh store reads the pages in file name order
    // The sets are added after the sort, so their order counts in the comparison, as does the
    // order of the levels within each set.
    for (const TLevelSet &Set : St.Sets())
        L << QStringLiteral("set %1 '%2' (%3) show '%4'").arg(Set.Id, Set.Name, Set.PageIds.join(','), Set.Show);
    // Groups are gathered in a list of their own, so that sorting them leaves the order of the
    // sets untouched.
    QStringList Groups;
    for (const TGroupDef &G : St.Groups())
        Groups << QStringLiteral("group '%1' %2 %3 '%4'").arg(G.Name).arg(G.Rule == grLock ? "lock" : "stop").arg(G.FadeMs).arg(G.Color);
    Groups.sort(); // a renamed group's section moves to the end of the file
    return (L + Groups).join('\n');
}

// Every file of the folder with its bytes.
QMap<QString, QByteArray> Files(const QString &ARoot)
{
    // Keyed by path, so two snapshots compare equal whatever order the folder is walked in. A file
    // that cannot be opened is left out.
    QMap<QString, QByteArray> M;
    QDirIterator It(ARoot, QDir::Files, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString F = It.next();
        QFile Fl(F);
        if (Fl.open(QIODevice::ReadOnly))
            M.insert(F, Fl.readAll());
    }
    return M;
}

// Gives each test a filled store in a temporary folder and dialogs that answer from a script. Dir
// is declared first and so destroyed last: the store is gone before its folder is removed.
struct PadManage : ::testing::Test {
    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    std::shared_ptr<TLaunchpadStore> Store;
    // A subfolder rather than Dir itself, so a test can delete the whole store and build it again
    // while the temporary folder stays.
    QString Root() const { return Dir.filePath("Launchpad"); }

    // Seeds three pages, two groups and three sets. The flow test calls it again for each of its
    // cases, so it must work from an empty folder and must not rely on an earlier run.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid()) << "no temporary folder (disk full?)";
        Store = std::make_shared<TLaunchpadStore>(Root());
        Store->Load();
        // The pointer is used after two more pages have been created, so the store has to keep
        // page objects where they are. The page gets the id "morgen", which the sets below refer
        // to.
        TPadPage *Morgen = Store->CreatePage("Morgen");
        Store->CreatePage("Abend");
        Store->CreatePage("Leer");
        for (int C = 1; C <= 2; ++C) {
            TPadDef D;
            D.Used = true;
            D.Row = 1;
            D.Col = C;
            D.Name = QStringLiteral("Pad %1").arg(C);
            D.FileName = QStringLiteral("0123456789abcdef.mp3");
            // Only the first pad is in a group; the group list and the question before deleting
            // "Betten" therefore count 1 pad.
            D.Group = C == 1 ? QStringLiteral("Betten") : QString();
            Morgen->SetPad(D);
        }
        // Saved after both pads are in place, so the folder matches memory before a test compares
        // the two.
        Store->SavePage(Morgen);
        TGroupDef G;
        G.Name = QStringLiteral("Betten");
        Store->AddGroup(G);
        // The same G is used again: only name and rule change, and fade and colour keep their
        // defaults of 0 and empty.
        G.Name = QStringLiteral("Jingles");
        G.Rule = grLock;
        Store->AddGroup(G);
        // AddSet returns the index that Set needs. The sets end up at 0, 1 and 2, and the tests
        // address them by these numbers.
        Set(Store->AddSet("Frueh"), {"morgen", "abend"}, "Fruehschicht");
        Set(Store->AddSet("Spaet"), {"abend"}, "");
        // All five levels are filled and two pages appear twice, so clearing a level can show both
        // a gap in the middle and a shortened end.
        Set(Store->AddSet("Fuenf"), {"morgen", "abend", "leer", "morgen", "abend"}, "");
    }
    // Changes a copy and hands it back through UpdateSet; the id and name of the set stay as
    // AddSet made them.
    void Set(int I, const QStringList &Pages, const QString &Show)
    {
        TLevelSet L = Store->Sets()[I];
        L.PageIds = Pages;
        L.Show = Show;
        Store->UpdateSet(I, L);
    }
    // What a fresh store reads from the folder.
    QString OnDisk() const
    {
        TLaunchpadStore Fresh(Root());
        Fresh.Load();
        return Dump(Fresh);
    }
    // Takes the questions out as it returns them, so a second call reports only what was asked
    // since the first.
    QStringList Asked()
    {
        QStringList Q;
        for (const auto &A : Dialogs.Questions)
            Q << A.Text;
        Dialogs.Questions.clear();
        return Q;
    }
};

} // namespace

// Runs each flow without the form, straight on TManageState, with prompts and message boxes
// answered from the case. The return value is checked inside Act, the store's content in Check.
TEST_F(PadManage, FlowsStoreAtOnceAndSayWhatTheyAsk)
{
    struct Case {
        const char *Name;
        QStringList Inputs;            // name prompts, in order
        QList<TModalResult> Answers;   // message boxes, in order (notices take OK)
        std::function<void(TManageState &)> Act;
        QStringList WantAsked;         // message box texts
        // Gets the store after the flow has ended and the questions have been compared.
        std::function<void(const TLaunchpadStore &)> Check;
    };
    // The refusals are written out here instead of being taken from PadNameRefusal, so a changed
    // wording shows up as a failure.
    const QString BadChar = QStringLiteral(
        "Der Name darf keine Zeilenumbrueche oder Steuerzeichen enthalten: die Pad-Dateien halten einen Namen je Zeile.");
    const QString BadComma = QStringLiteral(
        "Der Name darf kein Komma enthalten: Listen von Namen werden mit Kommas getrennt, ein Name saehe aus wie zwei.");
    // Page flows return the page's id, or an empty string when nothing was done; set flows return
    // an index, or -1. Names are trimmed, and the id is built in lower case: "A B" becomes "a-b".
    // After a refusal the prompt comes again, and a script with no input left counts as Cancel, as
    // in the line break case.
    const QList<Case> Cases = {
        {"new page", {"  Mittag  "}, {}, [](TManageState &M) { EXPECT_EQ(S(M.NewPage()), "mittag"); }, {},
         [](const TLaunchpadStore &St) { ASSERT_TRUE(St.FindPage("mittag")); EXPECT_EQ(S(St.FindPage("mittag")->Name), "Mittag"); }},
        {"new page: a comma is refused, asked again", {"A, B", "A B"}, {mrOk},
         [](TManageState &M) { EXPECT_EQ(S(M.NewPage()), "a-b"); }, {BadComma},
         [](const TLaunchpadStore &St) { EXPECT_EQ(St.Pages().size(), 4); }},
        {"new page: a line break is refused, then Cancel", {"X\nY"}, {mrOk},
         [](TManageState &M) { EXPECT_EQ(S(M.NewPage()), ""); }, {BadChar},
         [](const TLaunchpadStore &St) { EXPECT_EQ(St.Pages().size(), 3); }},
        {"new page: blank counts as nothing", {"   "}, {}, [](TManageState &M) { EXPECT_EQ(S(M.NewPage()), ""); }, {},
         [](const TLaunchpadStore &St) { EXPECT_EQ(St.Pages().size(), 3); }},
        {"rename page keeps its id", {"Morgenshow"}, {},
         [](TManageState &M) { EXPECT_EQ(S(M.RenamePage("MORGEN")), "morgen"); }, {},
         [](const TLaunchpadStore &St) {
             // Only the name changes. The sets refer to pages by id, so their lists stay valid
             // without being rewritten. The page was looked up as "MORGEN", so case does not
             // matter.
             EXPECT_EQ(S(St.FindPage("morgen")->Name), "Morgenshow");
             EXPECT_EQ(St.Sets()[0].PageIds, QStringList({"morgen", "abend"}));
         }},
        {"duplicate page", {"Kopie"}, {}, [](TManageState &M) { EXPECT_EQ(S(M.DuplicatePage("morgen")), "kopie"); }, {},
         [](const TLaunchpadStore &St) { EXPECT_EQ(St.FindPage("kopie")->Count(), 2); }},
        {"delete a page two sets use", {}, {mrYes}, [](TManageState &M) { EXPECT_TRUE(M.DeletePage("abend")); },
         {"Seite \"Abend\" loeschen? Sie steht in diesen Saetzen: Frueh, Spaet, Fuenf. Dort bleibt die Ebene leer."},
         [](const TLaunchpadStore &St) {
             EXPECT_FALSE(St.FindPage("abend"));
             // The deleted page leaves an empty level, and empty levels at the end are cut off:
             // {morgen, abend} becomes {morgen}, and {abend} becomes an empty list.
             EXPECT_EQ(St.Sets()[0].PageIds, QStringList({"morgen"}));
             EXPECT_TRUE(St.Sets()[1].PageIds.isEmpty());
             // Of five levels, the second stays as a gap because pages follow it, while the fifth
             // is dropped.
             EXPECT_EQ(St.Sets()[2].PageIds, QStringList({"morgen", "", "leer", "morgen"}));
         }},
        {"delete an unused page, No, then Yes", {"Solo"}, {mrNo, mrYes},
         [](TManageState &M) {
             // The new page is in no set, so the question names none.
             EXPECT_EQ(S(M.NewPage()), "solo");
             // Answering No must leave the page in place, or the second call would have nothing to
             // ask about.
             EXPECT_FALSE(M.DeletePage("solo"));
             EXPECT_TRUE(M.DeletePage("SOLO"));
         },
         {"Seite \"Solo\" loeschen?", "Seite \"Solo\" loeschen?"},
         [](const TLaunchpadStore &St) { EXPECT_FALSE(St.FindPage("solo")); EXPECT_EQ(St.Pages().size(), 3); }},
        {"new set", {"Nacht"}, {}, [](TManageState &M) { EXPECT_EQ(M.NewSet(), 3); }, {},
         [](const TLaunchpadStore &St) { EXPECT_EQ(S(St.Sets()[3].Id), "nacht"); }},
        {"rename set keeps its id", {"Fruehdienst"}, {}, [](TManageState &M) { EXPECT_EQ(M.RenameSet(0), 0); }, {},
         [](const TLaunchpadStore &St) {
             // The id still comes from the first name, "Frueh"; renaming does not build a new one.
             EXPECT_EQ(S(St.Sets()[0].Id), "frueh");
             EXPECT_EQ(S(St.Sets()[0].Name), "Fruehdienst");
         }},
        {"rename set: a comma is refused", {"Frueh, Spaet"}, {mrOk},
         [](TManageState &M) { EXPECT_EQ(M.RenameSet(0), -1); }, {BadComma},
         [](const TLaunchpadStore &St) { EXPECT_EQ(S(St.Sets()[0].Name), "Frueh"); }},
        {"duplicate set", {"Frueh 2"}, {}, [](TManageState &M) { EXPECT_EQ(M.DuplicateSet(0), 3); }, {},
         [](const TLaunchpadStore &St) { EXPECT_EQ(St.Sets()[3].PageIds, St.Sets()[0].PageIds); }},
        {"delete the last set", {}, {mrYes}, [](TManageState &M) { EXPECT_EQ(M.DeleteSet(2), 1); },
         {"Satz \"Fuenf\" loeschen? Die Seiten bleiben erhalten."},
         [](const TLaunchpadStore &St) { EXPECT_EQ(St.Sets().size(), 2); EXPECT_TRUE(St.FindPage("leer")); }},
        {"no page on level 5 shortens, on level 2 keeps the gap", {}, {},
         [](TManageState &M) {
             // The arguments are the set's index, the level counted from 1 and the item in the
             // level list, where 0 means no page. Clearing level 5 leaves four entries; clearing
             // level 2 then leaves an empty one between its neighbours.
             EXPECT_TRUE(M.ChooseLevel(2, 5, 0));
             EXPECT_TRUE(M.ChooseLevel(2, 2, 0));
             // Level 2 is filled with an empty entry, so that "Leer" really lands on level 3.
             EXPECT_TRUE(M.ChooseLevel(1, 3, 3)); // "Leer" on level 3 of a set with one page
         },
         {},
         [](const TLaunchpadStore &St) {
             EXPECT_EQ(St.Sets()[2].PageIds, QStringList({"morgen", "", "leer", "morgen"}));
             EXPECT_EQ(St.Sets()[1].PageIds, QStringList({"abend", "", "leer"}));
         }},
        {"show: trimmed; control characters refused", {}, {mrOk},
         [](TManageState &M) {
             // Unlike a name, this text may hold a comma.
             EXPECT_TRUE(M.StoreShow(1, "  Spaetschicht, live  "));
             EXPECT_FALSE(M.StoreShow(0, "Morgen\tshow"));
         },
         {BadChar},
         [](const TLaunchpadStore &St) {
             EXPECT_EQ(S(St.Sets()[1].Show), "Spaetschicht, live");
             // The refused text with the tab has not replaced the old one.
             EXPECT_EQ(S(St.Sets()[0].Show), "Fruehschicht");
         }},
        {"new group whose name exists in other case", {"BETTEN"}, {mrOk},
         [](TManageState &M) { EXPECT_EQ(S(M.NewGroup()), ""); }, {"Diesen Namen gibt es schon."},
         [](const TLaunchpadStore &St) { EXPECT_EQ(St.Groups().size(), 2); }},
        {"new group", {"Teaser"}, {}, [](TManageState &M) { EXPECT_EQ(S(M.NewGroup()), "Teaser"); }, {},
         [](const TLaunchpadStore &St) {
             // FindGroup fills G and ignores case. A new group starts with the stop rule and no
             // fade.
             TGroupDef G;
             ASSERT_TRUE(St.FindGroup("teaser", G));
             EXPECT_EQ(G.Rule, grStop);
             EXPECT_EQ(G.FadeMs, 0);
         }},
        {"apply: fade limited, colour checked and cleared", {}, {mrOk},
         [](TManageState &M) {
             // The fields are name, rule index (0 stop, 1 lock), fade and colour as typed. A fade
             // of 99999 is limited to 20000, and an empty one counts as 0.
             EXPECT_EQ(M.ApplyGroup("Betten", {"Betten", 1, "99999", "#ff00aa"}), gaDone);
             EXPECT_EQ(M.ApplyGroup("Jingles", {"Jingles", 1, "", ""}), gaDone);
             // Five digits are not a colour, and this brings the one message box of the case. The
             // blank name in the next call ends without a box.
             EXPECT_EQ(M.ApplyGroup("Betten", {"Betten", 0, "5", "#12345"}), gaBadColor);
             EXPECT_EQ(M.ApplyGroup("Betten", {"   ", 0, "5", ""}), gaNothing);
         },
         {"Farbe bitte als #RRGGBB eingeben"},
         [](const TLaunchpadStore &St) {
             // The two refused calls carried rule 0 and fade 5. Fade 20000 and the lock rule still
             // standing here show that a refusal stores no part of the input.
             EXPECT_EQ(St.Groups()[0].FadeMs, 20000);
             EXPECT_EQ(St.Groups()[0].Rule, grLock);
             EXPECT_EQ(S(St.Groups()[0].Color), "#ff00aa");
             EXPECT_EQ(St.Groups()[1].FadeMs, 0);
             EXPECT_EQ(S(St.Groups()[1].Color), "");
         }},
        {"apply: renames refused and accepted", {}, {mrOk, mrOk},
         [](TManageState &M) {
             // The name belongs to the other group in different case, so it counts as taken.
             EXPECT_EQ(M.ApplyGroup("Betten", {"jingles", 0, "0", ""}), gaExists);
             EXPECT_EQ(M.ApplyGroup("Betten", {"Betten, neu", 0, "0", ""}), gaBadName);
             // Differs from the group's own name only in case, which is a rename and not a clash.
             // The next call finds the group as "betten" all the same.
             EXPECT_EQ(M.ApplyGroup("Betten", {"BETTEN", 0, "0", ""}), gaDone);
             EXPECT_EQ(M.ApplyGroup("betten", {" Kissen ", 0, "0", ""}), gaDone);
         },
         {"Diesen Namen gibt es schon.", BadComma},
         [](const TLaunchpadStore &St) {
             // In memory the renamed group keeps its place; in the file it moves to the end, which
             // is why Dump sorts the groups.
             EXPECT_EQ(S(St.Groups()[0].Name), "Kissen");
             TPadDef D;
             ASSERT_TRUE(St.FindPage("morgen")->Find(1, 1, D));
             EXPECT_EQ(S(D.Group), "Kissen"); // the pads follow the new name
         }},
        {"delete a group its pads use", {}, {mrYes}, [](TManageState &M) { EXPECT_TRUE(M.DeleteGroup("betten")); },
         {"Gruppe \"Betten\" loeschen? 1 Pads verlieren die Gruppe."},
         [](const TLaunchpadStore &St) {
             // The pad itself stays on the page and only loses its group.
             EXPECT_EQ(St.Groups().size(), 1);
             TPadDef D;
             ASSERT_TRUE(St.FindPage("morgen")->Find(1, 1, D));
             EXPECT_EQ(S(D.Group), "");
         }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // The old store is let go before its folder is deleted, so it cannot touch the files of
        // the next case.
        Store.reset();
        QDir(Root()).removeRecursively();
        // Called by hand, because gtest runs it only once per test and each case expects the
        // untouched seed.
        SetUp();
        // Cleared after SetUp, so that only questions raised by the flow are compared.
        Dialogs.Questions.clear();
        Dialogs.InputAnswers = C.Inputs;
        Dialogs.Answers = C.Answers;
        // Created anew for each case, since SetUp has put another store behind the pointer.
        TManageState M(*Store, Dialogs);
        C.Act(M);
        EXPECT_EQ(Asked(), C.WantAsked);
        // Leftover answers mean the flow asked less often than expected, which the return values
        // alone might not show.
        EXPECT_TRUE(Dialogs.InputAnswers.isEmpty());
        EXPECT_TRUE(Dialogs.Answers.isEmpty());
        C.Check(*Store);
        // Stored at once: a fresh store reads the same.
        EXPECT_EQ(S(OnDisk()), S(Dump(*Store)));
    }
}

// Checks the texts of the three lists and of the level boxes on the seeded store, without opening
// the form.
TEST_F(PadManage, RowsAndLevelsAsTheListsShowThem)
{
    TManageState M(*Store, Dialogs);
    // The columns are the pad count and the sets using the page. "Fuenf" holds "Morgen" twice but
    // is named once.
    EXPECT_EQ(M.PageRows(), QList<TManageRow>({{"Morgen", {"2", "Frueh, Fuenf"}},
                                               {"Abend", {"0", "Frueh, Spaet, Fuenf"}},
                                               {"Leer", {"0", "Fuenf"}}}));
    EXPECT_EQ(M.SetRows()[0], (TManageRow{"Frueh", {"Fruehschicht"}}));
    // After the name come the rule in words, the fade, the colour and the number of pads in the
    // group.
    EXPECT_EQ(M.GroupRows(), QList<TManageRow>({{"Betten", {"stoppen", "0", "", "1"}},
                                                {"Jingles", {"sperren", "0", "", "0"}}}));
    // The entry for no page comes first, so a page's item is its place in the store plus one.
    EXPECT_EQ(M.LevelItems(), QStringList({"(keine Seite)", "Morgen", "Abend", "Leer"}));
    // Level 3 of "Fuenf" is "leer", the third page, hence item 3. "Spaet" has only one level, so
    // its level 2 gives item 0.
    EXPECT_EQ(M.LevelIndex(2, 3), 3);
    EXPECT_EQ(M.LevelIndex(1, 2), 0);
    // Two upper-case hex digits per channel, padded with a zero: 10 becomes 0A.
    EXPECT_EQ(S(TManageState::ColorText(255, 10, 0)), "#FF0A00");
    // The Unicode line separator U+2028 is refused with the same text as an ordinary line break.
    EXPECT_EQ(S(PadNameRefusal(QString("a") + QChar(0x2028) + "b")), S(PadNameRefusal("a\nb")));
    // An empty result means the name is accepted.
    EXPECT_TRUE(PadNameRefusal("Morgen (2) & mehr").isEmpty());
}

namespace {
// Adds the real form to the seeded store, operated by keys and clicks, together with the texts
// that were said.
struct PadManageDialog : PadManage {
    TSaidTexts Said;
    void SetUp() override
    {
        PadManage::SetUp();
        Dialogs.RunModals << "PadManage";
    }
    // The script is set up before the dialog opens and runs while it is open; it has to close the
    // form itself, or the call would not return. The result tells whether the script ran at all,
    // and the tests assert it, because otherwise a form that never appeared would pass with
    // nothing checked.
    bool Run(const std::function<void(TManageForm &)> &AScript)
    {
        bool Saw = false;
        WhenModal<TManageForm>(AScript, &Saw);
        ShowManageDialog(*Store, QRect(50, 50, 600, 500));
        return Saw;
    }
    // The raw bytes show whether the file was really rewritten. A file that cannot be opened gives
    // an empty array.
    QByteArray SetsBytes() const
    {
        QFile F(Root() + "/Saetze.ini");
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    static void Tabs(QWidget *AFrom, int ACount)
    {
        // The focus moves with each Tab, so the receiver is looked up again every time. AFrom is
        // used only while no widget has the focus.
        for (int I = 0; I < ACount; ++I)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : AFrom, Qt::Key_Tab);
    }
};
} // namespace

TEST_F(PadManageDialog, EscRightAfterOpeningChangesNothingOnDisk)
{
    const auto Before = Files(Root());
    // The revision catches a store change that would leave the same bytes behind.
    const int Rev = Store->Revision();
    ASSERT_TRUE(Run([&](TManageForm &F) {
        // On opening, the tab, the list and its first row are said as one text, each value after
        // its column title.
        EXPECT_EQ(Said.Take(), QStringList({"Seiten, Liste: Name Morgen, Pads 2, In Saetzen Frueh, Fuenf"}));
        QTest::keyClick(F.FPageList, Qt::Key_Escape);
        EXPECT_FALSE(F.isVisible());
    }));
    EXPECT_EQ(Files(Root()), Before);
    EXPECT_EQ(Store->Revision(), Rev);
}

TEST_F(PadManageDialog, PageDeleteByKeysNamesTheSetsThatUseIt)
{
    Dialogs.Answers = {mrYes};
    ASSERT_TRUE(Run([&](TManageForm &F) {
        // Takes away the opening announcement, so the next check sees only what the arrow key
        // caused.
        Said.Take();
        QTest::keyClick(F.FPageList, Qt::Key_Down);
        EXPECT_EQ(Said.Take(), QStringList({"Name Abend, Pads 0, In Saetzen Frueh, Spaet, Fuenf"}));
        // From the list, the four Tabs pass new, rename and duplicate and stop on delete.
        Tabs(&F, 4);
        EXPECT_EQ(QApplication::focusWidget(), F.FPageDelete);
        EXPECT_EQ(Said.Take(), QStringList({"Neu", "Umbenennen", "Duplizieren", "Loeschen"}));
        QTest::keyClick(F.FPageDelete, Qt::Key_Return);
        // The list has already dropped the page while the form is still open.
        EXPECT_EQ(F.FPageList->topLevelItemCount(), 2);
        QTest::keyClick(F.FPageDelete, Qt::Key_Escape);
    }));
    EXPECT_EQ(Asked(), QStringList({"Seite \"Abend\" loeschen? Sie steht in diesen Saetzen: Frueh, Spaet, Fuenf. "
                                    "Dort bleibt die Ebene leer."}));
    EXPECT_FALSE(Store->FindPage("abend"));
    EXPECT_EQ(S(OnDisk()), S(Dump(*Store)));
}

TEST_F(PadManageDialog, ShowFieldStoresEveryKeystrokeAndEscUndoesNothing)
{
    ASSERT_TRUE(Run([&](TManageForm &F) {
        QTest::keyClick(F.FTabs->tabBar(), Qt::Key_Right);
        EXPECT_EQ(F.FTabs->currentIndex(), 1);
        EXPECT_TRUE(Said.Take().contains("Reiter: Saetze (Sendungen)"));
        F.FSetList->setFocus(Qt::TabFocusReason);
        // Moves to "Spaet", which has no show text yet, so only its name is said.
        QTest::keyClick(F.FSetList, Qt::Key_Down);
        EXPECT_EQ(Said.Take().last(), "Name Spaet");
        // List, four buttons, five levels, then the show field.
        Tabs(&F, 10);
        // An assert, because the typing that follows makes sense only in this field.
        ASSERT_EQ(QApplication::focusWidget(), F.FShowEdit);
        EXPECT_EQ(Said.Take().last(), "Zugeordnete Sendung (frei, optional)");
        QString Typed;
        for (const QChar C : QStringLiteral("Nacht ")) {
            // Read before each key, so that every letter can be shown to reach the file by itself.
            const QByteArray Before = SetsBytes();
            QTest::keyClicks(F.FShowEdit, QString(C));
            Typed += C;
            // Stored with every keystroke, trailing blanks not.
            EXPECT_EQ(Store->Sets()[1].Show, Typed.trimmed());
            EXPECT_EQ(F.FSetList->topLevelItem(1)->text(1), Typed.trimmed());
            // The closing blank leaves the trimmed text as it was, so no new file content is asked
            // for.
            if (!C.isSpace()) {
                EXPECT_NE(SetsBytes(), Before);
            }
        }
        EXPECT_EQ(S(OnDisk()), S(Dump(*Store)));
        QTest::keyClick(F.FShowEdit, Qt::Key_Tab);
        EXPECT_EQ(S(Store->Sets()[1].Show), "Nacht");
        // Level 3 by keys: stored at once.
        F.FLevel[2]->setFocus(Qt::TabFocusReason);
        // The box stands on no page, so one step down chooses "Morgen". Level 2 stays empty
        // between the two pages. FLevel counts from 0, so index 2 is level 3.
        QTest::keyClick(F.FLevel[2], Qt::Key_Down);
        EXPECT_EQ(Store->Sets()[1].PageIds, QStringList({"abend", "", "morgen"}));
        // Typed again, then Esc: closing undoes nothing.
        F.FShowEdit->setFocus(Qt::TabFocusReason);
        // End drops the selection, so that Backspace removes one character: the blank typed after
        // "Nacht". With "schicht" added the text becomes "Nachtschicht".
        QTest::keyClick(F.FShowEdit, Qt::Key_End);
        QTest::keyClick(F.FShowEdit, Qt::Key_Backspace);
        QTest::keyClicks(F.FShowEdit, "schicht");
        // Taken after the last keystroke, so the comparison below shows that Esc neither rolls
        // back nor writes anything different.
        const QByteArray Stored = SetsBytes();
        QTest::keyClick(F.FShowEdit, Qt::Key_Escape);
        EXPECT_FALSE(F.isVisible());
        EXPECT_EQ(SetsBytes(), Stored);
    }));
    EXPECT_EQ(S(Store->Sets()[1].Show), "Nachtschicht");
    EXPECT_EQ(S(OnDisk()), S(Dump(*Store)));
}

TEST_F(PadManageDialog, RefusedShowKeepsTheFocusAndCloseStoresAGoodOne)
{
    Dialogs.Answers = {mrOk};
    ASSERT_TRUE(Run([&](TManageForm &F) {
        F.FTabs->setCurrentIndex(1);
        F.FShowEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(F.FShowEdit, Qt::Key_A, Qt::ControlModifier);
        // Inserted in one go, since U+2028 has no key. It replaces the text selected by Ctrl+A.
        F.FShowEdit->insert(QStringLiteral("Früh\u2028schicht"));
        QTest::keyClick(F.FShowEdit, Qt::Key_Return);
        // The refused text must not let the user move on, so the focus stays in the field.
        EXPECT_EQ(QApplication::focusWidget(), F.FShowEdit);
        EXPECT_TRUE(F.isVisible()); // Enter in a field never closes
        QTest::keyClick(F.FShowEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(F.FShowEdit, "Fruehdienst");
        // The button is clicked straight after typing; the good text must be stored although the
        // field was never left by Tab.
        F.FClose->click();
        EXPECT_FALSE(F.isVisible());
    }));
    // One box for the bad text, although it was both inserted and confirmed with Enter.
    EXPECT_EQ(Asked().size(), 1);
    EXPECT_EQ(S(Store->Sets()[0].Show), "Fruehdienst");
}

TEST_F(PadManageDialog, GroupsByKeysNewNameApply)
{
    // Answers the name prompt that the button for a new group opens.
    Dialogs.InputAnswers = {"Teaser"};
    ASSERT_TRUE(Run([&](TManageForm &F) {
        F.FTabs->setCurrentIndex(2);
        F.FGroupNew->setFocus(Qt::TabFocusReason);
        Said.Take();
        QTest::keyClick(F.FGroupNew, Qt::Key_Return);
        // The new group is chosen and its name field has the focus.
        ASSERT_EQ(QApplication::focusWidget(), F.FGroupName);
        EXPECT_EQ(S(F.FGroupName->text()), "Teaser");
        // Only the last text counts here; others may be said on the way to the name field.
        EXPECT_EQ(Said.Take().last(), "Name");
        QTest::keyClick(F.FGroupName, Qt::Key_Tab);
        QTest::keyClick(F.FGroupRule, Qt::Key_Down); // lock
        QTest::keyClick(F.FGroupRule, Qt::Key_Tab);
        // Above the limit on purpose: it is stored as 20000 when the button is pressed.
        QTest::keyClicks(F.FGroupFade, "25000");
        F.FGroupApply->setFocus(Qt::TabFocusReason);
        // Nothing on this tab is asked about again at closing, so the button has to be pressed
        // before Esc.
        QTest::keyClick(F.FGroupApply, Qt::Key_Space);
        QTest::keyClick(F.FGroupApply, Qt::Key_Escape);
    }));
    TGroupDef G;
    ASSERT_TRUE(Store->FindGroup("Teaser", G));
    EXPECT_EQ(G.Rule, grLock);
    EXPECT_EQ(G.FadeMs, 20000);
    EXPECT_EQ(S(OnDisk()), S(Dump(*Store)));
}

// What the dialogs say as an action's outcome (through the status line).
struct TOutcomes : IStatusSink {
    QStringList Spoken;
    QString Panel;
    // Registers itself as the status sink for its lifetime and removes itself at the end. It must
    // therefore exist before the form opens and outlive it, and two of them cannot be in use at
    // once.
    TOutcomes() { SetStatusSink(this); }
    ~TOutcomes() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return Panel; }
    void SetPanelText(const QString &Text) override { Panel = Text; }
    // Fixed answers: speech exists and is switched on, and nothing is on air. What is spoken ends
    // up in Spoken.
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
};

// A new page is said as new, with its name and its place among the pages.
TEST_F(PadManageDialog, ANewPageIsSaidWithItsPlace)
{
    TOutcomes Outcomes;
    Dialogs.InputAnswers = {"Neu"};
    ASSERT_TRUE(Run([&](TManageForm &F) {
        F.FPageNew->setFocus(Qt::TabFocusReason);
        // Three pages from the seed, so the new one makes four.
        const int Before = F.FPageList->topLevelItemCount();
        // Drops what was said while the form opened and the focus moved, so that only the outcome
        // of the action is compared.
        Outcomes.Spoken.clear();
        QTest::keyClick(F.FPageNew, Qt::Key_Return);
        ASSERT_EQ(F.FPageList->topLevelItemCount(), Before + 1);
        const QList<QTreeWidgetItem *> Sel = F.FPageList->selectedItems();
        ASSERT_EQ(Sel.size(), 1);
        // The place is read from the selected row and not assumed to be the last; the list counts
        // from 0, the spoken text from 1.
        const int Place = F.FPageList->indexOfTopLevelItem(Sel.first()) + 1;
        // Compared as a whole list: the outcome must be said exactly once, with nothing before or
        // after it.
        EXPECT_EQ(Outcomes.Spoken,
                  QStringList({LpFormat(QStringLiteral("mg.newpage"), {QStringLiteral("Neu"), Place, Before + 1})}));
        QTest::keyClick(F.FPageNew, Qt::Key_Escape);
    }));
    EXPECT_TRUE(Store->FindPage("neu"));
}

TEST_F(PadManageDialog, OpenerSaysWhetherTheStoreChanged)
{
    // The script serves one opening, so a second one is set up before the next call. Looking and
    // leaving with Esc counts as no change.
    WhenModal<TManageForm>([](TManageForm &F) { QTest::keyClick(F.FPageList, Qt::Key_Escape); });
    EXPECT_FALSE(RunPadManage(Store, QRect()));
    Dialogs.InputAnswers = {"Mittag"};
    WhenModal<TManageForm>([](TManageForm &F) {
        // Creating a page is enough for a change; closing with Esc afterwards does not take it
        // back.
        F.FPageNew->click();
        QTest::keyClick(F.FPageList, Qt::Key_Escape);
    });
    EXPECT_TRUE(RunPadManage(Store, QRect()));
    EXPECT_TRUE(Store->FindPage("mittag"));
}

TEST_F(PadManageDialog, ShowTypedThenAnotherTabByKeysIsStoredForItsSet)
{
    ASSERT_TRUE(Run([&](TManageForm &F) {
        F.FTabs->setCurrentIndex(1);
        F.FShowEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(F.FShowEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(F.FShowEdit, "Sonntag");
        // The key goes to the edit field, yet it switches the tab: from index 1 to 2.
        QTest::keyClick(F.FShowEdit, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(F.FTabs->currentIndex(), 2);
        QTest::keyClick(F.FTabs, Qt::Key_Escape);
    }));
    // The text belongs to the first set, the one chosen while it was typed, even though its tab
    // was left without Enter.
    EXPECT_EQ(S(Store->Sets()[0].Show), "Sonntag");
    EXPECT_EQ(S(OnDisk()), S(Dump(*Store)));
}

// Ctrl+Tab says the page it reached before the control that gets the
// focus there; "Schliessen" is the default button (Enter on a list closes,
// Enter in a field does not); a store that cannot be written is told once
// while the show is typed, not with a box per keystroke.
TEST_F(PadManageDialog, CtrlTabSaysThePageFirstCloseIsTheDefaultAndAWriteErrorIsToldOnce)
{
    ASSERT_TRUE(Run([&](TManageForm &F) {
        EXPECT_TRUE(F.FClose->isDefault());
        Said.Take();
        QTest::keyClick(F.FPageList, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(F.FTabs->currentIndex(), 1);
        const QStringList Page = Said.Take();
        // One text: the page, then the control the focus landed on.
        ASSERT_EQ(Page.size(), 1) << S(Page.join(" | "));
        EXPECT_EQ(S(Page.first()), "Reiter: Saetze (Sendungen), Saetze (Sendungen), Liste: Name Frueh, Sendung Fruehschicht");

        // The sets file cannot be written: typing is told once.
        const QString SetsFile = Root() + "/Saetze.ini";
        // Only the sets file loses its write permission; the rest of the store stays writable.
        ASSERT_TRUE(QFile::setPermissions(SetsFile, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        F.FShowEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(F.FShowEdit, Qt::Key_End);
        QTest::keyClicks(F.FShowEdit, "abc");
        // Three letters were typed and one box came up. Asked also empties the list, so the last
        // check of the test counts only boxes shown after this point.
        EXPECT_EQ(Asked().size(), 1);
        // Given back before the next letter, so that this one can be stored again.
        QFile::setPermissions(SetsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser);
        QTest::keyClicks(F.FShowEdit, "d");
        // The whole field is stored each time, so the letters typed while the file was locked are
        // not lost.
        EXPECT_TRUE(Store->Sets()[0].Show.endsWith("abcd"));
        QTest::keyClick(F.FShowEdit, Qt::Key_Return);
        EXPECT_TRUE(F.isVisible()) << "Enter in a field never closes";

        F.FSetList->setFocus(Qt::TabFocusReason);
        // The list does not use Enter itself, so the key reaches the default button and closes the
        // form.
        QTest::keyClick(F.FSetList, Qt::Key_Return);
        EXPECT_FALSE(F.isVisible()) << "Enter on the list presses the default button";
    }));
    // Once writing worked again, neither typing nor closing brought up another box.
    EXPECT_EQ(Asked().size(), 0);
}
