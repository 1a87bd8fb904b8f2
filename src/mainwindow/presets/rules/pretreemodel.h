#pragma once
// The preset tree without widgets: reading and writing [Tree], the category
// of unlinked presets, the pending mark and the editing operations, and the
// enable/hint table of the tree's pop-up menu.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TIniFile;

struct TPreTreeData {
    QString Parent; // Name of the parent node (empty for the root)
    QString Name;   // key in [Tree] ("0" for the root)
    QString Preset; // linked preset, empty for a category
    int LfdNr = 0;  // position among the siblings, from 1
};

struct TPreNode {
    QString Caption;
    TPreTreeData Data;
    bool IsRoot = false;
    bool Unlinked = false; // the category of unlinked presets or one of its entries
    bool Invalid = false;  // its preset failed to load (until the next rebuild)
    TPreNode *Up = nullptr;
    std::vector<std::unique_ptr<TPreNode>> Kids;

    bool IsEntry() const { return !Data.Preset.isEmpty(); }
    int Index() const; // position among the siblings from 0 (-1 for the root)
};

enum TPreClipMode { pcNone = 0, pcUp = 1, pcDown = 2, pcCut = 3, pcCopy = 4, pcClone = 5 };

class TPreTree {
public:
    TPreTree();
    TPreNode *Root() const { return FRoot.get(); }

    // Rebuilds from the file. RootCaption: shown when [Tree] has no "0" key;
    // UnusedCaption: the caption of the unlinked category. Fills InUse with
    // every preset the tree shows. Drops the mark.
    void Load(const TIniFile &Ini, const QString &RootCaption, const QString &UnusedCaption, QStringList &InUse);
    // Renumbers and replaces [Tree] in memory (the caller flushes once, so
    // the file on disk never lacks its tree). The unlinked category is skipped.
    void Save(TIniFile &Ini, const QString &UnusedCaption);
    void Renumber();

    // Every node in tree order (the root first).
    QList<TPreNode *> Nodes() const;
    int Count() const { return int(Nodes().size()); }
    TPreNode *FindByName(const QString &Name) const;
    QList<TPreNode *> LinkedTo(const QString &Preset) const;
    // The path of child indexes from the root; FromPath finds it again.
    static QList<int> PathOf(const TPreNode *N);
    TPreNode *FromPath(const QList<int> &Path) const;

    // The pending mark.
    TPreClipMode ClipMode = pcNone;
    TPreNode *ClipNode = nullptr;
    QString ClipPreset;
    void Mark(TPreClipMode Mode, TPreNode *Node);
    void DropMark();

    // Placing the marked node relative to Sel. Sender is the action's name
    // ("PreUp1", "PreDn1", "PreIns1", "PreAdd1", "PreAddU1", "PreLink1");
    // Caption the new node's caption, Preset its preset. True when the tree changed.
    bool Place(const QString &Sender, TPreNode *Sel, const QString &Caption, const QString &Preset);
    // True when placing by Sender at Sel would move the marked node into
    // itself or below itself (Place refuses that, whatever the sender).
    bool MovesIntoItself(const QString &Sender, const TPreNode *Sel) const;
    TPreNode *LastPlaced = nullptr; // the node Place made (the linked node for "PreLink1")
    // Removes a node with its subtree (never the root); the mark goes with it.
    void Remove(TPreNode *N);
    TPreNode *AddChild(TPreNode *Parent, const QString &Caption, const QString &Preset, int At = -1);

private:
    std::unique_ptr<TPreNode> FRoot;
};

// Terms of the pop-up menu's state for the selected node.
struct TPreMenuTerms {
    bool S = false, Pre = false, Kids = false, Root = false, U = false, Marked = false, Mod = false, Loaded = false;
    bool HasPrev = false, HasNext = false;
    TPreClipMode Mode = pcNone;
    QString Caption, NodePreset, LoadedPreset, ClipPreset;
};
TPreMenuTerms PreMenuTerms(const TPreTree &Tree, const TPreNode *Sel, bool Modified, const QString &Loaded,
                           const QString &UnusedCaption);

struct TPreMenuRow {
    QString Action;
    bool Enabled = false;
    QString HintKey;
    QVariantList Args;
};
// The 20 rows of the pop-up menu in the order of the table.
QList<TPreMenuRow> PreMenuRows(const TPreMenuTerms &T);
