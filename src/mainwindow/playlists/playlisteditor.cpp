#include "playlisteditor.h"

#include "core/dialogs.h"
#include "core/endjoblist.h"
#include "core/endjobs.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/netpool.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/ui/pickremote.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/appdirs.h"
#include "playlistfiles.h"
#include "widgets/programend.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace {
const QString Module = QStringLiteral("FTPFunctions");

// Columns of the editor: caption, folder (drive form), "#EXTINF" text, start.
constexpr int ColFolder = 1;
constexpr int ColExtInf = 2;
constexpr int ColStart = 3;
// A wait is said within a second: the server has kept the presenter waiting this long.
constexpr int WaitSaidMs = 500;

enum TReadKind { rkOpen, rkInsert, rkRows };
enum TKind { kNothing, kNew, kOpened };

// A file of the program's temporary folder (made again where it went).
QString TempFile(const QString &Name) {
    const QString dir = AppDirs::KalvoraTempDir();
    QDir().mkpath(dir);
    return QDir(dir).filePath(Name);
}

bool WriteAll(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size() && f.flush();
}

QByteArray ReadAll(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The editor's saves are the program's, as its busy flag is: a save's
// answer finds the editor, or clears the flag without it.
TEndJobList &EditorSaves() {
    static TEndJobList jobs;
    return jobs;
}

// A kept copy's name: the playlist's own file name (a name for one without).
QString CopyName(const QString &Target) {
    const QString name = Target.trimmed().isEmpty() ? QStringLiteral("Playlist.m3u8") : ServerFileName(Target.trimmed());
    return name.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) ||
                   name.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive)
               ? name
               : name + QStringLiteral(".m3u8");
}

// A playlist that has no name yet: the server picker in save mode, opened in
// the playlist folder (that of the on-air playlist, else the file tab's);
// empty when no name was chosen, which is said. Consent: the presenter's yes
// to replacing a file of that name, asked by the picker.
QString AskNewPlaylistPath(IPlaylistFiles &Files, const QString &OnAirCaption, const QString &FileTabDir,
                           std::optional<TReplaceConsent> &Consent) {
    QString folder = Files.DriveToFtp(OnAirFolderPart(OnAirCaption));
    if (folder.isEmpty())
        folder = FileTabDir;
    StatusAdd(Tr(QStringLiteral("PL-Save-Pick-Msg")), true);
    QString path = folder.isEmpty() ? QString() : (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    if (!PickRemoteSave(path, QStringLiteral(".m3u8"), Consent) || path.isEmpty()) {
        StatusAdd(Tr(QStringLiteral("PL-Save-NoName-Msg")), true);
        return QString();
    }
    return path;
}
} // namespace

struct TPlaylistEditor::TRead {
    QString Path;
    int Kind = rkOpen;
    TEditorRowRef Before;
    std::function<void(bool)> Done;
    // The document and its edits when the read began.
    TDocEdits::TSnapshot Version;
    quint64 Generation = 0;
};

TPlaylistEditor::TPlaylistEditor(IPlaylistEditorHost &Host, QTreeWidget *List, QObject *Parent)
    : QObject(Parent), FHost(Host), FList(List) {
    // Every change of the rows is an edit, whoever makes it: only the
    // owner's own filling and emptying is not.
    QAbstractItemModel *m = FList->model();
    const auto edited = [this] {
        if (FQuiet == 0)
            FDoc.Edit();
    };
    connect(m, &QAbstractItemModel::rowsInserted, this, edited);
    connect(m, &QAbstractItemModel::rowsRemoved, this, edited);
    connect(m, &QAbstractItemModel::rowsMoved, this, edited);
    connect(m, &QAbstractItemModel::modelReset, this, edited);
    connect(m, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &From, const QModelIndex &To, const QList<int> &Roles) {
                // The start times are the editor's own column, not the playlist's.
                if (FQuiet > 0 || From.column() > ColExtInf)
                    return;
                if (!Roles.isEmpty() && !Roles.contains(Qt::DisplayRole) && !Roles.contains(Qt::EditRole))
                    return;
                Q_UNUSED(To);
                FDoc.Edit();
            });
}

TPlaylistEditor::~TPlaylistEditor() = default;

void TPlaylistEditor::Counting(bool On) { FQuiet += On ? -1 : 1; }

QString TPlaylistEditor::NameSaid() const { return PlaylistNameSaid(FDoc.Path()); }

QAbstractItemView *TPlaylistEditor::View() const { return FList; }

int TPlaylistEditor::RowCount() const { return FList->topLevelItemCount(); }

