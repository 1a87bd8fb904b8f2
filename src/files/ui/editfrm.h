#pragma once
// The small modal editor for text files on the station's file server (cue
// sheets, tag files, lists): the file is downloaded into a private temporary
// file, edited here in its own encoding, and uploaded again when saved. The
// line under the caret is read aloud, and unsaved changes are asked about.

#include "editstate.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFileServer;

class TEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditForm(QWidget *Parent = nullptr);

    bool LoadFromTemp();
    bool SaveToTemp();
    // The caption of the chosen encoding ("" with none).
    QString EncodingName() const;
    bool NeedsUpload() const { return FState.Upload.has_value(); }

    void SetTempPath(const QString &Path) { FState.TempPath = Path; }
    QString TempPath() const { return FState.TempPath; }
    // The text holds changes the server has not confirmed (unchanged as
    // read, or once the server confirmed the copy of it).
    bool Modified() const { return FState.Modified(); }
    // The server's answer to the saved copy's upload.
    void UploadAnswered(bool Ok) { FState.UploadAnswered(Ok); }
    // The caret's line becomes the one announced last (nothing is said).
    void RememberCaretLine();
    const TEditState &State() const { return FState; }

    QPlainTextEdit *Memo() const { return FMemo; }
    QComboBox *CboEnc() const { return FCboEnc; }
    QPushButton *BtnSave() const { return FBtnSave; }
    QPushButton *BtnSpeak() const { return FBtnSpeak; }
    QPushButton *BtnClose() const { return FBtnClose; }

    // Closing asks about unsaved changes; Cancel keeps the window open.
    void reject() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SaveClick();
    void SpeakClick();
    void EncodingChanged();
    void AnnounceCaretLine();
    // True when the window may close (after the question where one is due).
    bool CanClose();
    int CaretLine() const;

    QPlainTextEdit *FMemo = nullptr;
    QFrame *FPanel = nullptr;
    QLabel *FLblEnc = nullptr;
    QComboBox *FCboEnc = nullptr;
    QPushButton *FBtnSave = nullptr, *FBtnSpeak = nullptr, *FBtnClose = nullptr;
    TEditState FState;
    bool FLoading = false;
};

// What came of an edit.
enum class TEditOutcome { LoadFailed, NotSaved, Uploaded, Busy };

// Downloads RemotePath into a private temporary file on a worker (said),
// edits it modally and uploads it on a worker when the user saved, replacing
// the file it came from. FileName is the name shown (its extension names the
// temporary file). A failed upload opens the editor again with the text, so
// nothing typed is lost. Server: the main session's settings when null.
// Done (may be empty) gets what came of it on the window's thread.
using TEditDone = std::function<void(TEditOutcome)>;
void EditRemoteFile(const QString &RemotePath, const QString &FileName, TFileServer *Server = nullptr,
                    QWidget *Parent = nullptr, TEditDone Done = {});

// A kept copy of an edit of RemotePath (Text, as the editor held it) opens
// into the editor for that file as an edit not saved yet: the file is
// fetched as above and Text goes over its text. Held runs once it is in
// when the file holds Text already. Done as above (Uploaded: the copy's
// text is on the server); Busy while another edit is open.
void EditKeptCopy(const QString &RemotePath, const QString &FileName, const QString &Text, QWidget *Parent,
                  TEditDone Done, std::function<void()> Held);
