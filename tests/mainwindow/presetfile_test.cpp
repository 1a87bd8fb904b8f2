// The presets file and the preset tree without widgets: file round trips,
// the editing operations and the pop-up menu's table.
#include "mainwindow/presets/rules/presetfile.h"
#include "mainwindow/presets/rules/pretreemodel.h"
#include "platform/inifile.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Exercises the preset file layer without a window: INI text goes to disk, is loaded into a
// TPreTree, edited, saved and read again. Keys such as 2-1 give a node's position, and a save
// numbers them afresh from the tree's order. Presets have their own sections and are linked to
// nodes by name. Those without a link are gathered under a last category with this caption, which
// is passed to Save as well so that it is shown but not written.
const QString kUnU = QStringLiteral("Unused");

// The tree as "key=caption[|preset]" lines in tree order, root excluded,
// with a ">" per level so that nesting shows.
QStringList Shape(const TPreTree &T) {
    QStringList r;
    for (TPreNode *n : T.Nodes()) {
        if (n->IsRoot)
            continue;
        // Counts the ancestors below the root, so a top-level node gets no mark and node 1-2-1,
        // with 1-2 and 1 above it, gets two.
        int depth = 0;
        for (TPreNode *p = n->Up; p && !p->IsRoot; p = p->Up)
            ++depth;
        r << QString(depth, QLatin1Char('>')) + n->Caption + (n->IsEntry() ? QLatin1Char('|') + n->Data.Preset : QString());
    }
    return r;
}

// Path, Write and Open all refer to the same Presets.ini in the test's own directory. Load fills
// InUse with the preset names it finds, in file order.
class PresetFileTest : public ::testing::Test {
protected:
    QString Path() const { return Dir.File(QStringLiteral("Presets.ini")); }
    void Write(const QString &Text) { Dir.WriteText(QStringLiteral("Presets.ini"), Text); }
    // Each call builds a new reader, so a value seen after reopening has been through the disk.
    // Changes in an object still open must be written with UpdateFile first.
    std::unique_ptr<TIniFile> Open() { return std::make_unique<TIniFile>(Path(), false); }
    TPreTree Load(TIniFile &Ini) {
        TPreTree t;
        // The file name passed here is only the root's caption, used unless the [Tree] section has
        // a line with key 0.
        t.Load(Ini, QStringLiteral("Presets.ini"), kUnU, InUse);
        return t;
    }
    TProgramDir Dir;
    QStringList InUse;
};
} // namespace

TEST_F(PresetFileTest, DefaultWeekRoundTripKeepsUnknownSections) {
    {
        // The inner block ends this object's life before the file is opened again, so the checks
        // below read what was written and not what was held in memory.
        auto ini = Open();
        PreFileInit(*ini, {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}, {"AM", "PM", "EV"});
        ini->UpdateFile();
    }
    // Only the tree: nothing of the main INI file (settings, passwords) lands here.
    auto ini = Open();
    EXPECT_EQ(ini->ReadSections(), QStringList{QStringLiteral("Tree")});
    EXPECT_EQ(ini->ReadString("Tree", "3-2", ""), QStringLiteral("Mi PM"));
    ini->WriteString("Foreign", "Keep", "me");
    // B is written before A on purpose: the unlinked presets must come back in file order, not
    // sorted. The folders are stored by position, so the seventh, /c, is expected at Dirs[6] after
    // the round trip.
    WritePreset(*ini, "B", TPresetValues{"/pl/b.m3u8", {"/s", "/v", "/j", "/d", "/o", "/p", "/c"}});
    WritePreset(*ini, "A", TPresetValues{"/pl/a.m3u8", {}});
    TPreTree t = Load(*ini);
    // Seven days plus the category for unlinked presets, which exists because neither B nor A is
    // linked from a node.
    ASSERT_EQ(t.Root()->Kids.size(), 8u);
    EXPECT_EQ(t.Root()->Caption, QStringLiteral("Presets.ini"));
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(t.Root()->Kids[size_t(d)]->Kids.size(), 3u);
        EXPECT_FALSE(t.Root()->Kids[size_t(d)]->IsEntry());
    }
    const TPreNode *unu = t.Root()->Kids[7].get();
    EXPECT_EQ(unu->Caption, kUnU);
    ASSERT_EQ(unu->Kids.size(), 2u);
    EXPECT_EQ(unu->Kids[0]->Caption, QStringLiteral("001 B"));
    // Unlinked nodes are numbered outside the normal keys, as 0-0- and a three-digit count, so
    // they cannot collide with a saved position such as 1-1.
    EXPECT_EQ(unu->Kids[1]->Data.Name, QStringLiteral("0-0-002"));
    EXPECT_EQ(InUse, (QStringList{"B", "A"}));
    t.Save(*ini, kUnU);
    ini->UpdateFile();
    auto again = Open();
    // 7 days and 7 x 3 parts of the day make 28 lines. The category of unlinked presets and its
    // two nodes would make it 31 if they were saved.
    EXPECT_EQ(again->ReadSection("Tree").size(), 28);
    EXPECT_EQ(again->ReadString("Foreign", "Keep", ""), QStringLiteral("me"));
    TPresetValues v;
    ASSERT_TRUE(ReadPreset(*again, "B", v));
    EXPECT_EQ(v.Dirs[6], QStringLiteral("/c"));
    EXPECT_EQ(v.Playlist, QStringLiteral("/pl/b.m3u8"));
    EXPECT_FALSE(ReadPreset(*again, "C", v));
}

