#include "editfrm.h"

#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/netpool.h"
#include "widgets/programend.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/dialoglook.h"
#include "core/windowask.h"
#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/serverwrite.h"
#include "platform/appdirs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <optional>
#include <QVBoxLayout>
#include <atomic>
#include <utility>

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
            FState.Edits.Edit();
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
        // Saved is said once the server holds it; the upload's wait follows now.
        FState.TakeCopy();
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
    FState.Edits.Edit();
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
    if (!FState.Modified())
        return true;
    // Nobody to ask at a log-out: the end keeps the text as a copy and
    // closes the editor itself.
    if (ProgramEndUnattended())
        return false;
    StatusAdd(Tr(QStringLiteral("Edit-Close-Qry-Spk")), true);
    switch (Dialogs().MessageDlg(windowTitle(), Tr(QStringLiteral("Edit-Close-Qry-Msg")), mtConfirmation,
                                 mbYes | mbNo | mbCancel, mbYes)) {
    case mrYes:
        if (SaveToTemp()) {
            FState.TakeCopy();
            return true;
        }
        StatusAdd(Tr(QStringLiteral("Edit-Save-Err-Spk")), true);
        if (FState.AnsiRefused)
            StatusAdd(Tr(QStringLiteral("Edit-Save-Ansi-Spk")), true);
        return false;
    case mrNo:
        FState.DropCopy();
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

namespace {
// One editor at a time: the window keeps running while its file comes and
// goes. The edit holds it until it finishes or goes, whichever comes first
// (a save the end gave up goes without an answer).
std::atomic<bool> gEditOpen{false};

// One edit on its way: the file's temporary copy, and the editor once the
// file is in. The copy goes with the last step.
struct TRemoteEdit {
    QString Remote, Name, Temp;
    // The file as the server held it when it was fetched: the save replaces
    // only that.
    TServerOrigin Origin;
    TFileServerSettings Settings;
    QPointer<QWidget> Parent;
    QPointer<TEditForm> Form;
    TEditDone Done;
    std::shared_ptr<int> Alive = std::make_shared<int>(0);
    bool HoldsEditor = true; // the one editor is this edit's until it finishes
    bool Uploading = false;
    TEndJob Upload; // the end knows of the save on its way
    // What the end keeps when nobody is asked: the editor's text while it
    // holds an unsaved change, the saved text while its upload runs.
    TUnsavedWork Unsaved;
    ~TRemoteEdit() {
        // A closed editor goes now: its loop has returned, and a deferred
        // delete would wait for an outer loop that may never come round.
        // One still shown goes with the loop; past the event loop nothing
        // is posted (a dialog with a parent goes with it; one without is
        // the process's end's).
        if (Form && !Form->isVisible())
            delete Form.data();
        else if (Form && !QCoreApplication::closingDown() && !AnswersClosed())
            Form->deleteLater();
        if (!Temp.isEmpty() && QFile::exists(Temp))
            QFile::remove(Temp); // a failure does not matter
        if (HoldsEditor)
            gEditOpen = false;
    }
    // The text the save on its way took.
    QString Saving;
    void KeepAtEnd() {
        Unsaved = TUnsavedWork(Name, Remote, [this]() -> QByteArray {
            if (Form && Form->isVisible() && Form->Modified())
                return WriteEditCopy(Form->Memo()->toPlainText());
            if (Uploading)
                return WriteEditCopy(Saving);
            return {};
        });
    }
};
using TEditPtr = std::shared_ptr<TRemoteEdit>;

void Finish(const TEditPtr &E, TEditOutcome Outcome) {
    if (std::exchange(E->HoldsEditor, false))
        gEditOpen = false;
    const TEditDone done = E->Done;
    E->Done = nullptr;
    if (done)
        done(Outcome);
}

// Job on a worker with a session of its own; its answer and why it failed.
using TEditWork = std::function<bool(IFileSession &S, QString &Why)>;
using TEditThen = std::function<void(bool Ok, const QString &Why)>;
struct TEditRun {
    std::function<void()> Work; // on the worker
    std::function<void()> Then; // on the window's thread
};
TEditRun EditRun(const TEditPtr &E, TEditWork Job, TEditThen Then) {
    auto ok = std::make_shared<bool>(false);
    auto why = std::make_shared<QString>();
    auto work = [Settings = E->Settings, Job = std::move(Job), ok, why] {
        TBgSession bg;
        if (!BgOpen(bg, Settings)) {
            *why = ServerSilenceOr(bg.OpenRefusal);
            return;
        }
        *ok = Job(*bg.Session, *why);
        BgClose(bg);
    };
    return {std::move(work), [E, Then = std::move(Then), ok, why] { Then(*ok, *why); }};
}

// The file's fetch: a read the end does not wait for (its answer is
// dropped once the end gave the network work up).
void FetchOnWorker(const TEditPtr &E, TEditWork Job, TEditThen Then) {
    TEditRun run = EditRun(E, std::move(Job), std::move(Then));
    NetAsk(E->Alive, std::move(run.Work), std::move(run.Then));
}

// The save: one of the end's jobs, with the words for its wait (Said);
// GiveUp runs when the end gives it up. The handle returned holds it.
[[nodiscard]] TEndJob SaveOnWorker(const TEditPtr &E, TEndJobCaption Said, const QString &What, TEditWork Job,
                                   TEditThen Then, std::function<void()> GiveUp) {
    TEditRun run = EditRun(E, std::move(Job), std::move(Then));
    return TEndJobs::Start(std::move(Said), {What, std::move(run.Work), std::move(run.Then), std::move(GiveUp)});
}

void Edit(const TEditPtr &E);

// The save replaces the file that was opened, while no one else changed it.
void Save(const TEditPtr &E) {
    StatusAdd(Tr(QStringLiteral("Edit-Upload-Wait-Spk")), true);
    E->Uploading = true;
    // The editor closed with the save: its text is what the save took.
    E->Saving = E->Form ? E->Form->Memo()->toPlainText() : QString();
    E->Upload = SaveOnWorker(
        E, TEndJobCaption(QStringLiteral("Edit-Upload-Wait-Spk")), QStringLiteral("upload of ") + E->Name,
        [Temp = E->Temp, Remote = E->Remote, Name = E->Name, Origin = E->Origin,
         Settings = E->Settings](IFileSession &S, QString &Why) {
            TServerWrite w = TServerWrite::UploadOver(Temp, Origin);
            w.To = Remote;
            const TServerWriteResult r = ServerWrite(S, w, nullptr, ReopenUncut(Settings));
            if (!r.Ok())
                Why = ServerWriteFailureText(r, Name);
            return r.Ok();
        },
        [E](bool Ok, const QString &Why) {
            E->Uploading = false;
            if (E->Form)
                E->Form->UploadAnswered(Ok);
            if (Ok) {
                StatusAdd(Tr(QStringLiteral("Edit-Upload-OK-Spk")), true);
                Finish(E, TEditOutcome::Uploaded);
                return;
            }
            // The text stays in the editor only where the editor opens again;
            // at the program's end it goes to a copy, named next.
            const bool reopens = E->Form && !ProgramEndRefusesWindows();
            StatusAdd(Tr(reopens ? QStringLiteral("Edit-Upload-Err-Spk") : QStringLiteral("Edit-Upload-Fail-Spk")), true);
            if (!Why.isEmpty())
                StatusAdd(Why, true);
            // The text is still in the editor: it opens again, still unsaved on
            // the server, so the user can try again or leave it knowingly.
            if (!E->Form) {
                Finish(E, TEditOutcome::NotSaved);
                return;
            }
            Edit(E);
        },
        [E] {
            // Given up at the end: the text the save took is kept as a copy
            // (the end names it). With nobody to ask the end kept it
            // already, at its start.
            if (E->Uploading && !ProgramEndUnattended())
                KeepCopyAtEnd(E->Name, WriteEditCopy(E->Saving), E->Remote);
            E->Uploading = false;
            // No answer comes: the edit ends here.
            Finish(E, TEditOutcome::NotSaved);
        });
}

void Edit(const TEditPtr &E) {
    // Once the program ends no window opens: a text the editor would have
    // shown again (a failed upload's) is kept as a copy instead.
    if (ProgramEndRefusesWindows()) {
        WriteLog(false, Module, QStringLiteral("Edit"), QStringLiteral("the editor is not opened, the program ends"),
                 QStringLiteral("File: ") + E->Remote);
        // The text it holds unsaved, or the text of the save that failed.
        const QString text = E->Form && E->Form->Modified() ? E->Form->Memo()->toPlainText() : E->Saving;
        if (!text.isNull()) {
            const QString copy = KeepCopyAtEnd(E->Name, WriteEditCopy(text), E->Remote);
            if (!copy.isEmpty())
                StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(copy)}), true);
        }
        Finish(E, TEditOutcome::NotSaved);
        return;
    }
    E->Form->exec();
    if (!E->Form || !E->Form->NeedsUpload()) {
        Finish(E, TEditOutcome::NotSaved);
        return;
    }
    Save(E);
}

