#pragma once
// The server-profile manager: lists the profiles of "Servers.ini" and
// creates, duplicates, renames, deletes, activates and edits them. The rules
// live in TProfileManagerState; the main window lends the profile switch and
// the settings dialog through IProfileFormHost.

#include "profilemanager.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QWidget;

class IProfileFormHost {
public:
    virtual ~IProfileFormHost() = default;
    // Makes Name the active profile (loads it).
    virtual void SwitchProfile(const QString &Name) = 0;
    // Opens the settings dialog on Name; true when it closed with OK.
    virtual bool EditProfile(const QString &Name) = 0;
    // The active profile was renamed (the INI file is written already).
    virtual void ActiveRenamed(const QString &Name) = 0;
};

class TProfileForm : public QDialog {
public:
    TProfileForm(TProfileManagerState &State, IProfileFormHost &Host, QWidget *Parent = nullptr);

    // Fills the list with the profiles and selects Name (empty: the active one).
    void FillList(const QString &Select = QString());
    QString Selected() const;
    QListWidget *List() const { return FList; }

    void BtnNewClick();
    void BtnDupClick();
    void BtnRenClick();
    void BtnDelClick();
    void BtnActivateClick();
    void BtnEditClick();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SpeakSelection();
    void Report(const TProfileResult &R);
    void UpdateCaption();

    TProfileManagerState &FState;
    IProfileFormHost &FHost;
    QWidget *FRight = nullptr;
    QListWidget *FList = nullptr;
    QPushButton *FBtnNew = nullptr, *FBtnDup = nullptr, *FBtnRen = nullptr, *FBtnDel = nullptr,
                *FBtnActivate = nullptr, *FBtnEdit = nullptr, *FBtnClose = nullptr;
};

// Shows the manager modally over Parent and frees it.
void ShowProfileManager(TProfileManagerState &State, IProfileFormHost &Host, QWidget *Parent);
