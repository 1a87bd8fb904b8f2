#pragma once
// The root-mapping rows on the first page of the settings dialog: a list,
// three fields and the add, update and delete buttons. The rows are kept in
// a TRootMapEditState and stored only when the dialog saves.

#include "rootmapedit.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TRootMapFrame : public QWidget {
public:
    explicit TRootMapFrame(QWidget *Parent = nullptr);

    void LoadRoots(const TIniFile &Ini, const QString &Section, const QString &FileDefRoot);
    // Shows Rows for editing, the first line selected.
    void ShowRoots(const TRootMapEditState &Rows);
    void SaveRoots(TIniFile &Ini, const QString &Section) const { FState.Save(Ini, Section); }
    const TRootMapEditState &State() const { return FState; }

    void LBRootsClick();
    void BtnRootAddClick();
    void BtnRootUpdClick();
    void BtnRootDelClick();

    QListWidget *LBRoots = nullptr;
    QLineEdit *EditRootFtp = nullptr, *EditRootDrive = nullptr, *EditRootLocal = nullptr;
    QPushButton *BtnRootAdd = nullptr, *BtnRootUpd = nullptr, *BtnRootDel = nullptr;

private:
    void ShowRow(int Index);
    void RebuildList(int Select);
    void Apply(const TRootMapEditState::TResult &R);

    TRootMapEditState FState;
};