TPlaylistRow TPlaylistEditor::Row(int Index) const {
    TPlaylistRow r;
    const QTreeWidgetItem *it = FList->topLevelItem(Index);
    if (!it)
        return r;
    r.Caption = it->text(0);
    r.Folder = it->text(ColFolder);
    r.ExtInf = it->text(ColExtInf);
    r.Image = RowImage(it);
    return r;
}

QByteArray TPlaylistEditor::Content() const {
    QList<TPlaylistRow> rows;
    for (int i = 0; i < RowCount(); ++i)
        rows << Row(i);
    return BuildPlaylistFile(rows);
}

QList<int> TPlaylistEditor::SelectedRows() const {
    QList<int> r;
    for (int i = 0; i < RowCount(); ++i)
        if (FList->topLevelItem(i)->isSelected())
            r << i;
    return r;
}

int TPlaylistEditor::RowAt(QWidget &Window, const QPoint &Pt) const {
    QTreeWidgetItem *it = FList->itemAt(FList->viewport()->mapFrom(&Window, Pt));
    return it ? FList->indexOfTopLevelItem(it) : -1;
}

TEditorRowRef TPlaylistEditor::RowRef(int Index) const {
    const QTreeWidgetItem *it = FList->topLevelItem(Index);
    return it ? TEditorRowRef(FList, it) : TEditorRowRef();
}

QTreeWidgetItem *TPlaylistEditor::MakeItem(const TPlaylistRow &Row) const {
    auto *it = new QTreeWidgetItem({Row.Caption, Row.Folder, Row.ExtInf});
    SetRowImage(it, Row.Image);
    return it;
}

QList<QTreeWidgetItem *> TPlaylistEditor::InsertRows(int At, const QList<TPlaylistRow> &Rows, bool Choose) {
    QList<QTreeWidgetItem *> made;
    int at = At < 0 || At > RowCount() ? RowCount() : At;
    for (const TPlaylistRow &r : Rows) {
        QTreeWidgetItem *it = MakeItem(r);
        FList->insertTopLevelItem(at++, it);
        made << it;
    }
    if (Choose && !made.isEmpty())
        this->Choose(made.first());
    FHost.RowsChanged();
    return made;
}

QList<QTreeWidgetItem *> TPlaylistEditor::InsertRows(const TEditorRowRef &Before, const QList<TPlaylistRow> &Rows,
                                                     bool Choose) {
    return InsertRows(Before.Taken() ? Before.Row() : RowCount(), Rows, Choose);
}

void TPlaylistEditor::InsertItem(int At, QTreeWidgetItem *Item) {
    if (At < 0 || At >= RowCount())
        FList->addTopLevelItem(Item);
    else
        FList->insertTopLevelItem(At, Item);
}

void TPlaylistEditor::Choose(QTreeWidgetItem *Item) {
    if (!Item || FList->indexOfTopLevelItem(Item) < 0)
        return;
    FList->clearSelection();
    Item->setSelected(true);
    FList->setCurrentItem(Item, 0, QItemSelectionModel::NoUpdate);
    FList->scrollToItem(Item);
}

void TPlaylistEditor::PlaceRow(int From, int To) {
    if (From < 0 || From >= RowCount() || To < 0 || To >= RowCount())
        return;
    QTreeWidgetItem *it = FList->takeTopLevelItem(From);
    FList->insertTopLevelItem(To, it);
    FList->clearSelection();
    it->setSelected(true);
    FList->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    FList->scrollToItem(it);
}

bool TPlaylistEditor::RemoveRow(const TEditorRowRef &Row) {
    if (!Row.Held())
        return false;
    delete FList->takeTopLevelItem(Row.Row());
    return true;
}

void TPlaylistEditor::ShowStartTimes(const QStringList &Times) {
    Counting(false);
    for (int i = 0; i < RowCount() && i < Times.size(); ++i)
        FList->topLevelItem(i)->setText(ColStart, Times.at(i));
    Counting(true);
}

TDocEdits::TSnapshot TPlaylistEditor::Version() const { return FDoc.Edits().Now(); }

// ---- filling and emptying ----

void TPlaylistEditor::Replace(int Kind, const QString &Path, const TServerOrigin &Origin) {
    Counting(false);
    FList->clear();
    Counting(true);
    ++FGeneration;
    switch (Kind) {
    case kNothing:
        FDoc.Close();
        break;
    case kNew:
        // Until it has a name, a new playlist is no file's; a name typed for
        // it is no file of its own yet either: a file of that name is
        // replaced only on the presenter's yes at the save.
        FDoc.New(Path);
        break;
    default:
        FDoc.Open(Path, Origin);
        break;
    }
    ShowTarget();
    FHost.RowsChanged();
}

