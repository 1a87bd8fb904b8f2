#pragma once
// The pad management dialog: pages, sets (five level keys and a show) and
// groups. Every action is stored at once; closing undoes nothing. The show
// field is stored when it loses the focus, on Enter and on Close, never
// while it is being typed (a half-typed show would switch the sets of
// whoever asks for shows meanwhile); Esc drops what was typed there.

#include "pads/ui/padmanagestate.h"

#include <QDialog>
#include <QRect>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TManageForm : public QDialog {
    Q_OBJECT
public:
    TManageForm(QWidget *AOwner, TLaunchpadStore &AStore);

    TManageState &State() { return FState; }
    QRect Anchor;

    QTabWidget *FTabs = nullptr;
    QTreeWidget *FPageList = nullptr, *FSetList = nullptr, *FGroupList = nullptr;
    QPushButton *FPageNew = nullptr, *FPageRename = nullptr, *FPageDup = nullptr, *FPageDelete = nullptr;
    QPushButton *FSetNew = nullptr, *FSetRename = nullptr, *FSetDup = nullptr, *FSetDelete = nullptr;
    std::array<QComboBox *, 5> FLevel{};
    QLineEdit *FShowEdit = nullptr;
    QPushButton *FGroupNew = nullptr, *FGroupDelete = nullptr, *FGroupApply = nullptr, *FGroupColorBtn = nullptr;
    QLineEdit *FGroupName = nullptr, *FGroupFade = nullptr, *FGroupColor = nullptr;
    QComboBox *FGroupRule = nullptr;
    QPushButton *FClose = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void Build();
    void FillPages(const QString &ASelectId);
    void FillSets(int AIndex);
    void FillGroups(const QString &ASelectName);
    void ShowSetFields();
    void ShowGroupFields();
    void TabChanged();
    // Ctrl+Tab or Ctrl+Shift+Tab: the page ADelta steps on, said as one
    // text, the page first, then the control the focus lands on.
    void StepPageSaid(int ADelta);
    void ListSelected(QTreeWidget *AList);
    // Stores the show field's text; false when it was refused (focus back there).
    bool CommitShow();
    // The show field after a keystroke: stored when it is a good name.
    void StoreTypedShow();
    void CloseClicked();
    int SelectedSet() const;
    QString SelectedPageId() const;
    QString SelectedGroup() const;
    void LevelChosen(int ALevel);
    void ApplyGroup();
    void ChooseColor();

    TManageState FState;
    bool FLoading = false;
    bool FClosing = false;
    bool FCommitting = false;
    int FShowSet = -1; // the set whose fields are shown
    bool FStepping = false; // a page step: it says where it landed itself
};

// Opens the dialog modally over ARect (the pad window's place), working on
// AStore; every change is in the store when it returns.
void ShowManageDialog(TLaunchpadStore &AStore, const QRect &ARect);
