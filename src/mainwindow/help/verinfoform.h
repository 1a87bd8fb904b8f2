#pragma once
// The version history: a modal, read-only text whose paragraphs the voice
// guide reads as the caret moves into them, with a button that reads it all.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QWidget;

class TVerInfoForm : public QDialog {
    Q_OBJECT
public:
    // SpeechExists: the voice guide runs (enables the speak button).
    TVerInfoForm(bool SpeechExists, QWidget *Owner = nullptr);
    ~TVerInfoForm() override;

    // Loads the file of the language (else "de", else "VerInfo-NoFile") and
    // takes the first paragraph as the one spoken last.
    void LoadText(const QString &ProgramDir, const QString &LangId);
    bool IsBulletLine(int Index) const;
    QString ParagraphAt(int Line, int &First) const;
    void SpeakCaretParagraph();

    QPlainTextEdit *FMemo = nullptr;
    QWidget *FPanel = nullptr;
    QPushButton *FBtnSpeak = nullptr, *FBtnClose = nullptr;
    int FLastPara = -1;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QStringList Lines() const;
};

// Creates, fills and shows the window modally, then frees it.
void ShowVersionHistory(const QString &ProgramDir, const QString &LangId, bool SpeechExists, QWidget *Owner = nullptr);
