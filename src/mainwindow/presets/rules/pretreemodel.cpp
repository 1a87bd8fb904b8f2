/*
 * Holds the preset tree as nodes owned by their parents and converts it to and from the flat
 * [Tree] section, where a key such as 1-2 spells out a node's place. Load rebuilds the nodes and
 * appends a category for presets that no entry links to; Save renumbers and writes the rest.
 * Moving and copying take two steps: Mark remembers a node, then Place inserts a new one and, for
 * a move, removes the marked one. Node pointers, the mark included, last only until their node is
 * removed or the tree is reloaded. The menu functions turn selection and mark into a table of
 * enabled actions.
 */
#include "pretreemodel.h"

#include "platform/inifile.h"

#include <functional>

// Searches the parent's list by address, so the result follows every insert and removal and is not
// stored anywhere.
int TPreNode::Index() const {
    if (!Up)
        return -1;
    for (size_t i = 0; i < Up->Kids.size(); ++i)
        if (Up->Kids[i].get() == this)
            return int(i);
    return -1;
}

TPreTree::TPreTree() : FRoot(std::make_unique<TPreNode>()) {
    FRoot->IsRoot = true;
    FRoot->Data.Name = QStringLiteral("0");
}

// Parent must not be null. An At outside 0..size appends, as the default -1 does. The returned
// pointer stays valid when the list grows, because only the owning unique_ptr is moved, not the
// node.
TPreNode *TPreTree::AddChild(TPreNode *Parent, const QString &Caption, const QString &Preset, int At) {
    auto n = std::make_unique<TPreNode>();
    n->Caption = Caption;
    n->Up = Parent;
    // Fresh data; the next save numbers it.
    n->Data.Parent = Parent->Data.Name;
    n->Data.Name = Parent->Data.Name + QStringLiteral("-0");
    n->Data.Preset = Preset;
    TPreNode *raw = n.get();
    if (At < 0 || At > int(Parent->Kids.size()))
        Parent->Kids.push_back(std::move(n));
    else
        Parent->Kids.insert(Parent->Kids.begin() + At, std::move(n));
    return raw;
}

void TPreTree::Load(const TIniFile &Ini, const QString &RootCaption, const QString &UnusedCaption,
                    QStringList &InUse) {
    // Must come before the root is replaced: ClipNode points into the tree that is about to be
    // freed.
    DropMark();
    InUse.clear();
    FRoot = std::make_unique<TPreNode>();
    FRoot->IsRoot = true;
    FRoot->Data.Name = QStringLiteral("0");
    const QString tree = QStringLiteral("Tree");
    FRoot->Caption = Ini.ValueExists(tree, QStringLiteral("0")) ? Ini.ReadString(tree, QStringLiteral("0"), QString())
                                                                : RootCaption;
    // Names that differ only in case count as one preset, and the first spelling met is kept.
    auto addUse = [&InUse](const QString &P) {
        if (!P.isEmpty() && !InUse.contains(P, Qt::CaseInsensitive))
            InUse << P;
    };
    if (Ini.SectionExists(tree)) {
        // The latest node that may take children; the search for a parent starts here and climbs.
        TPreNode *cur = FRoot.get();
        bool first = true;
        for (const QString &line : Ini.ReadSectionValues(tree)) {
            const int eq = line.indexOf(QLatin1Char('='));
            const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
            // Only the first "=" separates key and value, so a caption may contain more of them.
            const QString value = eq < 0 ? QString() : line.mid(eq + 1);
            if (key.isEmpty() || key == QLatin1String("0"))
                continue;
            const QStringList parts = value.split(QLatin1Char('|'));
            const QString caption = parts.value(0);
            // A line without "|" gives an empty preset here, which makes the node a category.
            const QString preset = parts.value(1).trimmed();
            addUse(preset);
            TPreNode *parent = FRoot.get();
            if (!first) {
                // Keys match by whole segments: "1" is the parent of "1-2", not of "10-1".
                while (cur != FRoot.get() && !key.startsWith(cur->Data.Name + QLatin1Char('-'), Qt::CaseInsensitive))
                    cur = cur->Up;
                parent = cur;
            }
            TPreNode *n = AddChild(parent, caption, preset);
            // Replaces the provisional name from AddChild with the key of the file, because the
            // parent search for the following lines compares against it.
            n->Data.Name = key;
            n->Data.LfdNr = int(parent->Kids.size());
            // Only categories (and always the first line) hold children.
            if (first || preset.isEmpty())
                cur = n;
            first = false;
        }
    }
    if (Ini.SectionExists(QStringLiteral("Presets"))) {
        QStringList linked;
        for (TPreNode *n : Nodes())
            if (n->IsEntry())
                linked << n->Data.Preset;
        // Added even when every preset is linked, and after the nodes of [Tree], so it is the
        // root's last child.
        TPreNode *cat = AddChild(FRoot.get(), UnusedCaption, QString());
        cat->Unlinked = true;
        int nr = 0;
        for (const QString &p : Ini.ReadSection(QStringLiteral("Presets"))) {
            if (linked.contains(p, Qt::CaseInsensitive))
                continue;
            ++nr;
            // Padded to three digits: the second unlinked preset gets 002.
            const QString num = QStringLiteral("%1").arg(nr, 3, 10, QLatin1Char('0'));
            TPreNode *e = AddChild(cat, num + QLatin1Char(' ') + p, p);
            e->Unlinked = true;
            // The category still has its provisional name 0-0, so its entries become 0-0-001,
            // 0-0-002 and so on. Renumber passes over them, so they keep these names.
            e->Data.Name = cat->Data.Name + QLatin1Char('-') + num;
            e->Data.LfdNr = nr;
            addUse(p);
        }
    }
}

