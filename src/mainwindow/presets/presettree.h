#pragma once
// The presets of the active profile and the preset tree on the preset tab:
// one object owning the presets file's handling, the tree widget's behaviour
// and the pending mark. The main window creates it at start; its actions and
// the tree's events reach it through the handlers it registers.

#include "mainwindow/presets/rules/pretreemodel.h"

#include <QObject>
#include <QHash>
#include <QString>

class TMainForm;
class TIniFile;
class QTreeWidgetItem;

class TPresetTree : public QObject {
public:
    explicit TPresetTree(TMainForm *Form);
    // Registers the handlers of the actions, the pop-up and the tree's events.
    void Install();

    // Presets file and presets
    void OpenFile(const QString &Section);
    void PreFileNeu(const QString &FileName);
    bool PreLoad(const QString &Name);
    void PreSave(const QString &Name, const QString &From, bool AtIni);
    bool PreDel(const QString &Name);
    void PresetLoad();
    void PresetSave();
    void PreNewRen1Execute(const QString &Sender);
    void PreDel1Execute();
    void PreClose1Execute();
    void UpdateWindowCaption();
    QString Loaded() const;

    // The tree
    void PreTreeGetEntries();
    void PreTreeSaveEntries();
    void PreTreeChange();
    void PreTreeExpanded(QTreeWidgetItem *Item);
    void PreTreeCollapsed(QTreeWidgetItem *Item);
    void PreTreeDblClick();
    void PreTreeKeyPress();

    // Editing the tree
    void PreCutCopyCloneUpDnExecute(const QString &Sender);
    void PreInsAddLinkExecute(const QString &Sender);
    void PreUnLink1Execute();
    void PreCatNewRenExecute(const QString &Sender);
    void PreCatDel1Execute();
    void PopPreTreePopup();

    TPreTree &Tree() { return FTree; }
    TPreNode *Selected() const;
    QTreeWidgetItem *ItemOf(const TPreNode *Node) const { return FItems.key(const_cast<TPreNode *>(Node)); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TIniFile *Ini() const; // the presets file, or the main INI file without one
    void Show(const TPreNode *Select);
    int NormalImage(const TPreNode *N, bool Expanded) const;
    void SetHint();
    void MarkInvalid(const QString &Preset);
    void SetLoaded(const QString &Name);
    void OpenMenu(QTreeWidgetItem *Below);
    QString UnusedCaption() const;

    TMainForm *FForm;
    TPreTree FTree;
    QHash<QTreeWidgetItem *, TPreNode *> FItems;
    bool FFirstFill = true;
};
