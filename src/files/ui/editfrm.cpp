#include "editfrm.h"

#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/dialoglook.h"
#include "files/fileserver.h"
#include "platform/appdirs.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
const QString Module = QStringLiteral("EditFrm");

QString WithoutAmpersand(QString Caption) {
    Caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    Caption.remove(QLatin1Char('&'));
    Caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return Caption;
}
} // namespace

TEditForm::TEditForm(QWidget *Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("EditForm"));
    resize(720, 520);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setTabChangesFocus(true); // Tab moves on; no tab characters typed
    FMemo->setToolTip(Tr(QStringLiteral("Edit-Memo-Hnt")));
    FMemo->setAccessibleDescription(FMemo->toolTip());
    outer->addWidget(FMemo, 1);

    FPanel = new QFrame(this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->setFixedHeight(48);
    FPanel->setFrameShape(QFrame::NoFrame);
    outer->addWidget(FPanel);

    FLblEnc = new QLabel(Tr(QStringLiteral("Edit-Enc-Capt")), FPanel);
    FLblEnc->move(8, 16);
    FLblEnc->adjustSize();

    FCboEnc = new QComboBox(FPanel);
    FCboEnc->setObjectName(QStringLiteral("CboEnc"));
    for (const TEditEncoding e : {eeAnsi, eeUtf8, eeUtf8Bom, eeUtf16})
        FCboEnc->addItem(Tr(EncodingKey(e)));
    FCboEnc->setCurrentIndex(eeUtf8);
    FCboEnc->setToolTip(Tr(QStringLiteral("Edit-Enc-Hnt")));
    FCboEnc->setAccessibleDescription(FCboEnc->toolTip());
    FCboEnc->setGeometry(FLblEnc->geometry().right() + 1 + 12, 12, 150, FCboEnc->sizeHint().height());

    struct TBtn {
        QPushButton **Ptr;
        const char *Name, *Key;
    };
    const TBtn btns[] = {{&FBtnSave, "BtnSave", "Edit-BtnSave"},
                         {&FBtnSpeak, "BtnSpeak", "Edit-BtnSpeak"},
                         {&FBtnClose, "BtnClose", "Edit-BtnClose"}};
    int left = FCboEnc->geometry().right() + 1 + 24;
    for (const TBtn &b : btns) {
        auto *btn = new QPushButton(Tr(QLatin1String(b.Key)), FPanel);
        btn->setObjectName(QLatin1String(b.Name));
        btn->setToolTip(WithoutAmpersand(btn->text()));
        btn->setAccessibleDescription(btn->toolTip());
        btn->setAutoDefault(false);
        btn->setGeometry(left, 8, 130, 32);
        LookFitButton(btn, 130, 400);
        left = btn->geometry().right() + 1 + 8;
        *b.Ptr = btn;
    }
    if (width() < FBtnClose->geometry().right() + 1 + 8)
        resize(FBtnClose->geometry().right() + 1 + 8, height());

    setTabOrder(FCboEnc, FBtnSave);
    setTabOrder(FBtnSave, FBtnSpeak);
    setTabOrder(FBtnSpeak, FBtnClose);
    setTabOrder(FBtnClose, FMemo);

    // Keys are seen first here (Ctrl+S, Esc), wherever the focus is.
    for (QWidget *w : std::initializer_list<QWidget *>{FMemo, FCboEnc, FBtnSave, FBtnSpeak, FBtnClose})
        w->installEventFilter(this);
    FMemo->viewport()->installEventFilter(this);

    connect(FBtnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(FBtnSpeak, &QPushButton::clicked, this, [this] { SpeakClick(); });
    connect(FBtnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!FLoading)
            FState.Modified = true;
    });
    connect(FCboEnc, &QComboBox::currentIndexChanged, this, [this] { EncodingChanged(); });
}

QString TEditForm::EncodingName() const { return FCboEnc->currentIndex() < 0 ? QString() : FCboEnc->currentText(); }

bool TEditForm::LoadFromTemp() {
    QString text;
    if (!FState.Load(text)) {
        WriteLog(false, Module, QStringLiteral("LoadFromTemp"), FState.LastError,
                 QStringLiteral("File: ") + FState.TempPath);
        return false;
    }
    FLoading = true;
    FCboEnc->setCurrentIndex(FState.Encoding);
    FMemo->setPlainText(text);
    FLoading = false;
    return true;
}

bool TEditForm::SaveToTemp() {
    FState.Encoding = static_cast<TEditEncoding>(FCboEnc->currentIndex());
    if (FState.Save(FMemo->toPlainText()))
        return true;
    WriteLog(false, Module, QStringLiteral("SaveToTemp"), FState.LastError, QStringLiteral("File: ") + FState.TempPath);
    return false;
}

void TEditForm::RememberCaretLine() { FState.LastLine = CaretLine(); }

int TEditForm::CaretLine() const { return FMemo->textCursor().blockNumber(); }

void TEditForm::SaveClick() {
    if (SaveToTemp()) {
        FState.NeedsUpload = true;
        FState.Modified = false;
        StatusAdd(Tr(QStringLiteral("Edit-Save-OK-Spk")), true);
        done(QDialog::Accepted);
        return;
    }
    StatusAdd(Tr(QStringLiteral("Edit-Save-Err-Spk")), true);
    if (FState.AnsiRefused)
        StatusAdd(Tr(QStringLiteral("Edit-Save-Ansi-Spk")), true);
}

