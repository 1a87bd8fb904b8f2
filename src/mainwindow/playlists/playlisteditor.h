#pragma once
// The playlist editor's document and its one owner: its rows (the list
// widget shows them; no other code reaches the widget's items), its save
// target (the name the presenter hears and the window's title reads), its
// origin on the server (with the server it lies on) and its edit count.
// Every path that changes what the editor holds goes through here: New,
// open, F5, a preset's load and close, "Liste ersetzen", a playlist put in
// at a row, a drop's rows, save, save as, the close and the end's copy.
//
// Every background step carries the version of the document it started
// from (the document and its edit count): a read replaces the rows only when
// the editor still holds that document, unchanged since; edits made while it
// was on its way are kept as a copy first, and that is said. A save marks
// saved exactly what it carried and names a copy of exactly that. After each
// question a step judges again from the document as it stands.

#include "editorrowref.h"
#include "files/playlist/playlistformat.h"
#include "files/serverdocument.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>

class QAbstractItemView;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class IPlaylistFiles;
class TPlaylistEntries;

// What the editor needs of the window.
class IPlaylistEditorHost {
public:
    virtual ~IPlaylistEditorHost() = default;
    // The playlist's panel shows the save target (Hint: its hint); the
    // window's title reads it too.
    virtual void ShowTarget(const QString &Target, const QString &Hint) = 0;
    // The on-air playlist's caption and the file tab's folder (where a
    // playlist without a name is saved).
    virtual QString OnAirCaption() const = 0;
    virtual QString FileTabDir() const = 0;
    // A preset is loaded; its playlist changed.
    virtual bool PresetLoaded() const = 0;
    virtual void SetPresetModified() = 0;
    // The rows changed: start times and the list's hint follow.
    virtual void RowsChanged() = 0;
};

class TPlaylistEditor : public QObject {
public:
    TPlaylistEditor(IPlaylistEditorHost &Host, QTreeWidget *List, QObject *Parent);
    ~TPlaylistEditor() override;

    // ---- what others read ----
    // The document: read only; only this owner writes it.
    const TServerDocument &Document() const { return FDoc; }
    // The save target: the server path a save writes (empty: none yet).
    const QString &Target() const { return FDoc.Path(); }
    // The playlist as it is said: the file's name, or that it has none.
    QString NameSaid() const;
    // The playlist file as the editor holds it now.
    QByteArray Content() const;
    // The list that shows the rows, as a view (focus, menus, keys, speech);
    // its rows are the editor's.
    QAbstractItemView *View() const;
    // The list itself, for the rows' editing companion alone (adding and
    // dragging rows, pre-listening, start times, the list's menu and hint):
    // no other code can make the key. What it changes is counted as edits
    // all the same.
    class TListKey {
        TListKey() = default;
        friend class TPlaylistEntries;
    };
    QTreeWidget *List(TListKey) const { return FList; }
    // Counts the documents the editor held (a late answer knows its own).
    quint64 Generation() const { return FGeneration; }
    bool Loading() const { return FLoading; }

    // ---- rows ----
    int RowCount() const;
    // The row's caption, folder (drive form), "#EXTINF" text, image.
    TPlaylistRow Row(int Index) const;
    QList<int> SelectedRows() const;
    // The row under Pt (the list's viewport's coordinates of Window), -1: none.
    int RowAt(QWidget &Window, const QPoint &Pt) const;
    // A row held by what it is (found again after a question).
    TEditorRowRef RowRef(int Index) const;
    // Rows put in before Before (none taken: at the end); every one is an
    // edit. The first of them is chosen when Choose. The rows made.
    QList<QTreeWidgetItem *> InsertRows(const TEditorRowRef &Before, const QList<TPlaylistRow> &Rows,
                                        bool Choose = false);
    QList<QTreeWidgetItem *> InsertRows(int At, const QList<TPlaylistRow> &Rows, bool Choose = false);
    // A row put in at At that a caller built (a command's row).
    void InsertItem(int At, QTreeWidgetItem *Item);
    // The row chosen alone and shown.
    void Choose(QTreeWidgetItem *Item);
    // A row moved from one place to another (chosen and shown there).
    void PlaceRow(int From, int To);
    // The row taken out.
    bool RemoveRow(const TEditorRowRef &Row);
    // Start times shown (no edit).
    void ShowStartTimes(const QStringList &Times);

