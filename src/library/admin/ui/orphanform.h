#pragma once
// The orphan review window: the tracks marked as orphans, checked on the
// file server, with Delete (for good, from every table) and Keep (valid
// again) for the ticked ones. It writes nothing itself: its writer runs the
// actions on the tool's own thread and connection and answers through
// WriteProgress and WriteDone; the window stays usable meanwhile and refuses
// to close or start another action until the answer came.

#include "library/admin/orphanstate.h"

#include <QDialog>
#include <memory>

class QFrame;
class QPushButton;
class QTreeWidget;

class TOrphanForm : public QDialog {
    Q_OBJECT
public:
    TOrphanForm(const TOrphanReviewSetup &Setup, std::unique_ptr<IOrphanWriter> Writer, QWidget *Parent = nullptr);
    ~TOrphanForm() override;

    const TOrphanState &State() const { return FState; }
    int Changes() const { return FState.Changed; }
    bool Busy() const { return FState.Busy; }

    // The writer's answers (main thread).
    void WriteProgress(int Done, int Total);
    void WriteDone(const TOrphanWriteResult &Result);
    // Closes also while an action writes (the program ends).
    void ForceClose();

    QTreeWidget *List() const { return FList; }
    QPushButton *BtnAll() const { return FBtnAll; }
    QPushButton *BtnNone() const { return FBtnNone; }
    QPushButton *BtnKeep() const { return FBtnKeep; }
    QPushButton *BtnDel() const { return FBtnDel; }
    QPushButton *BtnClose() const { return FBtnClose; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillList();
    void Rebuild(int SelectEntry);
    void SyncTicks();
    int SelectedRow() const;
    void UpdateActionButtons();
    void AnnounceSelected(bool Append = false);
    void SetAllChecked(bool Value);
    void RunAction(bool Delete);
    void FitColumns();
    bool MayClose();
    void Finish();

    TOrphanState FState;
    std::unique_ptr<IOrphanWriter> FWriter;
    QFrame *FRight = nullptr;
    QTreeWidget *FList = nullptr;
    QPushButton *FBtnAll = nullptr, *FBtnNone = nullptr, *FBtnKeep = nullptr, *FBtnDel = nullptr,
                *FBtnClose = nullptr;
    bool FQuiet = false;
    bool FFirstFocus = true;
    bool FForce = false;
    bool FFinished = false;
    bool FPendingDelete = false;
    int FPendingSkipped = 0;
};