void TPlaylistEditor::ShowTarget() {
    FHost.ShowTarget(FDoc.Path(), TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"),
                                            {FDoc.Named() ? FDoc.Path() : PlaylistNameSaid(QString())}));
}

void TPlaylistEditor::Empty() {
    // Rows that came in while the presenter was asked go with a copy.
    if (const std::optional<TDocEdits::TSnapshot> asked = std::exchange(FAskedAt, std::nullopt))
        KeepEditsSince(*asked, QStringLiteral("PL-Ask-Edits-Msg"));
    Replace(kNothing);
}

void TPlaylistEditor::ServerChanged() { ShowTarget(); }

QString TPlaylistEditor::KeepContent(const QString &Name, const QByteArray &Content) {
    // The copy names the playlist's place on the server (none for a new
    // one), so that the next start opens it into the editor under it.
    const QString kept = KeepCopyAtEnd(CopyName(Name), Content, Name.trimmed());
    if (!kept.isEmpty())
        FCopied << Content;
    // A copy of the document as it stands now stands for the one it was
    // opened from: that one is not offered again beside it.
    if (!kept.isEmpty() && FOnKeptAgain && FOnKeptAgainGen == FGeneration && Content == this->Content())
        std::exchange(FOnKeptAgain, nullptr)();
    return kept;
}

QString TPlaylistEditor::KeepCopy(bool Say) {
    const QString kept = KeepContent(FDoc.Path(), Content());
    if (Say && !kept.isEmpty())
        StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(kept)}), true);
    return kept;
}

bool TPlaylistEditor::HeldInACopy() const { return FCopied.contains(Content()); }

void TPlaylistEditor::KeepEditsSince(const TDocEdits::TSnapshot &Since, const QString &Why) {
    const TDocEdits::TSnapshot now = Version();
    const bool since = now.Document == Since.Document ? now.Edit != Since.Edit : FDoc.HoldsWork();
    if (!since || RowCount() == 0)
        return;
    StatusAdd(TransLang(Why, {NameSaid()}), true);
    const QString kept = KeepContent(FDoc.Path(), Content());
    if (!kept.isEmpty())
        StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(kept)}), true);
}

void TPlaylistEditor::OpenKeptCopy(const QByteArray &Content, const QString &OldTarget) {
    Replace(kNew, OldTarget);
    IPlaylistFiles &files = PlaylistFiles();
    const auto category = [&files](const QString &Folder, int &Img) { files.CategoryIcon(files.DriveToFtp(Folder), Img); };
    QList<TPlaylistRow> rows;
    for (const TPlaylistEntry &e : ParsePlaylistFile(Content))
        rows << MakePlaylistRow(e, RelayRoot, StationID, category);
    // Counted: the document holds what its file on the server does not.
    InsertRows(0, rows);
    FDoc.Edit();
}

void TPlaylistEditor::AskingAnswered(bool No) {
    const std::optional<TDocEdits::TSnapshot> asked = std::exchange(FAskedAt, std::nullopt);
    if (No && asked)
        KeepEditsSince(*asked, QStringLiteral("PL-Ask-Edits-Msg"));
}

void TPlaylistEditor::Ended() {
    // Rows that came in after the close's last answer (a drop's upload
    // landing during a later question or the end's wait) were never asked
    // about: kept as a copy, said.
    if (const std::optional<TDocEdits::TSnapshot> asked = std::exchange(FAskedAt, std::nullopt))
        KeepEditsSince(*asked, QStringLiteral("PL-End-Edits-Msg"));
    // The end's copy is the editor's last state: a read still on its way
    // puts nothing in.
    ++FReadGen;
    FLoading = false;
}

void TPlaylistEditor::WhenSaved(std::function<void()> Saved) {
    FOnSaved = std::move(Saved);
    FOnSavedGen = FGeneration;
}

void TPlaylistEditor::WhenKeptAgain(std::function<void()> Kept) {
    FOnKeptAgain = std::move(Kept);
    FOnKeptAgainGen = FGeneration;
}

// ---- reads ----