// An edit of RemotePath. Copy: a kept copy's text, which goes over the
// file's as an edit not saved yet; Held runs when the file holds that text
// already.
void StartEdit(const QString &RemotePath, const QString &FileName, TFileServer *Server, QWidget *Parent,
               TEditDone Done, std::optional<QString> Copy, std::function<void()> Held) {
    if (gEditOpen || ProgramEnding()) {
        if (!gEditOpen)
            WriteLog(false, Module, QStringLiteral("EditRemoteFile"), QStringLiteral("not opened, the program ends"),
                     QStringLiteral("File: ") + RemotePath);
        if (Done)
            Done(TEditOutcome::Busy);
        return;
    }
    gEditOpen = true;
    auto e = std::make_shared<TRemoteEdit>();
    e->Remote = RemotePath;
    e->Name = FileName;
    e->Settings = (Server ? *Server : MainFileServer()).BgSettings();
    e->Parent = Parent;
    e->Done = std::move(Done);
    e->KeepAtEnd();

    // A private folder: a fixed name in a shared one could be a link planted by someone else.
    const QString tempDir = AppDirs::PrivateTempDir();
    if (tempDir.isEmpty()) {
        StatusAdd(Tr(QStringLiteral("Edit-Load-Err-Spk")), true);
        Finish(e, TEditOutcome::LoadFailed);
        return;
    }
    e->Temp = tempDir + QStringLiteral("/kvx_edit") + WinExtractFileExt(FileName);
    StatusAdd(TransLang(QStringLiteral("Edit-Load-Wait-Spk"), {FileName}), true);
    auto origin = std::make_shared<TServerOrigin>();
    FetchOnWorker(
        e,
        [Remote = RemotePath, Temp = e->Temp, origin](IFileSession &S, QString &Why) {
            if (const std::optional<TServerOrigin> fetched = ServerFetch(S, Remote, Temp)) {
                *origin = *fetched;
                return true;
            }
            // The server's word, or its silence; a file that is not there says nothing more.
            if (S.LastFailureDropped())
                Why = ServerSilenceOr(QString());
            else if (!S.LastPeerReason().isEmpty())
                Why = ServerSilenceOr(S.LastPeerReason());
            return false;
        },
        [e, origin, Copy = std::move(Copy), Held = std::move(Held)](bool Ok, const QString &Why) {
            e->Origin = *origin;
            if (Ok) {
                e->Form = new TEditForm(e->Parent);
                e->Form->SetTempPath(e->Temp);
                e->Form->setWindowTitle(TransLang(QStringLiteral("Edit-Caption"), {e->Name}));
                Ok = e->Form->LoadFromTemp();
            }
            if (!Ok) {
                StatusAdd(Tr(QStringLiteral("Edit-Load-Err-Spk")), true);
                if (!Why.isEmpty())
                    StatusAdd(Why, true);
                Finish(e, TEditOutcome::LoadFailed);
                return;
            }
            // The kept text as the editor held it, over the file's.
            const bool held = Copy && e->Form->Memo()->toPlainText() == *Copy;
            if (Copy && !held)
                e->Form->Memo()->setPlainText(*Copy);
            e->Form->Memo()->setFocus();
            e->Form->RememberCaretLine(); // the first line is not read out at once
            StatusAdd(TransLang(QStringLiteral("Edit-Open-Spk"), {e->Name, e->Form->EncodingName()}), true);
            if (Copy)
                StatusAdd(Tr(held ? QStringLiteral("Copy-Same-Msg") : QStringLiteral("Copy-Opened-Msg")), true);
            if (held && Held)
                Held();
            Edit(e);
        });
}
} // namespace

void EditRemoteFile(const QString &RemotePath, const QString &FileName, TFileServer *Server, QWidget *Parent,
                    TEditDone Done) {
    StartEdit(RemotePath, FileName, Server, Parent, std::move(Done), std::nullopt, {});
}

void EditKeptCopy(const QString &RemotePath, const QString &FileName, const QString &Text, QWidget *Parent,
                  TEditDone Done, std::function<void()> Held) {
    StartEdit(RemotePath, FileName, nullptr, Parent, std::move(Done), Text, std::move(Held));
}
