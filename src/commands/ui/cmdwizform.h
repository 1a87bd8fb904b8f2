#pragma once
// The command wizard: one special playlist line written or changed without
// knowing its syntax. The catalogue rows on the left, one editor per
// parameter on the right, the resulting line below, and a raw mode in which
// the line is typed by hand. Every control speaks.

#include "cmdwizstate.h"
#include "files/ui/pickstate.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;

class TCmdWizForm : public QDialog {
    Q_OBJECT
public:
    explicit TCmdWizForm(QWidget *AOwner = nullptr);

    void LoadLine(const QString &Line);
    QString BuildLine() const;
    QString Result() const { return FResult; }
    const TCmdWizState &State() const { return FState; }

    // The file picker the pick buttons use (the remote picker by default).
    std::function<bool(QString &Path, TPickMode Mode, bool MapToDrive, const QString &Exts)> Picker;

    // Controls, for the main window's tests and the voice guide.
    QListWidget *List() const { return FList; }
    QLineEdit *Preview() const { return FEdPrev; }
    QCheckBox *ChkRaw() const { return FChkRaw; }
    QPushButton *BtnGen() const { return FBtnGen; }
    QPushButton *BtnSpeak() const { return FBtnSpeak; }
    QPushButton *BtnOk() const { return FBtnOk; }
    QPushButton *BtnCancel() const { return FBtnCancel; }
    QWidget *Editor(int N) const { return N >= 0 && N < FCtl.size() ? FCtl[N] : nullptr; }
    int EditorCount() const { return int(FCtl.size()); }
    QPushButton *PickButton(int N) const;
    QPushButton *MacroButton(int N) const;
    QMenu *MacroMenu() const { return FMacMenu; }

protected:
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildParamEditors(const QStringList &Values);
    QStringList CollectValues() const;
    void UpdatePreview();
    void UpdateGenButton();
    int ItemCommand(int ListIndex) const;
    void SetRawControls();
    void FixTabOrder();
    void ListClick();
    void ChkRawClick();
    void BtnPickClick(int N);
    void BtnMacClick(int N);
    void MacroItemClick(QAction *Item);
    void BtnSpeakClick();
    void BtnOkClick();
    void BtnGenClick();
    void ControlEnter(QWidget *Control);
    void Hook(QWidget *Control);

    QListWidget *FList = nullptr;
    QScrollArea *FBox = nullptr;
    QWidget *FBoxSheet = nullptr;
    QFrame *FBottom = nullptr;
    QLabel *FLblPrev = nullptr;
    QLineEdit *FEdPrev = nullptr;
    QCheckBox *FChkRaw = nullptr;
    QPushButton *FBtnGen = nullptr, *FBtnSpeak = nullptr, *FBtnOk = nullptr, *FBtnCancel = nullptr;
    QList<QWidget *> FCtl;
    QList<QPushButton *> FPickBtns, FMacBtns;
    QString FResult;
    bool FLoading = false;
    QWidget *FEntered = nullptr; // the control entered last
    QMenu *FMacMenu = nullptr;
    QPointer<QLineEdit> FMacEdit; // the edit goes when the row changes
    TCmdWizState FState;
};