void TPlaylistEditor::Open(const QString &Path, std::function<void(bool)> Done, bool Asked) {
    const auto finish = [&Done](bool Added) {
        if (Done)
            Done(Added);
    };
    // One read at a time: a second one is said, never done twice.
    if (FLoading) {
        StatusAdd(Tr(QStringLiteral("PL-Load-Busy-Msg")), true);
        finish(false);
        return;
    }
    PlaylistFiles().Connect(); // the connect runs aside while the presenter is asked
    // What the presenter decides on: the playlist as it is when asked (rows
    // that come in while the question is open are not let go by a No).
    const std::optional<TDocEdits::TSnapshot> askedAt = std::exchange(FAskedAt, std::nullopt);
    TDocEdits::TSnapshot decided = Asked && askedAt ? *askedAt : Version();
    if (!Asked && FDoc.HoldsWork()) {
        const QString name = NameSaid();
        StatusAdd(TransLang(QStringLiteral("PL-Chg-Save-Msg"), {name}), true);
        const TModalResult r = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Chg-Save-Qry"), {name}),
                                                    mtWarning, mbYes | mbNo | mbCancel, mbYes);
        if (r == mrCancel) {
            finish(false);
            return;
        }
        // The save takes its copy of the rows now; when it cannot start, the
        // editor keeps the playlist it holds.
        if (r == mrYes && !Save()) {
            finish(false);
            return;
        }
        // Yes: the save carries the rows as they stand after the question,
        // also those that came in while it was open. No lets go only what
        // it asked about.
        if (r == mrYes)
            decided = Version();
        // Judged again: another read may have begun while the question was open.
        if (FLoading) {
            StatusAdd(Tr(QStringLiteral("PL-Load-Busy-Msg")), true);
            finish(false);
            return;
        }
    }
    StartRead(Path, rkOpen, TEditorRowRef(), std::move(Done), decided);
}

void TPlaylistEditor::Reload() {
    if (!FDoc.Named())
        return;
    // The outcome by the file's name (a file that cannot be read says so itself).
    const QString name = ServerFileName(FDoc.Path());
    Open(FDoc.Path(), [name](bool Added) {
        if (Added)
            StatusAdd(TransLang(QStringLiteral("PL-PL-Open-Msg"), {name}), true);
    });
}

void TPlaylistEditor::Insert(const QString &Path, const TEditorRowRef &Before, std::function<void(bool)> Done) {
    if (FLoading) {
        StatusAdd(Tr(QStringLiteral("PL-Load-Busy-Msg")), true);
        if (Done)
            Done(false);
        return;
    }
    PlaylistFiles().Connect();
    StartRead(Path, rkInsert, Before, std::move(Done));
}

void TPlaylistEditor::ReplaceRows(const QString &Path) {
    if (!FDoc.Named())
        return;
    const QString caption = ServerFileName(Path);
    const TFmtArgs args{caption, NameSaid()};
    // The yes is for the rows the question was about: rows that come in
    // while it is open go with a copy when the file's rows replace them.
    const TDocEdits::TSnapshot asked = Version();
    StatusAdd(TransLang(QStringLiteral("PL-Repl-Qry-Msg"), args), true);
    if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Repl-Qry-Qry"), args), mtWarning, mbYes | mbNo,
                             mbNo) != mrYes) {
        StatusAdd(Tr(QStringLiteral("PL-Repl-Abrt-Msg")), true);
        return;
    }
    if (FLoading) {
        StatusAdd(Tr(QStringLiteral("PL-Load-Busy-Msg")), true);
        return;
    }
    // The rows stay in the document while the file is read: a save or a
    // close meanwhile acts on the rows as the presenter sees them.
    StartRead(Path, rkRows, TEditorRowRef(), {}, asked);
}

void TPlaylistEditor::StartRead(const QString &Path, int Kind, const TEditorRowRef &Before,
                                std::function<void(bool)> Done, std::optional<TDocEdits::TSnapshot> Decided) {
    FLoading = true;
    const quint64 read = ++FReadGen;
    TRead r;
    r.Path = Path;
    r.Kind = Kind;
    r.Before = Before;
    r.Done = std::move(Done);
    r.Version = Decided.value_or(Version());
    r.Generation = FGeneration;
    // Said only where the file server keeps the presenter waiting.
    QTimer::singleShot(WaitSaidMs, this, [this, read, Path] {
        if (FLoading && read == FReadGen)
            StatusAdd(TransLang(QStringLiteral("PL-Load-Wait-Msg"), {ServerFileName(Path)}), true);
    });
    QPointer<TPlaylistEditor> self = this;
    FetchServerDocument(Path, this, [self, read, r](bool Ok, const QByteArray &Data, const TServerOrigin &Origin) {
        if (self && read == self->FReadGen)
            self->ReadAnswered(r, Ok, Data, Origin);
    });
}