void TEditForm::SpeakClick() { StatusSpeakAlways(FMemo->toPlainText(), false, false); }

void TEditForm::EncodingChanged() {
    if (FLoading)
        return;
    FState.Encoding = static_cast<TEditEncoding>(FCboEnc->currentIndex());
    FState.Modified = true;
    StatusAdd(EncodingName(), true);
}

void TEditForm::AnnounceCaretLine() {
    const int line = CaretLine();
    if (!FState.CaretLineChanged(line))
        return;
    const QString text = FMemo->document()->findBlockByNumber(line).text();
    if (text.trimmed().isEmpty())
        StatusNew(Tr(QStringLiteral("Edit-Line-Empty-Spk")));
    else
        StatusNew(SpellPunctuation(text, SpellLevel(), true));
}

bool TEditForm::CanClose() {
    if (!FState.Modified)
        return true;
    StatusAdd(Tr(QStringLiteral("Edit-Close-Qry-Spk")), true);
    switch (Dialogs().MessageDlg(windowTitle(), Tr(QStringLiteral("Edit-Close-Qry-Msg")), mtConfirmation,
                                 mbYes | mbNo | mbCancel, mbYes)) {
    case mrYes:
        if (SaveToTemp()) {
            FState.NeedsUpload = true;
            FState.Modified = false;
            return true;
        }
        StatusAdd(Tr(QStringLiteral("Edit-Save-Err-Spk")), true);
        if (FState.AnsiRefused)
            StatusAdd(Tr(QStringLiteral("Edit-Save-Ansi-Spk")), true);
        return false;
    case mrNo:
        FState.NeedsUpload = false;
        return true;
    default:
        return false;
    }
}

void TEditForm::reject() {
    if (CanClose())
        QDialog::reject();
}

bool TEditForm::eventFilter(QObject *Watched, QEvent *Event) {
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_S && (k->modifiers() & Qt::ControlModifier)) {
            SaveClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            reject();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease:
        if (Watched == FMemo)
            AnnounceCaretLine();
        break;
    case QEvent::MouseButtonRelease:
        if (Watched == FMemo->viewport())
            AnnounceCaretLine();
        break;
    case QEvent::FocusIn:
        if (Watched == FMemo)
            AnnounceCaretLine();
        else if (Watched != FMemo->viewport())
            FormFieldEnter(static_cast<QWidget *>(Watched));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(Watched, Event);
}

TEditOutcome EditRemoteFile(const QString &RemotePath, const QString &FileName, TFileServer *Server, QWidget *Parent) {
    // One editor at a time: the window keeps running during a transfer.
    static bool open = false;
    if (open)
        return TEditOutcome::Busy;
    open = true;
    struct TOpen {
        ~TOpen() { open = false; }
    } guard;
    TFileServer &fs = Server ? *Server : MainFileServer();

    // A private folder: a fixed name in a shared one could be a link planted by someone else.
    const QString tempDir = AppDirs::PrivateTempDir();
    if (tempDir.isEmpty()) {
        StatusAdd(Tr(QStringLiteral("Edit-Load-Err-Spk")), true);
        return TEditOutcome::LoadFailed;
    }
    const QString temp = tempDir + QStringLiteral("/kvx_edit") + WinExtractFileExt(FileName);
    struct TRemoveTemp {
        QString Path;
        ~TRemoveTemp() {
            if (QFile::exists(Path))
                QFile::remove(Path); // a failure does not matter
        }
    } removeTemp{temp};

    if (!fs.FTPLoadFile(RemotePath, temp)) {
        StatusAdd(Tr(QStringLiteral("Edit-Load-Err-Spk")), true);
        return TEditOutcome::LoadFailed;
    }
    TEditForm form(Parent);
    form.SetTempPath(temp);
    form.setWindowTitle(TransLang(QStringLiteral("Edit-Caption"), {FileName}));
    if (!form.LoadFromTemp()) {
        StatusAdd(Tr(QStringLiteral("Edit-Load-Err-Spk")), true);
        return TEditOutcome::LoadFailed;
    }
    form.SetModified(false);
    form.Memo()->setFocus();
    form.RememberCaretLine(); // the first line is not read out at once
    StatusAdd(TransLang(QStringLiteral("Edit-Open-Spk"), {FileName, form.EncodingName()}), true);

    for (;;) {
        form.exec();
        if (!form.NeedsUpload())
            return TEditOutcome::NotSaved;
        // Saving the file that was opened is the presenter's yes to replacing it.
        TServerWriteResult written;
        if (fs.FTPSaveFile(TUploadSender::PnlPlay, RemotePath, temp, QString(), nullptr, true, &written)) {
            StatusAdd(Tr(QStringLiteral("Edit-Upload-OK-Spk")), true);
            return TEditOutcome::Uploaded;
        }
        StatusAdd(Tr(QStringLiteral("Edit-Upload-Err-Spk")), true);
        if (const QString why = ServerWriteRefusalText(written, FileName); !why.isEmpty())
            StatusAdd(why, true);
        // The text is still in the editor: it opens again, still unsaved on
        // the server, so the user can try again or leave it knowingly.
        form.SetNeedsUpload(false);
        form.SetModified(true);
    }
}