// Works from the top down, because a child's name is built from the one its parent has just
// received. Children of the root get a bare number, so the second child of the first node becomes
// 1-2. Unlinked nodes use up no number.
void TPreTree::Renumber() {
    std::function<void(TPreNode *)> walk = [&walk](TPreNode *P) {
        int nr = 0;
        for (auto &k : P->Kids) {
            if (k->Unlinked)
                continue;
            ++nr;
            k->Data.Parent = P->Data.Name;
            k->Data.LfdNr = nr;
            k->Data.Name = P->IsRoot ? QString::number(nr) : P->Data.Name + QLatin1Char('-') + QString::number(nr);
            walk(k.get());
        }
    };
    FRoot->Data = TPreTreeData{QString(), QStringLiteral("0"), QString(), 0};
    walk(FRoot.get());
}

// Renumbering comes first, since the names are the keys written below. Erasing the section drops
// the keys of nodes that were removed or moved, and writing in tree order puts each parent before
// its children, as Load needs.
void TPreTree::Save(TIniFile &Ini, const QString &UnusedCaption) {
    Renumber();
    const QString tree = QStringLiteral("Tree");
    Ini.EraseSection(tree);
    for (TPreNode *n : Nodes()) {
        // The caption counts as well as the flag: a node captioned like the unlinked category, or
        // directly below such a node, is not written.
        if (n->IsRoot || n->Unlinked || n->Caption == UnusedCaption || (n->Up && n->Up->Caption == UnusedCaption))
            continue;
        // A caption cannot hold the separator of its preset.
        QString v = QString(n->Caption).remove(QLatin1Char('|'));
        if (n->IsEntry())
            v += QLatin1Char('|') + n->Data.Preset;
        Ini.WriteString(tree, n->Data.Name, v);
    }
}

// Depth first, a node before its children. The list is a snapshot of plain pointers, so one taken
// before a removal may hold dead nodes.
QList<TPreNode *> TPreTree::Nodes() const {
    QList<TPreNode *> r;
    std::function<void(TPreNode *)> walk = [&](TPreNode *P) {
        r << P;
        for (auto &k : P->Kids)
            walk(k.get());
    };
    walk(FRoot.get());
    return r;
}