void TPlaylistEditor::ReadAnswered(const TRead &Read, bool Ok, const QByteArray &Data, const TServerOrigin &Origin) {
    FLoading = false;
    const auto finish = [&Read](bool Added) {
        if (Read.Done)
            Read.Done(Added);
    };
    const QString name = ServerFileName(Read.Path);
    // Whether the editor still holds the document the read was started for,
    // unchanged since.
    const TDocEdits::TSnapshot now = Version();
    const bool sameDocument = Read.Generation == FGeneration && now.Document == Read.Version.Document;
    const bool unchanged = sameDocument && now.Edit == Read.Version.Edit;
    if (!Ok) {
        // An open that finds no file leaves nothing of the old playlist,
        // unless it was edited while the read was on its way.
        if (Read.Kind == rkOpen && unchanged) {
            Replace(kNothing);
            FHost.ShowTarget(QString(), TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {Tr(QStringLiteral("App-File-NF-Err"))}));
        }
        StatusAdd(TransLang(QStringLiteral("PL-Load-Err-Msg"), {name}), true);
        finish(false);
        return;
    }
    IPlaylistFiles &files = PlaylistFiles();
    const auto category = [&files](const QString &Folder, int &Img) { files.CategoryIcon(files.DriveToFtp(Folder), Img); };
    QList<TPlaylistRow> rows;
    for (const TPlaylistEntry &e : ParsePlaylistFile(Data))
        rows << MakePlaylistRow(e, RelayRoot, StationID, category);

    if (Read.Kind == rkInsert || Read.Kind == rkRows) {
        // Rows for a playlist the editor no longer holds go nowhere.
        if (!sameDocument) {
            StatusAdd(TransLang(QStringLiteral("PL-Load-Gone-Msg"), {name}), true);
            finish(false);
            return;
        }
        if (Read.Kind == rkInsert && Read.Before.Taken() && !Read.Before.Held()) {
            StatusAdd(TransLang(QStringLiteral("Kvx-Drop-RowGone-Msg"), {name}), true);
            finish(false);
            return;
        }
        if (Read.Kind == rkRows) {
            // Edits made while the file was read would go with the old rows.
            KeepEditsSince(Read.Version);
            FList->clear();
        }
        InsertRows(Read.Kind == rkRows ? TEditorRowRef() : Read.Before, rows);
        if (Read.Kind == rkRows) {
            const int n = RowCount();
            StatusAdd(TrCount(n, QStringLiteral("PL-Repl-OK-Msg"), {n, NameSaid()}), true);
        }
        finish(!rows.isEmpty());
        return;
    }
    // An open: edits made while it was on its way are kept first.
    if (!unchanged)
        KeepEditsSince(Read.Version);
    Replace(kOpened, Read.Path, Origin);
    Counting(false);
    InsertRows(0, rows);
    Counting(true);
    if (!rows.isEmpty() && FHost.PresetLoaded())
        FHost.SetPresetModified();
    finish(!rows.isEmpty());
}

// ---- New, save as, delete ----

void TPlaylistEditor::MakeNew() {
    if (FHost.FileTabDir().isEmpty())
        return;
    // What the presenter decides on: the playlist as it is when asked. A
    // yes saves it as it stands after the question; a No lets go only what
    // was asked about (rows that came in meanwhile go with a copy).
    TDocEdits::TSnapshot decided = Version();
    if (FDoc.HoldsWork()) {
        const QString name = NameSaid();
        StatusAdd(TransLang(QStringLiteral("PL-Chg-Save-Msg"), {name}), true);
        const TModalResult r = Dialogs().MessageDlg(
            QString(), TransLang(QStringLiteral("PL-Chg-Save-Qry"), {name}), mtWarning, mbYes | mbNo, mbYes);
        if (r == mrYes) {
            // A save that cannot start keeps the editor as it is: no edit is lost.
            if (!Save())
                return;
            decided = Version();
        }
    }
    StatusAdd(Tr(QStringLiteral("PL-New-Qry-Msg")), true);
    QString answer;
    if (!Dialogs().InputQuery(Tr(QStringLiteral("PL-New-Qry-Tit")), Tr(QStringLiteral("PL-New-Qry-Inp")), answer))
        answer.clear();
    answer = answer.trimmed();
    // Judged again: what came in while the questions were open goes with
    // the old playlist, kept as a copy.
    KeepEditsSince(decided, QStringLiteral("PL-Ask-Edits-Msg"));
    if (answer.isEmpty()) {
        // Unnamed: the first save asks for its name.
        Replace(kNew);
        StatusAdd(Tr(QStringLiteral("PL-New-NoName-Msg")), true);
        return;
    }
    const QString dir = FHost.FileTabDir();
    if (dir.isEmpty())
        return;
    QString path = dir + QLatin1Char('/') + answer;
    if (!path.toLower().endsWith(QLatin1String(".m3u8")))
        path += QStringLiteral(".m3u8");
    Replace(kNew, path);
    StatusAdd(TransLang(QStringLiteral("PL-New-Conf-Msg"), {ServerFileName(path)}), true);
}

