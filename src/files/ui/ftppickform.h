#pragma once
// The small modal dialog in which the user chooses one file or folder on the
// station's file server, every step spoken. Folders are listed on a worker
// (the file panels' lister, or one of its own) with a background session:
// the window says what it waits for, Esc leaves at once, and an answer for
// a folder no longer asked for is dropped.

#include "files/replaceconsent.h"
#include "pickstate.h"

#include <QDialog>
#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TDirLister;
class TFileServer;

class TFTPPickForm : public QDialog {
    Q_OBJECT
public:
    // Lister: the worker that lists (nullptr: one of the dialog's own).
    TFTPPickForm(TPickMode AMode, const QString &AExts, TFileServer &Server, const QString &FTPRootDir,
                 QWidget *Parent = nullptr, TDirLister *Lister = nullptr);
    ~TFTPPickForm() override;

    // Lists a server folder into the dialog on the worker; a failure is said
    // and the dialog stays where it was. Fallback (when given) is listed
    // instead when Folder fails and nothing is shown yet.
    void Navigate(const QString &Folder, const QString &Fallback = QString());
    // A listing is on its way.
    bool Loading() const { return FLoading; }
    // Whether the last listing that came back could be shown.
    bool LastListingOk() const { return FLastOk; }
    QString Dir() const { return FState.Dir; }
    QString Result() const { return FResult; }
    // Save mode: the presenter said yes to replacing the file of that name.
    // The presenter's yes, handed over once.
    std::optional<TReplaceConsent> TakeConsent() { return std::exchange(FConsent, std::nullopt); }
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
    void Listed(quint64 Request, const QString &Folder, const QString &Fallback, const TLoadDirResult &R);
    void ShowCaption();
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
    std::unique_ptr<TDirLister> FOwnLister;
    TDirLister *FLister = nullptr;
    TPickState FState;
    QString FResult;
    QString FCaption;
    QString FWaiting;      // what the window waits for ("" when nothing)
    quint64 FRequest = 0;  // the listing the window waits for
    bool FLoading = false;
    bool FOkPending = false; // OK was pressed while the folder was still being read
    bool FLastOk = false;
    std::optional<TReplaceConsent> FConsent;
    bool FQuiet = false;
    // The folder the picker named last, with nothing said by it since: the
    // list entered again (the window's activation gives it the focus anew)
    // says its row only, not the folder a second time.
    QString FSaidDir;
};