// Nodes added since the last Renumber can share a provisional name such as 1-0; the first in tree
// order is returned.
TPreNode *TPreTree::FindByName(const QString &Name) const {
    for (TPreNode *n : Nodes())
        if (n->Data.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

// Matches case exactly and includes entries of the unlinked category. An empty name is turned away
// first, as it would match every category.
QList<TPreNode *> TPreTree::LinkedTo(const QString &Preset) const {
    QList<TPreNode *> r;
    if (Preset.isEmpty())
        return r;
    for (TPreNode *n : Nodes())
        if (n->Data.Preset == Preset)
            r << n;
    return r;
}

// Each index goes in front while climbing: the second child of the first top node gives 0, 1. The
// root and null both give an empty path, which FromPath resolves to the root.
QList<int> TPreTree::PathOf(const TPreNode *N) {
    QList<int> r;
    for (; N && N->Up; N = N->Up)
        r.prepend(N->Index());
    return r;
}

TPreNode *TPreTree::FromPath(const QList<int> &Path) const {
    TPreNode *n = FRoot.get();
    for (int i : Path) {
        if (i < 0 || i >= int(n->Kids.size()))
            return nullptr;
        n = n->Kids[size_t(i)].get();
    }
    return n;
}

// ClipPreset is a copy taken now; a later change of the node's link does not reach it.
void TPreTree::Mark(TPreClipMode Mode, TPreNode *Node) {
    if (Mode == pcNone || !Node) {
        DropMark();
        return;
    }
    ClipMode = Mode;
    ClipNode = Node;
    ClipPreset = Node->Data.Preset;
}

void TPreTree::DropMark() {
    ClipMode = pcNone;
    ClipNode = nullptr;
    ClipPreset.clear();
}

// Erasing the list entry frees N and its whole subtree, so pointers to them are dead afterwards.
void TPreTree::Remove(TPreNode *N) {
    if (!N || N->IsRoot || !N->Up)
        return;
    // Climbs from the marked node: if N is that node or one of its ancestors, the erase below
    // frees the marked node too.
    for (TPreNode *p = ClipNode; p; p = p->Up)
        if (p == N) {
            DropMark();
            break;
        }
    auto &kids = N->Up->Kids;
    const int i = N->Index();
    if (i >= 0)
        kids.erase(kids.begin() + i);
}

bool TPreTree::MovesIntoItself(const QString &Sender, const TPreNode *Sel) const {
    // Copies and links move nothing.
    if (!Sel || !ClipNode || (ClipMode != pcCut && ClipMode != pcUp && ClipMode != pcDown) ||
        Sender == QLatin1String("PreLink1"))
        return false;
    // The parent the moved node would get: the selected node itself for
    // "add under", else the selected node's parent.
    const TPreNode *parent = Sender == QLatin1String("PreAddU1") ? Sel : Sel->Up;
    // Meeting the marked node on the way up means the target lies inside it, and a move would
    // erase the new node along with the old. With node 1 cut and 1-2 selected, "PreAdd1" gives
    // parent 1, the marked node itself, so the answer is true.
    for (const TPreNode *p = parent; p; p = p->Up)
        if (p == ClipNode)
            return true;
    return false;
}

// Makes a single node and copies no children. A move erases the marked node's subtree, so its
// children would be lost; the menu rows enable up, down and cut only for nodes without children.
bool TPreTree::Place(const QString &Sender, TPreNode *Sel, const QString &Caption, const QString &Preset) {
    if (!Sel || ClipMode == pcNone || !ClipNode || Sel->Unlinked)
        return false;
    LastPlaced = nullptr;
    if (MovesIntoItself(Sender, Sel))
        return false;
    const bool paste = ClipMode == pcCut || ClipMode == pcCopy || ClipMode == pcClone;
    bool placed = false;
    if (!Sel->IsRoot && (Sender == QLatin1String("PreUp1") || Sender == QLatin1String("PreDn1") ||
                         Sender == QLatin1String("PreIns1") || Sender == QLatin1String("PreAdd1"))) {
        TPreNode *parent = Sel->Up;
        const int idx = Sel->Index();
        if (Sender == QLatin1String("PreUp1") && ClipMode == pcUp) {
            // With A, B, C and B both marked and selected, the new B goes in at index 0 and the
            // old one is removed below, leaving B, A, C. The first sibling has nowhere to go, so
            // nothing is placed.
            if (idx > 0) {
                LastPlaced = AddChild(parent, Caption, Preset, idx - 1);
                placed = true;
            }
        } else if (Sender == QLatin1String("PreDn1") && ClipMode == pcDown) {
            LastPlaced = AddChild(parent, Caption, Preset);
            placed = true;
        } else if (Sender == QLatin1String("PreIns1") && paste) {
            LastPlaced = AddChild(parent, Caption, Preset, idx);
            placed = true;
        } else if (Sender == QLatin1String("PreAdd1") && paste) {
            LastPlaced = AddChild(parent, Caption, Preset);
            placed = true;
        }
    } else if (Sender == QLatin1String("PreAddU1")) {
        // The root is accepted here; having no siblings, it is kept out of the branch above.
        LastPlaced = AddChild(Sel, Caption, Preset);
        placed = true;
    } else if (Sender == QLatin1String("PreLink1")) {
        // Changes the selected node in place, so the marked node stays where it is even after a
        // cut.
        Sel->Data.Preset = Preset;
        Sel->Invalid = false;
        LastPlaced = Sel;
        placed = true;
    }
    if (!placed)
        return false;
    const bool moved = (Sender == QLatin1String("PreUp1") && ClipMode == pcUp) ||
                       (Sender == QLatin1String("PreDn1") && ClipMode == pcDown) ||
                       ((Sender == QLatin1String("PreIns1") || Sender == QLatin1String("PreAdd1") ||
                         Sender == QLatin1String("PreAddU1")) &&
                        ClipMode == pcCut);
    // Comes after the insert, so the index taken from Sel was still right. Remove also drops the
    // mark, so a move happens once, while a copy can be placed again. If Sel is the marked node it
    // is freed here, and LastPlaced is the node to go on with.
    if (moved)
        Remove(ClipNode);
    return true;
}

TPreMenuTerms PreMenuTerms(const TPreTree &Tree, const TPreNode *Sel, bool Modified, const QString &Loaded,
                           const QString &UnusedCaption) {
    TPreMenuTerms t;
    t.Mod = Modified;
    t.Loaded = !Loaded.isEmpty();
    t.LoadedPreset = Loaded;
    t.Mode = Tree.ClipMode;
    t.ClipPreset = Tree.ClipPreset;
    // Without a selection only the modified state, the loaded preset and the mark are known; the
    // other terms keep their false or empty defaults.
    if (!Sel)
        return t;
    t.S = true;
    t.Pre = Sel->IsEntry();
    t.Kids = !Sel->Kids.empty();
    t.Root = Sel->IsRoot;
    t.U = Sel->Unlinked || Sel->Caption == UnusedCaption || (Sel->Up && Sel->Up->Caption == UnusedCaption);
    t.Marked = Tree.ClipNode == Sel;
    const int i = Sel->Index();
    t.HasPrev = i > 0;
    t.HasNext = Sel->Up && i >= 0 && i + 1 < int(Sel->Up->Kids.size());
    t.Caption = Sel->Caption;
    t.NodePreset = Sel->Data.Preset;
    return t;
}

QList<TPreMenuRow> PreMenuRows(const TPreMenuTerms &T) {
    // An ordinary node: selected, neither the root nor part of the unlinked category.
    const bool L = T.S && !T.Root && !T.U;
    const bool mode = T.Mode != pcNone;
    const QVariantList cap{T.Caption}, pre{T.NodePreset}, loaded{T.LoadedPreset}, capClip{T.Caption, T.ClipPreset};
    // With a freshly cut entry still selected, "PreCut1" and "PreLink1" are off because it is
    // marked, "PreUnLink1" is off because a mark is pending, and "PreIns1" is on. An enabled row
    // does not promise success: Place makes its own checks.
    return {
        {QStringLiteral("PreNew1"), T.S && !T.Pre && !T.Mod && !T.Kids, QStringLiteral("Menu-Pres-New-Hint"), {}},
        {QStringLiteral("PreSave1"), T.Mod, QStringLiteral("Menu-Pres-Sav-Hint"), loaded},
        {QStringLiteral("PreDel1"), T.S && T.Pre, QStringLiteral("Menu-Pres-Del-Hint"), pre},
        {QStringLiteral("PreRen1"), T.S && T.Pre && !T.Mod, QStringLiteral("Menu-Pres-Ren-Hint"), pre},
        {QStringLiteral("PreLoad1"), T.S && T.Pre, QStringLiteral("Menu-Pres-Loa-Hint"), pre},
        {QStringLiteral("PreClose1"), T.Loaded, QStringLiteral("Menu-Pres-Cls-Hint"), loaded},
        {QStringLiteral("PreCatNew1"), L, QStringLiteral("Menu-PCat-New-Hint"), cap},
        {QStringLiteral("PreCatNewU1"), T.S && !T.U && !T.Pre, QStringLiteral("Menu-PCat-NewU-Hint"), cap},
        {QStringLiteral("PreCatRen1"), L, QStringLiteral("Menu-PCat-Ren-Hint"), cap},
        {QStringLiteral("PreCatDel1"), L, QStringLiteral("Menu-PCat-Del-Hint"), cap},
        {QStringLiteral("PreUp1"), L && T.HasPrev && !T.Kids && !T.Marked, QStringLiteral("Menu-Pres-Up-Hint"), pre},
        {QStringLiteral("PreDn1"), L && T.HasNext && !T.Kids && !T.Marked, QStringLiteral("Menu-Pres-Dn-Hint"), pre},
        {QStringLiteral("PreCut1"), L && !T.Kids && !T.Marked, QStringLiteral("Menu-Pres-Cut-Hint"), cap},
        {QStringLiteral("PreCopy1"), T.S && !T.Root && !(T.Marked && T.Mode == pcCopy),
         QStringLiteral("Menu-Pres-Copy-Hint"), cap},
        {QStringLiteral("PreClone1"), T.S && T.Pre && !T.Kids && !T.Root && !(T.Marked && T.Mode == pcClone),
         QStringLiteral("Menu-Pres-Clon-Hint"), cap},
        {QStringLiteral("PreIns1"), L && mode, QStringLiteral("Menu-Pres-Ins-Hint"), capClip},
        {QStringLiteral("PreAdd1"), L && mode, QStringLiteral("Menu-Pres-Add-Hint"), capClip},
        {QStringLiteral("PreAddU1"), L && mode, QStringLiteral("Menu-Pres-AddU-Hint"), capClip},
        {QStringLiteral("PreLink1"), L && mode && !T.Kids && !T.Marked && !T.ClipPreset.isEmpty(),
         QStringLiteral("Menu-Pres-Link-Hint"), capClip},
        {QStringLiteral("PreUnLink1"), L && !mode && T.Pre, QStringLiteral("Menu-Pres-ULnk-Hint"),
         QVariantList{T.Caption, T.NodePreset}},
    };
}