void TPlaylistEditor::SaveAs() {
    IPlaylistFiles &files = PlaylistFiles();
    const quint64 gen = FGeneration;
    const QString drive = files.FtpToDrive(FDoc.Path());
    const QString oldFolder = WinExtractFilePath(drive);
    const QString oldName = WinExtractFileName(drive);
    StatusAdd(TransLang(QStringLiteral("PL-Save-As-Msg"), {oldName}), true);
    QString answer = oldName;
    // Escape leaves it unsaved, and says so.
    if (!Dialogs().InputQuery(TransLang(QStringLiteral("PL-Save-As-Tit"), {oldName}),
                              Tr(QStringLiteral("PL-Save-As-Inp")), answer)) {
        StatusAdd(Tr(QStringLiteral("PL-Save-As-Abrt-Msg")), true);
        return;
    }
    answer = answer.trimmed();
    if (answer.isEmpty()) {
        StatusAdd(Tr(QStringLiteral("PL-Save-As-Emp")), true);
        return;
    }
    if (!answer.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive))
        answer += QStringLiteral(".m3u8");
    QString folder = oldFolder;
    const QString newFolder = WinExtractFilePath(files.FtpToDrive(FHost.FileTabDir() + QLatin1Char('/') + oldName));
    // The folders as they are said: without the separator that ends them.
    const auto said = [&files](const QString &Drive) {
        QString f = files.DriveToFtp(Drive);
        if (f.size() > 1 && f.endsWith(QLatin1Char('/')))
            f.chop(1);
        return f;
    };
    // A playlist without a name has no folder of its own: the file tab's is
    // the only one there is, and nothing is asked.
    if (oldFolder.isEmpty()) {
        folder = newFolder;
    } else if (!newFolder.isEmpty() && newFolder != oldFolder) {
        const TFmtArgs args{said(newFolder), answer, said(oldFolder), oldName};
        StatusAdd(TransLang(QStringLiteral("PL-Save-As-Path"), args), true);
        const TModalResult r = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Save-As-Path"), args),
                                                    mtConfirmation, mbYes | mbNo | mbCancel, mbNo);
        if (r == mrCancel) {
            StatusAdd(Tr(QStringLiteral("PL-Save-As-Abrt-Msg")), true);
            return;
        }
        if (r == mrYes)
            folder = newFolder;
    }
    // Judged again: the questions were about the playlist held then.
    if (gen != FGeneration || (answer == oldName && folder == oldFolder)) {
        StatusAdd(Tr(QStringLiteral("PL-Save-As-Abrt-Msg")), true);
        return;
    }
    // The editor takes the new name once the server holds the playlist under
    // it (said then); a file of that name is replaced only on a yes.
    SaveTo(files.DriveToFtp(folder + answer));
}

void TPlaylistEditor::DeleteChosen() {
    // The rows are held by what they are, not where they stand: while a
    // question is open, rows may come in above (a drop's upload) or go.
    QList<TEditorRowRef> rows;
    for (int i : SelectedRows())
        rows << RowRef(i);
    if (rows.isEmpty())
        return;
    TModalResult answer = mrNo;
    int done = 0;
    QString last;
    for (const TEditorRowRef &r : rows) {
        if (!r.Held()) {
            StatusAdd(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {r.Caption()}), true);
            continue;
        }
        if (answer != mrYesToAll) {
            const TFmtArgs args{r.Row() + 1, r.Caption()};
            StatusAdd(TransLang(QStringLiteral("Kvx-Del-Qry-Msg"), args), true);
            answer = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("Kvx-Del-Qry-Qry"), args), mtWarning,
                                          mbYes | mbNo | mbCancel | mbYesToAll, mbNo);
        }
        if (answer == mrCancel)
            break;
        if (answer != mrYes && answer != mrYesToAll)
            continue;
        if (!RemoveRow(r)) {
            StatusAdd(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {r.Caption()}), true);
            continue;
        }
        ++done;
        last = r.Caption();
    }
    FHost.RowsChanged();
    StatusAdd(TrCount(done, QStringLiteral("PL-Del-Done-Msg"), {done, last}), true);
}

