#pragma once
// The help window: the contents of "index.txt" as a tree, the selected
// chapter as read-only text, read aloud on request, and opened as a web page
// when the maker's web server lists it. Modeless; closing only hides it.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TOnlineHelpPages;

struct THelpFormEnv {
    QString ProgramDir;           // holds "Help"
    QString LangId;               // the language of the texts
    QString Host;                 // the maker's web server
    bool SpeechExists = false;    // the voice guide runs (enables the speak button)
    const TOnlineHelpPages *Online = nullptr;
};

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(const THelpFormEnv &Env, QWidget *Parent = nullptr);
    ~THelpForm() override;

    // Selects the first chapter whose name is ChapterKey (case ignored) and
    // focuses the tree; a key without a chapter keeps the selection.
    void OpenChapter(const QString &ChapterKey);
    void LoadIndex();
    void LoadChapter(const QString &File);
    // Language or web server changed (a text reload, the settings dialog).
    void SetEnv(const QString &LangId, const QString &Host);
    // The online page list changed.
    void UpdateBrowserButton();

    QString CurrentFile() const { return FCurrentFile; }
    QTreeWidget *FTreeView = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    QSplitter *FSplitter = nullptr;
    QWidget *FPnlTop = nullptr, *FPnlBottom = nullptr;
    QLabel *FLblTitle = nullptr;
    QPushButton *FBtnSpeak = nullptr, *FBtnBrowser = nullptr, *FBtnClose = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QString SpokenName(QTreeWidgetItem *Node) const;
    void NodeSelected(QTreeWidgetItem *Node);
    void SpeakMemo();
    void BrowserClick();

    THelpFormEnv FEnv;
    QString FCurrentFile;
    bool FLoading = false;
};

// The one help window (nullptr when none).
THelpForm *HelpForm();
void SetHelpForm(THelpForm *Form);
