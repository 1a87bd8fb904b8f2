#pragma once
// The playlist generator's wizard: one "generate" or "run" generator line
// composed without typing its syntax. The mode, the rows of preset, count,
// start number and output file, the start options, a live preview with a
// warning line; every step is announced. The values live in TGenWizState;
// this form shows them, pulls typed texts back in and applies what each
// operation leads to.

#include "commands/genwizstate.h"
#include "files/ui/pickstate.h"

#include "core/windowask.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class TGenWizForm : public QDialog {
    Q_OBJECT
public:
    // Presets: the preset box's choices; without them the playout system's
    // generator presets are read on a worker and fill the box when they come
    // (the wizard says that it waits for them meanwhile).
    explicit TGenWizForm(QWidget *AOwner = nullptr, std::optional<QStringList> Presets = std::nullopt);
    // The playout system's presets are on their way.
    bool PresetsLoading() const { return FPresetAsk.Busy(); }

    void LoadGeneratorLine(const QString &Line);
    QString Result() const { return FResult; }
    // What the OK that closed the wizard announced (said by the opener once
    // the window below has the focus again).
    QStringList ClosingSaid() const { return FClosingSaid; }
    const TGenWizState &State() const { return FState; }

    // The folder picker of the output button (the remote picker by default).
    std::function<bool(QString &Path, TPickMode Mode, bool MapToDrive, const QString &Exts)> Picker;
    // The questions of store and OK (announced, then a warning box).
    TGenAskYesNo AskYesNo = GenAskYesNo;
    TGenAskYesNoCancel AskYesNoCancel = GenAskYesNoCancel;

    // Controls, for tests and the voice guide.
    QRadioButton *RbPlay() const { return FRbPlay; }
    QRadioButton *RbSave() const { return FRbSave; }
    QTreeWidget *List() const { return FList; }
    QComboBox *EdPreset() const { return FEdPreset; }
    QLineEdit *EdCount() const { return FEdCount; }
    QLineEdit *EdStart() const { return FEdStart; }
    QLineEdit *EdOut() const { return FEdOut; }
    QPushButton *BtnPick() const { return FBtnPick; }
    QPushButton *BtnMac() const { return FBtnMac; }
    QMenu *MacroMenu() const { return FMacMenu; }
    QPushButton *BtnAdd() const { return FBtnAdd; }
    QPushButton *BtnUpd() const { return FBtnUpd; }
    QPushButton *BtnDel() const { return FBtnDel; }
    QLineEdit *EdTime() const { return FEdTime; }
    QComboBox *CbDay() const { return FCbDay; }
    QLineEdit *EdShift() const { return FEdShift; }
    QLineEdit *Preview() const { return FEdPrev; }
    QLabel *Warning() const { return FLblWarn; }
    QPushButton *BtnSpeak() const { return FBtnSpeak; }
    QPushButton *BtnOk() const { return FBtnOk; }
    QPushButton *BtnCancel() const { return FBtnCancel; }

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildTop();
    void BuildList();
    void BuildRowPanel(const QStringList &Presets);
    void BuildRunPanel();
    void BuildBottom();
    void FixTabOrder();
    void Hook(QWidget *Control);

    void FillRowList(int Index);
    void RowToEditors();
    void EnableRowControls();
    void UpdatePreview();
    // Applies what an operation led to: the report, the announcements and the focus.
    void Apply(const TGenWizOutcome &Outcome, bool Closing = false);
    void TakeKeysBack();
    QWidget *FieldWidget(TGenWizField Field) const;

    void ModeClick();
    void ListSelect();
    void ControlEnter(QWidget *Control);
    void TakePresets(const TGenPresets &Presets);
    void BtnAddClick();
    void BtnUpdClick();
    void BtnDelClick();
    void BtnPickClick();
    void BtnMacClick();
    void BtnSpeakClick();
    void BtnOkClick();

    QFrame *FTop = nullptr;
    QRadioButton *FRbPlay = nullptr, *FRbSave = nullptr;
    QTreeWidget *FList = nullptr;
    QFrame *FRowPnl = nullptr;
    QComboBox *FEdPreset = nullptr;
    QLineEdit *FEdCount = nullptr, *FEdStart = nullptr, *FEdOut = nullptr;
    QPushButton *FBtnPick = nullptr, *FBtnMac = nullptr;
    QMenu *FMacMenu = nullptr;
    QPushButton *FBtnAdd = nullptr, *FBtnUpd = nullptr, *FBtnDel = nullptr;
    QFrame *FRunPnl = nullptr;
    QLineEdit *FEdTime = nullptr;
    QComboBox *FCbDay = nullptr;
    QLineEdit *FEdShift = nullptr;
    QFrame *FBottom = nullptr;
    QLineEdit *FEdPrev = nullptr;
    QLabel *FLblWarn = nullptr;
    QPushButton *FBtnSpeak = nullptr, *FBtnOk = nullptr, *FBtnCancel = nullptr;
    QString FResult;
    QStringList FClosingSaid;
    bool FLoading = false;
    QWidget *FEntered = nullptr; // the control entered last
    QString FModeSaid;           // a mode change to say once the focus reaches FModeSaidAt
    QWidget *FModeSaidAt = nullptr;
    TGenWizState FState;
    TWindowAsk FPresetAsk;
    bool FWaitSaid = false;
};