// ---- saves ----

bool TPlaylistEditor::Saving() const { return SaveBusy; }

bool TPlaylistEditor::Save(bool QueueWhenBusy) {
    if (SaveBusy) {
        // The running save took its copy before: the edits since go up with
        // another save, once it ended.
        if (QueueWhenBusy) {
            FSaveAgain = true;
            StatusAdd(Tr(QStringLiteral("PL-Save-Queued-Msg")), true);
        } else {
            StatusAdd(Tr(QStringLiteral("PL-Save-Busy-Msg")), true);
        }
        return false;
    }
    QString path = FDoc.Path();
    std::optional<TReplaceConsent> consent;
    if (path.isEmpty()) {
        // The name is the editor's only once the server holds the playlist under it.
        path = AskNewPlaylistPath(PlaylistFiles(), FHost.OnAirCaption(), FHost.FileTabDir(), consent);
        if (path.isEmpty())
            return false;
        // Judged again after the picker: a save may have begun meanwhile.
        if (SaveBusy) {
            StatusAdd(Tr(QStringLiteral("PL-Save-Busy-Msg")), true);
            return false;
        }
    }
    return SaveTo(path, std::move(consent));
}

bool TPlaylistEditor::SaveTo(const QString &Target, std::optional<TReplaceConsent> Consent) {
    if (SaveBusy) {
        StatusAdd(Tr(QStringLiteral("PL-Save-Busy-Msg")), true);
        return false;
    }
    const QString tmp =
        TempFile(QStringLiteral("liste") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                 QStringLiteral(".m3u8"));
    if (!WriteAll(tmp, Content())) {
        WriteLog(false, Module, QStringLiteral("FTPSaveList"), QStringLiteral("temporary file not written"),
                 QStringLiteral("File: ") + tmp);
        QFile::remove(tmp);
        StatusAdd(TransLang(QStringLiteral("PL-Save-Close-Err"), {ServerFileName(Target)}), true);
        return false;
    }
    // The copy holds the edits up to now; the document's origin goes with the
    // write, so its own file is replaced only while no one else changed it.
    StartUpload(FDoc.BeginSave(Target, tmp, std::move(Consent)), FDoc.Path());
    return true;
}

void TPlaylistEditor::StartUpload(const TServerDocument::TSave &Save, const QString &OldName) {
    IPlaylistFiles &files = PlaylistFiles();
    const IPlaylistFiles::TUploadJob job = files.MakeUploadJob();
    // Through the one write routine: a failed copy leaves the old playlist.
    const auto run = [job, Save] {
        TServerWriteResult r;
        try {
            if (job.Run)
                r = job.Run(Save.Write);
        } catch (const std::exception &E) {
            r.Error = QString::fromUtf8(E.what());
        }
        if (r.Ok())
            WriteLog(true, Module, job.Routine, QStringLiteral("OK"), QStringLiteral("File: ") + Save.Write.To);
        else
            WriteLog(false, Module, job.Routine, r.Error, QStringLiteral("File: ") + Save.Write.To);
        return r;
    };
    SaveBusy = true;
    FGivenUpKept = false;
    const QString name = ServerFileName(Save.Write.To);
    // Said once the server keeps the presenter waiting (the close says its own wait).
    auto running = std::make_shared<bool>(true);
    QTimer::singleShot(WaitSaidMs, this, [running, name] {
        if (*running && SaveBusy && !ProgramEnding())
            StatusAdd(TransLang(QStringLiteral("PL-Save-Wait-Msg"), {name}), true);
    });
    // One of the end's jobs, on a thread of its own (a hung network folder
    // never stops the window): waited for within its bound. Given up, the
    // file on its way is kept as a copy unless the editor holds exactly it
    // still (the end keeps the editor's) or the close kept it already.
    QPointer<TPlaylistEditor> self = this;
    auto r = std::make_shared<TServerWriteResult>();
    EditorSaves().Hold(TEndJobs::Start(
        TEndJobCaption(QStringLiteral("PL-Save-Close-Wait"), {name}),
        {QStringLiteral("playlist upload of ") + Save.Write.To, [run, r] { *r = run(); },
         [self, r, Save, OldName, running] {
             *running = false;
             if (self)
                 self->SaveAnswered(*r, Save, OldName);
             else
                 SaveBusy = false;
         },
         [self, Save, running] {
             *running = false;
             SetNetAborting(true);
             SaveBusy = false;
             const QByteArray carried = ReadAll(Save.Write.From);
             if (self) {
                 if (std::exchange(self->FGivenUpKept, false))
                     return;
                 if (self->FDoc.Unsaved() && self->Content() == carried)
                     return;
                 self->KeepContent(Save.Write.To, carried);
                 return;
             }
             if (!carried.isEmpty())
                 KeepCopyAtEnd(CopyName(Save.Write.To), carried, Save.Write.To);
         },
         TEndJobPlace::OwnThread}));
    FRunningSave = Save;
}

