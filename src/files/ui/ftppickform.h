#pragma once
// The small modal dialog in which the user chooses one file or folder on the
// station's file server, through the main session, every step spoken.

#include "pickstate.h"

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TFileServer;

class TFTPPickForm : public QDialog {
    Q_OBJECT
public:
    TFTPPickForm(TPickMode AMode, const QString &AExts, TFileServer &Server, const QString &FTPRootDir,
                 QWidget *Parent = nullptr);
    ~TFTPPickForm() override;

    // Lists a server folder into the dialog; false (and said) when it fails.
    bool Navigate(const QString &Folder);
    QString Dir() const { return FState.Dir; }
    QString Result() const { return FResult; }
    const TPickState &State() const { return FState; }
    QTreeWidget *List() const { return FList; }
    QPushButton *BtnUp() const { return FBtnUp; }
    QPushButton *BtnRefresh() const { return FBtnRefresh; }
    QPushButton *BtnOk() const { return FBtnOk; }
    QPushButton *BtnCancel() const { return FBtnCancel; }
    // Save mode: the file name typed (nullptr in the other modes).
    QLineEdit *NameEdit() const { return FName; }
    // The breadcrumb labels in order (separators included).
    QList<QLabel *> CrumbLabels() const;

protected:
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildCrumbs();
    void FillList();
    int SelectedRow() const;
    void SelectFirstQuietly();
    void OpenRow(int Row);
    void SelectionChanged();
    void OkClick();

    QFrame *FTop = nullptr;
    QFrame *FBottom = nullptr;
    QTreeWidget *FList = nullptr;
    QHBoxLayout *FFlow = nullptr;
    QPushButton *FBtnUp = nullptr, *FBtnRefresh = nullptr, *FBtnOk = nullptr, *FBtnCancel = nullptr;
    QLineEdit *FName = nullptr;
    TFileServer &FServer;
    TPickState FState;
    QString FEntryCWD;
    QString FResult;
    bool FQuiet = false;
};