// Hand-edited and odd [Tree] sections: what the tree shows and what the next save writes.
TEST_F(PresetFileTest, TreeSectionsLoadAndRenumber) {
    // Shape is the tree after loading, Saved the section after the next save. An entry below the
    // top level takes no children, so x becomes its sibling 1-2, while a top-level node with a
    // preset does take them. Line order counts too: 1-1 comes after 10-1, so o1 lands at the top
    // level and is saved as 3.
    struct Case {
        const char *Name, *Tree;
        QStringList Shape, Saved;
    } cases[] = {
        {"gap renumbered", "[Tree]\n1=A\n1-1=a1\n2=B\n4=D\n4-1=d1|P\n",
         {"A", ">a1", "B", "D", ">d1|P"},
         {"1=A", "1-1=a1", "2=B", "3=D", "3-1=d1|P"}},
        {"1-1-1 under an entry goes to the category", "[Tree]\n1=A\n1-1=e|P\n1-1-1=x\n",
         {"A", ">e|P", ">x"},
         {"1=A", "1-1=e|P", "1-2=x"}},
        {"\"1\" is not the parent of \"10-1\"", "[Tree]\n1=One\n10=Ten\n10-1=t1\n1-1=o1\n",
         {"One", "Ten", ">t1", "o1"},
         {"1=One", "2=Ten", "2-1=t1", "3=o1"}},
        {"first line with a preset still holds children", "[Tree]\n1=A|P\n1-1=b\n",
         {"A|P", ">b"},
         {"1=A|P", "1-1=b"}},
        {"root key read, dropped on save; extra | ignored", "[Tree]\n0=My root\n1=A|P|junk\n",
         {"A|P"},
         {"1=A|P"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Write(QString::fromUtf8(c.Tree));
        auto ini = Open();
        TPreTree t = Load(*ini);
        EXPECT_EQ(Shape(t), c.Shape);
        // Picks the one row with a 0 key, whose text must replace the caption passed to Load.
        // Shape leaves the root out, so the table alone would not show this.
        if (QLatin1String(c.Name).startsWith(QLatin1String("root"))) {
            EXPECT_EQ(t.Root()->Caption, QStringLiteral("My root"));
        }
        t.Save(*ini, kUnU);
        ini->UpdateFile();
        EXPECT_EQ(Open()->ReadSectionValues("Tree"), c.Saved);
    }
}

TEST_F(PresetFileTest, PresetFileNameFromProfile) {
    // A name is refused for a slash, a backslash, a colon, a control character or two dots in a
    // row, even in the middle as in x..y. An empty name gives no file either.
    const struct {
        const char *Profile;
        bool Ok;
        const char *File;
    } cases[] = {
        {"Studio 2", true, "Presets_Studio 2.ini"},
        {"../etc/passwd", false, ""},
        {"a/b", false, ""},
        {"a\\b", false, ""},
        {"x..y", false, ""},
        {"bad\nname", false, ""},
        {"tab\tname", false, ""},
        {"C:evil", false, ""},
        {"", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Profile);
        // Fresh for each row, so a refused name has to leave it empty; a half-built file name
        // would fail the comparison.
        QString f;
        EXPECT_EQ(PresetFileNameFor(QString::fromUtf8(c.Profile), f), c.Ok);
        EXPECT_EQ(f, QString::fromUtf8(c.File));
    }
}

TEST_F(PresetFileTest, DeletePresetReportsWhatExisted) {
    auto ini = Open();
    // Even a preset without values leaves two traces, a key in [Presets] and a section of its own.
    // The delete has to remove both.
    WritePreset(*ini, "A", {});
    EXPECT_TRUE(DeletePreset(*ini, "A"));
    EXPECT_FALSE(ini->ValueExists("Presets", "A"));
    EXPECT_FALSE(ini->SectionExists("Preset_A"));
    EXPECT_FALSE(DeletePreset(*ini, "A"));
    EXPECT_FALSE(DeletePreset(*ini, ""));
}

// Editing: the tree before and after each operation.
TEST_F(PresetFileTest, EditingOperations) {
    // Tue AM has no preset and is therefore a category that can take children. There is no
    // [Presets] section, so the category of unlinked presets never shows up in the expected
    // shapes.
    const char *base = "[Tree]\n1=Mon\n1-1=e1|A\n1-2=e2|B\n1-3=e3|C\n1-4=e4|D\n1-5=e5|E\n2=Tue\n2-1=Tue AM\n";
    // Most edits take the same two steps as the menu: Mark notes the mode and the node, then Place
    // acts at the selected node. The menu item's name tells Place whether to insert before, add
    // after, add below or link.
    struct Case {
        const char *Name;
        std::function<void(TPreTree &)> Do;
        QStringList After;
    } cases[] = {
        {"up on the second child",
         [](TPreTree &t) {
             TPreNode *s = t.FindByName("1-2");
             t.Mark(pcUp, s);
             EXPECT_TRUE(t.Place("PreUp1", s, s->Caption, t.ClipPreset));
         },
         {"Mon", ">e2|B", ">e1|A", ">e3|C", ">e4|D", ">e5|E", "Tue", ">Tue AM"}},
        {"down on the first of five goes to the end",
         [](TPreTree &t) {
             TPreNode *s = t.FindByName("1-1");
             t.Mark(pcDown, s);
             EXPECT_TRUE(t.Place("PreDn1", s, s->Caption, t.ClipPreset));
         },
         {"Mon", ">e2|B", ">e3|C", ">e4|D", ">e5|E", ">e1|A", "Tue", ">Tue AM"}},
        {"cut and add under another category",
         [](TPreTree &t) {
             t.Mark(pcCut, t.FindByName("1-3"));
             EXPECT_TRUE(t.Place("PreAddU1", t.FindByName("2"), "e3", t.ClipPreset));
         },
         {"Mon", ">e1|A", ">e2|B", ">e4|D", ">e5|E", "Tue", ">Tue AM", ">e3|C"}},
        {"copy of a category inserted before: no children copied",
         [](TPreTree &t) {
             t.Mark(pcCopy, t.FindByName("1"));
             EXPECT_TRUE(t.Place("PreIns1", t.FindByName("2"), "Copy", t.ClipPreset));
         },
         {"Mon", ">e1|A", ">e2|B", ">e3|C", ">e4|D", ">e5|E", "Copy", "Tue", ">Tue AM"}},
        {"clone as a new preset added after",
         [](TPreTree &t) {
             // The last argument of Place is the preset to link. Here it is the new name N instead
             // of ClipPreset, so the clone does not share preset E with its source.
             t.Mark(pcClone, t.FindByName("1-5"));
             EXPECT_TRUE(t.Place("PreAdd1", t.FindByName("2-1"), "e5 clone", "N"));
         },
         {"Mon", ">e1|A", ">e2|B", ">e3|C", ">e4|D", ">e5|E", "Tue", ">Tue AM", ">e5 clone|N"}},
        {"link keeps the marked node's link",
         [](TPreTree &t) {
             // Linking changes only the preset of the selected node: Tue AM takes over A, and the
             // caption x is not used.
             t.Mark(pcCopy, t.FindByName("1-1"));
             EXPECT_TRUE(t.Place("PreLink1", t.FindByName("2-1"), "x", t.ClipPreset));
         },
         {"Mon", ">e1|A", ">e2|B", ">e3|C", ">e4|D", ">e5|E", "Tue", ">Tue AM|A"}},
        {"a category is never cut into its own child",
         [](TPreTree &t) {
             t.Mark(pcCut, t.FindByName("1"));
             EXPECT_FALSE(t.Place("PreAddU1", t.FindByName("1-2"), "Mon", t.ClipPreset));
         },
         {"Mon", ">e1|A", ">e2|B", ">e3|C", ">e4|D", ">e5|E", "Tue", ">Tue AM"}},
        {"nothing placed on the root by insert",
         [](TPreTree &t) {
             // Insert places a node beside the selected one, and the root has no siblings. The
             // refusal must also leave the marked entry in its old place.
             t.Mark(pcCut, t.FindByName("1-1"));
             EXPECT_FALSE(t.Place("PreIns1", t.Root(), "x", t.ClipPreset));
         },
         {"Mon", ">e1|A", ">e2|B", ">e3|C", ">e4|D", ">e5|E", "Tue", ">Tue AM"}},
        {"unlink, new category, rename, delete with subtree",
         [](TPreTree &t) {
             t.FindByName("1-2")->Data.Preset.clear();
             t.AddChild(t.Root(), "Wed", QString());
             t.FindByName("2-1")->Caption = "Tue morning";
             t.Remove(t.FindByName("1"));
         },
         {"Tue", ">Tue morning", "Wed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Write(QString::fromUtf8(base));
        auto ini = Open();
        TPreTree t = Load(*ini);
        c.Do(t);
        t.Save(*ini, kUnU);
        ini->UpdateFile();
        // The temporary reader is gone after this statement while the tree is still used below, so
        // Load must not keep anything that refers to it.
        TPreTree back = Load(*Open());
        EXPECT_EQ(Shape(back), c.After);
        EXPECT_EQ(back.ClipMode, pcNone);
    }
}

// A moved node never lands in itself or below itself, whatever the insert
// action; copies, clones and links move nothing and are not refused.
TEST_F(PresetFileTest, NoMoveIntoItselfOrBelow) {
    Write(QStringLiteral("[Tree]\n1=Mon\n1-1=e1|A\n1-2=Sub\n1-2-1=e2|B\n2=Tue\n"));
    auto ini = Open();
    TPreTree t = Load(*ini);
    // Three things decide together: the mode must be a move, the action must place a node, and the
    // selection must lie in the marked subtree. Selecting the marked node itself is refused only
    // for adding below it, since before or after itself it stays among its siblings.
    struct Case {
        TPreClipMode Mode;
        const char *Marked, *Sel, *Sender;
        bool Refused;
    } cases[] = {
        {pcCut, "1-1", "1-1", "PreAddU1", true},  // the reported fault: add under itself
        {pcCut, "1-1", "1-1", "PreIns1", false},  // before itself: stays among its siblings
        {pcCut, "1-1", "1-1", "PreAdd1", false},
        {pcCut, "1", "1-2", "PreAddU1", true},    // below itself
        {pcCut, "1", "1-2", "PreIns1", true},
        {pcCut, "1", "1-2", "PreAdd1", true},
        {pcCut, "1", "1-2-1", "PreIns1", true},   // two levels below
        {pcCut, "1", "2", "PreAddU1", false},
        {pcUp, "1-2", "1-2-1", "PreUp1", true},
        {pcDown, "1-2", "1-2-1", "PreDn1", true},
        {pcCopy, "1-1", "1-1", "PreAddU1", false},
        {pcClone, "1-1", "1-1", "PreAddU1", false},
        {pcCut, "1-1", "1-1", "PreLink1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Sender) + " " + c.Marked + " at " + c.Sel);
        t.Mark(c.Mode, t.FindByName(QString::fromLatin1(c.Marked)));
        TPreNode *sel = t.FindByName(QString::fromLatin1(c.Sel));
        ASSERT_TRUE(sel);
        // This only asks and moves nothing, so all rows can share one tree and the keys used for
        // the lookups stay valid.
        EXPECT_EQ(t.MovesIntoItself(QString::fromLatin1(c.Sender), sel), c.Refused);
        t.DropMark();
    }
    // Refused by Place itself too: the entry stays where it was.
    t.Mark(pcCut, t.FindByName("1-1"));
    EXPECT_FALSE(t.Place("PreAddU1", t.FindByName("1-1"), "e1", t.ClipPreset));
    EXPECT_EQ(Shape(t), (QStringList{"Mon", ">e1|A", ">Sub", ">>e2|B", "Tue"}));
}

// A preset name has to survive as a key, as part of a section name and behind the bar of a tree
// line. An equals sign, a bar or a line break would split it there.
TEST(PresetNames, OnlyNamesTheFileCanHold) {
    for (const char *ok : {"Morgen", "Früh 2", "A-B_C (neu)", "x;y", "a#b", "[x]"})
        EXPECT_TRUE(PresetNameValid(QString::fromUtf8(ok))) << ok;
    // A semicolon or hash is refused only at the start, where the line would read as a comment;
    // x;y and a#b pass above. U+2028 is the Unicode line separator.
    for (const QString &bad : {QString(), QStringLiteral("A|B"), QStringLiteral("A=B"), QStringLiteral("A\tB"),
                               QStringLiteral("A\nB"), QString(QStringLiteral("A")) + QChar(0x2028) + QLatin1Char('B'),
                               QStringLiteral(";Kommentar"), QStringLiteral("#Kommentar")})
        EXPECT_FALSE(PresetNameValid(bad)) << bad.toStdString();
}

TEST_F(PresetFileTest, PopupMenuTable) {
    // A and B are linked from the tree, Z is not, so Z becomes the first node of the extra
    // category at the end.
    Write("[Tree]\n1=Mon\n1-1=e1|A\n1-2=e2|B\n2=Tue\n[Presets]\nA=\nB=\nZ=\n");
    auto ini = Open();
    TPreTree t = Load(*ini);
    // Reduces the table to the names of the enabled actions, in table order, so each expected list
    // checks the order as well. The defaults mean that no preset is loaded and nothing is
    // modified.
    auto enabled = [&](TPreNode *Sel, bool Mod = false, const QString &Loaded = QString()) {
        QStringList r;
        for (const TPreMenuRow &row : PreMenuRows(PreMenuTerms(t, Sel, Mod, Loaded, kUnU)))
            if (row.Enabled)
                r << row.Action;
        return r;
    };
    // The number of rows is fixed: even without a selection all 20 come back, and only their
    // enabled state and hints vary.
    EXPECT_EQ(PreMenuRows(PreMenuTerms(t, nullptr, false, QString(), kUnU)).size(), 20);
    // An entry of the unlinked presets: copy, clone and the preset actions only.
    TPreNode *unused = t.Root()->Kids.back()->Kids[0].get();
    ASSERT_EQ(unused->Data.Preset, QStringLiteral("Z"));
    EXPECT_EQ(enabled(unused), (QStringList{"PreDel1", "PreRen1", "PreLoad1", "PreCopy1", "PreClone1"}));
    // With a changed preset A loaded, Save and Close join the list and Rename drops out, although
    // the selected node is Z and not A.
    EXPECT_EQ(enabled(unused, true, "A"), (QStringList{"PreSave1", "PreDel1", "PreLoad1", "PreClose1", "PreCopy1", "PreClone1"}));
    // The first of two entries: down but not up; unlink while nothing is marked.
    EXPECT_EQ(enabled(t.FindByName("1-1")),
              (QStringList{"PreDel1", "PreRen1", "PreLoad1", "PreCatNew1", "PreCatRen1", "PreCatDel1", "PreDn1",
                           "PreCut1", "PreCopy1", "PreClone1", "PreUnLink1"}));
    // A category with children, a cut entry pending.
    t.Mark(pcCut, t.FindByName("1-2"));
    // The pending cut brings the three placing actions. Delete, rename and load of a preset are
    // missing because Mon links to none.
    EXPECT_EQ(enabled(t.FindByName("1")),
              (QStringList{"PreCatNew1", "PreCatNewU1", "PreCatRen1", "PreCatDel1", "PreCopy1", "PreIns1", "PreAdd1",
                           "PreAddU1"}));
    // The root: a new subcategory only (and copy is not offered on it).
    t.DropMark();
    EXPECT_EQ(enabled(t.Root()), (QStringList{"PreCatNewU1"}));
    // Row 18 counted from 0. The position is part of what is checked: a row added further up would
    // shift it.
    const TPreMenuRow link = PreMenuRows(PreMenuTerms(t, t.FindByName("2"), false, {}, kUnU)).at(18);
    EXPECT_EQ(link.Action, QStringLiteral("PreLink1"));
    EXPECT_EQ(link.HintKey, QStringLiteral("Menu-Pres-Link-Hint"));
}
