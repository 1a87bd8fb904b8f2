#pragma once
// Restoring scheduler events from a backup file: one row per event of the
// backup with its state against the live list (exists, look-alike,
// missing), and restoring the selected event or all of them. The instance
// is the one the "Intern" flag named when the dialog opened.

#include "widgets/programend.h"
#include "scheduler/schedcontext.h"
#include "scheduler/schedrestorestate.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QTreeWidget;

class TSchedRestoreForm : public QDialog {
    Q_OBJECT
public:
    // Reads the file, builds the dialog and starts reading the live list on a
    // worker; nullptr with Error (for the log) when the file cannot be read.
    static std::unique_ptr<TSchedRestoreForm> Open(const TSchedContext &Ctx, const QString &File, bool Local,
                                                   QString &Error, QWidget *Owner = nullptr);

    bool DidRestore() const { return FState.DidRestore(); }
    bool Attempted() const { return FState.Attempted(); }
    TSchedRestoreState &State() { return FState; }
    QTreeWidget *List() const { return FList; }
    QPushButton *BtnOne() const { return FBtnOne; }
    QPushButton *BtnAll() const { return FBtnAll; }
    QPushButton *BtnClose() const { return FBtnClose; }
    int SelectedRow() const;
    // Escape and Close: cancel a running restore of all, else close (a late
    // answer of a single request is then dropped).
    void reject() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TSchedRestoreForm(const TSchedContext &Ctx, bool Local, QWidget *Owner);
    void Build(const QString &File);
    void FillRestoreList();
    void SpeakRestoreSelection();
    void Sync();

    TSchedContext FCtx;
    TSchedRestoreState FState;
    int FShownGeneration = -1;
    bool FFilling = false;
    // A row was said before the live list was answered.
    bool FSaidUnread = false;
    QWidget *FRight = nullptr;
    QTreeWidget *FList = nullptr;
    QPushButton *FBtnOne = nullptr, *FBtnAll = nullptr, *FBtnClose = nullptr;
};