void TPlaylistEditor::KeepGivenUpSave() {
    if (!FRunningSave)
        return;
    const TServerDocument::TSave save = *FRunningSave;
    // The editor still holds the document the save took its copy of: the
    // copy is the whole document as it stands (edits since included); else
    // exactly what the save carried, and the editor's own is judged apart.
    const bool same = FDoc.Current(save);
    const QByteArray content = same ? Content() : ReadAll(save.Write.From);
    if (content.isEmpty())
        return;
    const QString kept = KeepContent(save.Write.To, content);
    if (kept.isEmpty())
        return;
    FGivenUpKept = true;
    // Why the close gave it up, said before where the edits lie.
    if (const QString why = ProgramEndTakeGiveUpWhy(); !why.isEmpty())
        StatusAdd(why, true);
    StatusAdd(TransLang(QStringLiteral("PL-Save-Close-Err"), {ServerFileName(save.Write.To)}), true);
    StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(kept)}), true);
}

void TPlaylistEditor::SaveAnswered(const TServerWriteResult &Result, const TServerDocument::TSave &Save,
                                   const QString &OldName) {
    const QString path = Save.Write.To;
    const QString tmp = Save.Write.From;
    const QString name = ServerFileName(path);
    // Given up at a close that kept what it carried in a copy and named it:
    // an answer that comes after all asks nothing and names no copy of its own.
    const bool copyKept = std::exchange(FGivenUpKept, false);
    // Another file of that name, or the playlist's own file changed by
    // someone else since it was opened: replaced only on the presenter's yes.
    if (Result.Outcome == TWriteOutcome::Exists && !Result.Folder && !Save.Write.HasConsent() && FDoc.Current(Save) &&
        !copyKept) {
        if (std::optional<TReplaceConsent> yes = Save.Write.AskReplace()) {
            // The write carries its own copy: the yes is for exactly that.
            StartUpload(TServerDocument::WithConsent(Save, std::move(*yes)), OldName);
            return;
        }
    }
    SaveBusy = false;
    FRunningSave.reset();
    // Judged now, after any question: the document as it stands.
    const bool current = FDoc.Current(Save);
    FDoc.Answered(Save, Result);
    if (Result.Ok()) {
        QFile::remove(tmp);
        if (current)
            ShowTarget();
        if (current && FOnSaved && FOnSavedGen == FGeneration)
            std::exchange(FOnSaved, nullptr)();
        if (!OldName.isEmpty() && OldName != path) {
            const int slash = int(path.lastIndexOf(QLatin1Char('/')));
            StatusAdd(TransLang(QStringLiteral("PL-Save-As-Conf"), {name, path.left(qMax(slash, 0))}), true);
        } else {
            StatusAdd(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {name}), true);
        }
    } else if (copyKept) {
        // The close said that it was not saved and where the edits lie.
        QFile::remove(tmp);
    } else {
        // The server's own words (or that it does not answer), then a copy
        // in the program folder's copies of exactly what the save carried;
        // edits made since stay in the editor, which stays changed.
        // A save the close broke off failed for the close's reason (the
        // server may have answered all along), not for a silent server.
        const QString cut = Result.Outcome == TWriteOutcome::Failed ? ProgramEndTakeGiveUpWhy() : QString();
        StatusAdd(cut.isEmpty() ? ServerWriteFailureText(Result, name) : cut, true);
        StatusAdd(TransLang(QStringLiteral("PL-Save-Close-Err"), {name}), true);
        const QByteArray carried = ReadAll(tmp);
        const QString kept = carried.isEmpty() ? QString() : KeepContent(path, carried);
        if (kept.isEmpty()) {
            // Not written there: the save's own copy stays and is named.
            WriteLog(false, Module, QStringLiteral("SaveReport"), QStringLiteral("copy not kept"),
                     QStringLiteral("File: ") + tmp);
            StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {tmp}), true);
        } else {
            QFile::remove(tmp);
            StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(kept)}), true);
        }
    }
    if (std::exchange(FSaveAgain, false))
        this->Save();
}
