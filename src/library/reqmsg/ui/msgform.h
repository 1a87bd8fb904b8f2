#pragma once
// The listener-message dialog: the messages the watcher found in the
// message folder, newest first, with time and state; play one on the
// pre-listening player, insert them into the playlist editor or the live
// on-air list, or move them into the trash subfolder. Opening it lists the
// folder anew (in the background) and ends the status bar's new-message
// signal.

#include "library/reqmsg/msgformstate.h"
#include "library/reqmsg/ui/dialogparts.h"

#include <QDialog>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QWidget;
class TMsgWatch;

class TMsgForm : public QDialog {
    Q_OBJECT
public:
    TMsgForm(IReqMsgHost &Host, TMsgWatch &Watch, QWidget *Parent = nullptr);
    ~TMsgForm() override;

    // Rebuilds the rows from the watcher's list (Report: the count is said).
    void ReloadMessages(bool Report = true);
    // F5 and the refresh button: lists the folder anew in the background.
    void RefreshMessages();
    void PlayMessage();
    // The pop-up items (Position: TInsertPos).
    void InsertMessages(int Position);
    void MoveMessagesToTrash();
    void SpeakSelectedMessage();
    // The message of a row ("" for no row).
    QString MessageAt(int Row) const;
    void UpdatePopup();

    QTreeWidget *List() const { return FList; }
    QMenu *Popup() const { return FPopup; }
    QList<QPushButton *> Buttons() const;
    // A listing asked for by the dialog is still on its way.
    bool Waiting() const { return FPollAsked; }
    // Live inserts still on their way.
    bool Busy() const { return FInserting > 0; }
    // Moves into the trash still on their way.
    bool Moving() const { return FMoving > 0; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Build();
    void Polled(bool Ok);
    QStringList SelectedNames() const;
    QStringList RowNames() const;
    void RemoveRow(const QString &Name);
    void FitColumns();

    IReqMsgHost &FHost;
    TMsgWatch &FWatch;
    TMsgFormState FState;
    QWidget *FRight = nullptr;
    QTreeWidget *FList = nullptr;
    QPushButton *FBtnRefresh = nullptr, *FBtnPlay = nullptr, *FBtnInsert = nullptr, *FBtnTrash = nullptr,
                *FBtnClose = nullptr;
    QMenu *FPopup = nullptr;
    TInsertActions FInsertItems;
    bool FQuiet = false;
    bool FPollAsked = false;
    // Until the first rows are shown: they start with the first row chosen.
    bool FOpening = true;
    int FInserting = 0;
    int FMoving = 0;
};

// Ctrl+N and the status bar's message panel: the dialog, modal.
void ShowMsgForm(IReqMsgHost &Host, TMsgWatch &Watch, QWidget *Parent);