    // ---- paths ----
    // Opens Path (the question about the playlist held asked first, unless
    // Asked); Done with whether a row came.
    void Open(const QString &Path, std::function<void(bool Added)> Done = {}, bool Asked = false);
    // F5: the playlist read again from its file.
    void Reload();
    // The playlist Path put in before the row Before (none: at the end);
    // Done with whether a row came.
    void Insert(const QString &Path, const TEditorRowRef &Before, std::function<void(bool Added)> Done = {});
    // "Liste ersetzen": the rows become those of Path once it was read; the
    // playlist keeps its name.
    void ReplaceRows(const QString &Path);
    // A new playlist (asked about the one held, then its name).
    void MakeNew();
    // Ctrl+S: false when no save started (said). While a save runs:
    // QueueWhenBusy saves again once it ended.
    bool Save(bool QueueWhenBusy = false);
    // Saves under Target (the presenter's yes to replacing it: Consent).
    bool SaveTo(const QString &Target, std::optional<TReplaceConsent> Consent = std::nullopt);
    // "Speichern unter".
    void SaveAs();
    // Deletes the chosen rows (each asked).
    void DeleteChosen();
    // Another concern asks the presenter about the playlist now (a preset's
    // load or close): what comes in while that question is open is not let
    // go by its answer (the next Open with Asked, or Empty, keeps it).
    void Asking() { FAskedAt = Version(); }
    // That question was answered. No (the playlist not saved, let go): what
    // came in while it was open was not seen by the answer and is kept as a
    // copy (said).
    void AskingAnswered(bool No);
    // The program ends now: what came in since the last Asking (the close's
    // last answer) is kept as a copy (said), and nothing lands in the
    // editor any more (a read on its way puts nothing in).
    void Ended();
    // The editor emptied: it holds no playlist (a preset's close).
    void Empty();
    // A kept copy of an earlier session (its content and the save target it
    // had) becomes the editor's document: changed, its target that old name,
    // never marked saved; a save replaces a file of that name only on a yes.
    void OpenKeptCopy(const QByteArray &Content, const QString &OldTarget);
    // Saved runs once, when a save of the document the editor holds now
    // lands on the server; the editor moving to another document drops it.
    void WhenSaved(std::function<void()> Saved);
    // Kept runs once, when a copy of the document the editor holds now is
    // kept as the editor holds it (at the end, say): that newer copy stands
    // for the one the document was opened from. Moving to another document
    // drops it.
    void WhenKeptAgain(std::function<void()> Kept);
    // The file server changed (a profile switch): the document stays, its
    // origin stays the old server's.
    void ServerChanged();

    // ---- the close and the end ----
    // A close begins: the copies it keeps are counted from here.
    void CloseBegins() { FCopied.clear(); }
    // A save runs (the busy flag of the program).
    bool Saving() const;
    // The save on its way was given up and did not answer: what it carried
    // is kept as a copy now (said); its late answer names none of its own.
    void KeepGivenUpSave();
    // The content the editor holds now lies in a copy kept at this close
    // (by it, or by the answer of a save it waited for).
    bool HeldInACopy() const;
    // Keeps the editor's playlist as a copy (said when Say); its path.
    QString KeepCopy(bool Say);

private:
    struct TRead;
    struct TUpload;
    TServerDocument::TSave BeginSave(const QString &Target, const QString &LocalFile,
                                     std::optional<TReplaceConsent> Consent);
    void StartRead(const QString &Path, int Kind, const TEditorRowRef &Before, std::function<void(bool)> Done,
                   std::optional<TDocEdits::TSnapshot> Decided = std::nullopt);
    void ReadAnswered(const TRead &Read, bool Ok, const QByteArray &Data, const TServerOrigin &Origin);
    void StartUpload(const TServerDocument::TSave &Save, const QString &OldName);
    void SaveAnswered(const TServerWriteResult &Result, const TServerDocument::TSave &Save, const QString &OldName);
    // The rows go and the editor holds what Kind names (0 nothing, 1 new, 2 opened).
    void Replace(int Kind, const QString &Path = QString(), const TServerOrigin &Origin = TServerOrigin());
    void ShowTarget();
    // The edits made since Since (the version the presenter decided on) are
    // about to go: kept as a copy, and that is said.
    void KeepEditsSince(const TDocEdits::TSnapshot &Since, const QString &Why = QStringLiteral("PL-Load-Edits-Msg"));
    TDocEdits::TSnapshot Version() const;
    QString KeepContent(const QString &Name, const QByteArray &Content);
    QTreeWidgetItem *MakeItem(const TPlaylistRow &Row) const;
    void Counting(bool On);

    IPlaylistEditorHost &FHost;
    QTreeWidget *FList;
    TServerDocument FDoc;
    quint64 FGeneration = 0;
    bool FLoading = false;
    quint64 FReadGen = 0;
    int FQuiet = 0; // rows changed by the owner itself: no edit
    bool FSaveAgain = false;
    // The close kept the save on its way in a copy it named: the save's late
    // answer names no copy of its own.
    bool FGivenUpKept = false;
    // The playlist when another concern's question about it was asked.
    std::optional<TDocEdits::TSnapshot> FAskedAt;
    // The save on its way (its copy and its target).
    std::optional<TServerDocument::TSave> FRunningSave;
    // What the copies kept at this run hold (the close judges against them).
    QList<QByteArray> FCopied;
    // Told when a save of the document of that generation lands.
    std::function<void()> FOnSaved;
    quint64 FOnSavedGen = 0;
    std::function<void()> FOnKeptAgain;
    quint64 FOnKeptAgainGen = 0;
};

// The document is the owner's alone: what others get of it is read only.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<const TPlaylistEditor &>().Document())>>,
              "the playlist document is read only outside its owner");
static_assert(!std::is_assignable_v<decltype(std::declval<TPlaylistEditor &>().Document()), TServerDocument>,
              "no one but the owner sets the playlist document");
