/*
 * Shows the version history in a modal window and speaks the paragraph the caret enters. Loading
 * fills the text and marks the first paragraph as already spoken; after that the event filter
 * watches focus, keys and mouse and asks for speech when the caret may have moved. The first line
 * of the last paragraph is the shared state that keeps one paragraph from being spoken again for
 * each key inside it.
 */
#include "verinfoform.h"

#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/layouthelpers.h"
#include "mainwindow/help/rules/verinfotext.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

TVerInfoForm::TVerInfoForm(bool SpeechExists, QWidget *Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("VerInfoForm"));
    setWindowTitle(Tr(QStringLiteral("VerInfo-Caption")));
    resize(640, 480);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    FMemo->setReadOnly(true);
    // Keyboard selection keeps a movable caret in the read-only text, and the paragraph speech
    // follows that caret.
    FMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setFocusPolicy(Qt::StrongFocus);
    FMemo->setToolTip(Tr(QStringLiteral("VerInfo-Caption")));
    root->addWidget(FMemo, 1);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("FPanel"));
    FPanel->setFixedHeight(48);
    FBtnSpeak = new QPushButton(Tr(QStringLiteral("VerInfo-BtnSpeak")), FPanel);
    FBtnSpeak->setObjectName(QStringLiteral("FBtnSpeak"));
    FBtnClose = new QPushButton(Tr(QStringLiteral("VerInfo-BtnClose")), FPanel);
    FBtnClose->setObjectName(QStringLiteral("FBtnClose"));
    for (QPushButton *b : {FBtnSpeak, FBtnClose}) {
        b->setToolTip(PlainCaption(b->text()));
        // In a dialog, Enter would otherwise press an auto-default button even while the focus is
        // in the text.
        b->setAutoDefault(false);
        b->setGeometry(8, 8, 120, 32);
        b->installEventFilter(this);
    }
    FBtnSpeak->setEnabled(SpeechExists);
    // The width must be settled before the close button is placed, as its position comes from this
    // button's right edge. At 120 wide from x 8, right() is 127, so the close button starts at 127
    // + 1 + 8 = 136.
    FitButtonWidth(FBtnSpeak, 120, 400);
    FBtnClose->move(FBtnSpeak->geometry().right() + 1 + 8, 8);
    FitButtonWidth(FBtnClose, 120, 400);
    // Long translations can push the close button past the window's edge; the window then grows
    // and keeps the same margin of 8.
    if (width() < FBtnClose->geometry().right() + 1 + 8)
        resize(FBtnClose->geometry().right() + 1 + 8, height());
    root->addWidget(FPanel);
    setTabOrder(FMemo, FBtnSpeak);
    setTabOrder(FBtnSpeak, FBtnClose);

    connect(FBtnSpeak, &QPushButton::clicked, this,
            [this] { StatusSpeakAlways(FMemo->toPlainText(), false, false); });
    connect(FBtnClose, &QPushButton::clicked, this, [this] { close(); });
    // Keys and focus reach the text widget itself, mouse events its viewport, so both need the
    // filter.
    FMemo->installEventFilter(this);
    FMemo->viewport()->installEventFilter(this);
    FLastPara = -1;
}

// Says the closing message however the window was closed, since each way ends in the destructor.
TVerInfoForm::~TVerInfoForm() { StatusSpeakAlways(Tr(QStringLiteral("VerInfo-Close-Msg")), false, false); }

// One entry per text block, so an index into the list equals the caret's block number.
QStringList TVerInfoForm::Lines() const {
    QStringList lines;
    for (QTextBlock b = FMemo->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

bool TVerInfoForm::IsBulletLine(int Index) const { return VerInfoText::IsBulletLine(Lines(), Index); }

QString TVerInfoForm::ParagraphAt(int Line, int &First) const { return VerInfoText::ParagraphAt(Lines(), Line, First); }

void TVerInfoForm::LoadText(const QString &ProgramDir, const QString &LangId) {
    const QString path = VerInfoText::VersionInfoFile(ProgramDir, LangId);
    QString text;
    QFile f(path);
    if (!path.isEmpty() && f.open(QIODevice::ReadOnly)) {
        QByteArray data = f.readAll();
        // The three bytes of a UTF-8 byte order mark would otherwise stay as an invisible
        // character at the start of the first line.
        if (data.startsWith("\xEF\xBB\xBF"))
            data.remove(0, 3);
        text = QString::fromUtf8(data);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    } else {
        text = Tr(QStringLiteral("VerInfo-NoFile"));
    }
    FMemo->setPlainText(text);
    FMemo->moveCursor(QTextCursor::Start);
    int first = 0;
    ParagraphAt(0, first);
    FLastPara = first;
}

void TVerInfoForm::SpeakCaretParagraph() {
    const QStringList lines = Lines();
    const int line = FMemo->textCursor().blockNumber();
    // A blank line leaves FLastPara alone, so stepping onto it and back does not repeat the
    // paragraph.
    if (line < 0 || line >= lines.size() || VerInfoText::IsBlank(lines, line))
        return;
    int first = 0;
    const QString text = VerInfoText::ParagraphAt(lines, line, first);
    if (first == FLastPara)
        return;
    // Stored even when the text is empty, as for a paragraph made only of "=" lines, which is
    // passed in silence.
    FLastPara = first;
    if (!text.isEmpty())
        StatusNew(text);
}

bool TVerInfoForm::eventFilter(QObject *Watched, QEvent *Event) {
    const QEvent::Type t = Event->type();
    if (Watched == FMemo) {
        // On release the caret has already moved; on the press it would still stand at the old
        // place.
        if (t == QEvent::FocusIn || t == QEvent::KeyRelease)
            SpeakCaretParagraph();
    } else if (Watched == FMemo->viewport()) {
        if (t == QEvent::MouseButtonRelease)
            SpeakCaretParagraph();
    } else if (t == QEvent::FocusIn) {
        if (auto *w = qobject_cast<QWidget *>(Watched))
            FormFieldEnter(w);
    }
    return QDialog::eventFilter(Watched, Event);
}

void ShowVersionHistory(const QString &ProgramDir, const QString &LangId, bool SpeechExists, QWidget *Owner) {
    TVerInfoForm form(SpeechExists, Owner);
    form.LoadText(ProgramDir, LangId);
    // Set after loading, so that the focus event meets the filled text and the marked paragraph.
    form.FMemo->setFocus(Qt::OtherFocusReason);
    StatusSpeakAlways(Tr(QStringLiteral("VerInfo-Caption")), false, false);
    form.exec();
}
