/*
 * Searches songs either through the shared file search or with an SQL statement on the track
 * database, and puts the hits into the song list. Enter, the button and the mode buttons arrive
 * through the handler table, and Ctrl+F through TogglePanel. StartSongSearch picks the way from
 * the checked mode; a database search goes on through DBSongSearch to the connection's own thread
 * and comes back in DBSongSearchDone. FDbGen ties the two ends together: each start or drop raises
 * it, and an answer carrying an older number is ignored. The search field may be locked while a
 * search is pending, so the paths that end one without a result unlock it again.
 */
#include "songsearch.h"

#include "mainwindow/shell/bilder.h"
#include "core/clock.h"
#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/listrows.h"
#include "files/rootmapping.h"
#include "mainwindow/filetab/filesearch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

namespace {
const QString FileMode = QStringLiteral("File");
// Fixed-width digits from year down to second, so comparing two such values as text gives their
// order in time. SongSearchSql relies on this for the cutoff.
const QString RepeatWindowFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The radio buttons are found by object name: "DBTitle" gives "RBSongSearchDBTitle".
QString ButtonName(const QString &Mode) { return QStringLiteral("RBSongSearch") + Mode; }
} // namespace

// These names are also the end of the radio buttons' object names, the saved SongSearchMode value
// and the end of text keys. Renaming one means changing all of these together.
const QStringList &SongSearchModes() {
    static const QStringList modes = {QStringLiteral("DBAll"),   QStringLiteral("DBArtist"), QStringLiteral("DBTitle"),
                                      QStringLiteral("DBGenre"), QStringLiteral("DBArtTit"), QStringLiteral("DBFile"),
                                      QStringLiteral("DBAllFn"), FileMode};
    return modes;
}

TSQLText SongSearchSql(const QString &Mode, const QString &Text, bool RepeatRule, const QString &Cutoff) {
    const QString tracks = TblTracks, tags = TblTagInfo;
    const QString on = SqlOn + SQLFieldRef(QStringLiteral("track_id"), tracks) + SqlEq +
                       SQLFieldRef(QStringLiteral("track_id"), tags);
    // The tag modes test only fields of the tag table, so the inner join loses nothing that could
    // match.
    QString join = SqlInnerJoin + SQLTable(tags) + on;
    // Every word of the text must occur in one of the fields; the words are
    // bound values with the LIKE wildcards escaped.
    TSQLText where;
    if (Mode == QLatin1String("DBArtTit")) {
        where = SQLConditionAny({QStringLiteral("artist"), QStringLiteral("title")}, Text, ftString, soWords, tags);
    } else if (Mode == QLatin1String("DBAll")) {
        where = SQLConditionAny({QStringLiteral("artist"), QStringLiteral("title"), QStringLiteral("genre"),
                                 QStringLiteral("album")},
                                Text, ftString, soWords, tags);
    } else if (Mode == QLatin1String("DBArtist")) {
        where = SQLCondition(QStringLiteral("artist"), Text, ftString, soWords, tags);
    } else if (Mode == QLatin1String("DBTitle")) {
        where = SQLCondition(QStringLiteral("title"), Text, ftString, soWords, tags);
    } else if (Mode == QLatin1String("DBGenre")) {
        where = SQLCondition(QStringLiteral("genre"), Text, ftString, soWords, tags);
    } else if (Mode == QLatin1String("DBFile")) {
        where = SQLCondition(QStringLiteral("fn"), Text, ftString, soWords, tracks);
        join.clear(); // tracks without tags are found too
    } else if (Mode == QLatin1String("DBAllFn")) {
        where = SQLConditionFields({MakeSQLField(QStringLiteral("artist"), tags), MakeSQLField(QStringLiteral("title"), tags),
                                    MakeSQLField(QStringLiteral("genre"), tags), MakeSQLField(QStringLiteral("album"), tags),
                                    MakeSQLField(QStringLiteral("fn"), tracks)},
                                   Text, ftString, soWords);
        // The left join keeps tracks without a tag row. Their tag fields are NULL, but the file
        // name can still match.
        join = SqlLeftJoin + SQLTable(tags) + on;
    } else {
        // "File" ends here too, as it has no statement. DBSongSearch takes the empty result as a
        // reason to stop and unlock the field.
        return TSQLText();
    }
    TSQLText repeat;
    // A song passes if it has no play time or was last played before Cutoff; one played exactly at
    // Cutoff is left out. The brackets are needed because "and" binds tighter than "or": without
    // them an old play time alone would let a song in, whatever the search words.
    if (RepeatRule)
        repeat = " and (" +
                 SQLCondition(QStringLiteral("lastplayed"), QString(), ftString, soNullOrEmpty, tracks) + " or " +
                 SQLCondition(QStringLiteral("lastplayed"), Cutoff, ftString, soLt, tracks) + ")";
    const QString fn = SQLFieldRef(QStringLiteral("fn"), tracks);
    // DBSongSearch reads the columns by position, fn as 0 and valid as 1, so their order must
    // stay. At most 200 rows come back, the first ones by file path.
    return SqlSelect + fn + SqlComma + SQLFieldRef(QStringLiteral("valid"), tracks) + SqlFrom + SQLTable(tracks) +
           join + SqlWhere + where + repeat + SqlOrderBy + fn + SqlLimit + QStringLiteral("200");
}

// Host and Files are kept as references and must outlive this object; the widget pointers are
// copied and may be null where the methods test for it.
TSongSearch::TSongSearch(ISongSearchHost &Host, TFileSearch &Files, const TSongSearchWidgets &Widgets,
                         QObject *Parent)
    : QObject(Parent), FHost(Host), FFiles(Files), FW(Widgets) {
    setObjectName(QStringLiteral("SongSearch"));
}

// The handlers capture this object, so the table must not call them once it is destroyed.
void TSongSearch::RegisterHandlers(THandlerTable &Table) {
    Table.Set(QStringLiteral("EdSongSearchKeyPress"),
              [this](const THandlerCall &C) { C.Handled = EdSongSearchKeyPress(C.Key); });
    Table.Set(QStringLiteral("RBSongSearchModeClick"), [this](const THandlerCall &C) { SongSearchModeChanged(C.Sender); });
    Table.Set(QStringLiteral("BtnSongSearchClick"), [this](const THandlerCall &) { StartSongSearch(); });
}

QRadioButton *TSongSearch::Button(const QString &Mode) const {
    return FW.GBSongSearchOpts ? FW.GBSongSearchOpts->findChild<QRadioButton *>(ButtonName(Mode)) : nullptr;
}

// Asks for the panel's own hide flag, not isVisible(), so an open panel still counts as shown
// while its tab or the window is not on screen.
bool TSongSearch::PanelShown() const { return FW.PnlSearch && !FW.PnlSearch->isHidden(); }

// The first checked button in list order decides. With no database mode checked, or no buttons at
// all, the answer is "File".
QString TSongSearch::SongSearchModeName() const {
    for (const QString &m : SongSearchModes()) {
        if (m == FileMode)
            break;
        if (QRadioButton *b = Button(m); b && b->isChecked())
            return m;
    }
    return FileMode;
}

// Runs at each opening of the panel, since the connection may have come or gone. With a saved
// "DBTitle" and a connection the title mode is checked; with nothing saved it is "DBArtTit";
// without a connection it is "File". The method itself does not write the setting back.
void TSongSearch::InitSongSearchMode() {
    // As last known: the window never asks the database itself.
    TTrackDbLink *db = FHost.Database();
    const bool connected = db && db->Connected();
    for (const QString &m : SongSearchModes())
        if (m != FileMode)
            if (QRadioButton *b = Button(m))
                b->setVisible(connected);
    QString mode = FHost.ReadInit(QStringLiteral("SongSearchMode"));
    if (!connected)
        mode = FileMode;
    else if (mode.isEmpty())
        mode = QStringLiteral("DBArtTit");
    // Exact names only; anything else opens in "File".
    QRadioButton *b = SongSearchModes().contains(mode) ? Button(mode) : nullptr;
    // Also covers a known mode whose button is not in the group box.
    if (!b)
        b = Button(FileMode);
    if (b)
        b->setChecked(true);
    // DBSongSearch ignores the repeat box while it is hidden, so this also decides whether the
    // rule can apply.
    if (FW.CBSongSearchRepeatRule)
        FW.CBSongSearchRepeatRule->setVisible(!IsFileMode());
}

void TSongSearch::SongSearchModeChanged(QObject *Sender) {
    if (FW.CBSongSearchRepeatRule)
        FW.CBSongSearchRepeatRule->setVisible(Sender != Button(FileMode));
    // Read back from the buttons rather than from Sender, so the saved name is one that
    // SongSearchModeName can return.
    const QString mode = SongSearchModeName();
    FHost.WriteInit(QStringLiteral("SongSearchMode"), mode);
    if (FW.EdSongSearch)
        FW.EdSongSearch->setToolTip(mode == FileMode ? Tr(QStringLiteral("PCS-Song-Srch-Hnt"))
                                                     : Tr(QStringLiteral("PCS-Song-Srch-Hnt-") + mode));
    if (auto *w = qobject_cast<QWidget *>(Sender))
        StatusAdd(w->toolTip(), true);
}

void TSongSearch::ListSongFolder() {
    if (!FHost.SongDir().trimmed().isEmpty())
        FHost.ListSongDir();
}

// The statement itself is not stopped; only its answer becomes stale. If a search runs as number
// 5, this makes FDbGen 6, and DBSongSearchDone finds 5 unequal to 6 and returns. It then does not
// unlock the field either, so the callers have to see to that.
void TSongSearch::DropDbSearch() {
    ++FDbGen;
    FDbSearching = false;
}

// With text it starts a search in the checked mode. A blank field is reported as an error in the
// database modes, while in "File" mode it lists the song folder again. Enter has already locked
// the field when it comes through here, but the button has not.
void TSongSearch::StartSongSearch() {
    // A database search still on its way no longer fills the list.
    DropDbSearch();
    const QString text = FW.EdSongSearch ? FW.EdSongSearch->text() : QString();
    const bool fileMode = IsFileMode();
    const QString songDir = FHost.SongDir();
    if (!text.trimmed().isEmpty()) {
        if (!fileMode) {
            DBSongSearch(text);
        } else if (songDir.trimmed().isEmpty()) {
            // Nothing to search in: the field must not stay locked.
            if (FW.EdSongSearch)
                FW.EdSongSearch->setEnabled(true);
        } else {
            FFiles.FTPFileSearch(songDir, FW.ListSong, text, true);
            // If the file search is not running after the call, no later end of it can be counted
            // on to unlock the field, so it is done here.
            if (!FFiles.Running() && FW.EdSongSearch)
                FW.EdSongSearch->setEnabled(true);
        }
        return;
    }
    if (!fileMode) {
        StatusNew(Tr(QStringLiteral("PCS-Song-Srch-Empty")));
        if (FW.EdSongSearch) {
            FW.EdSongSearch->setEnabled(true);
            FW.EdSongSearch->setFocus();
        }
        return;
    }
    if (songDir.trimmed().isEmpty())
        return;
    FHost.ListSongDir();
    if (FW.ListSong)
        FW.ListSong->setFocus();
}

// 13 is the carriage return. Other keys return false and go on to the field as usual.
bool TSongSearch::EdSongSearchKeyPress(int Key) {
    if (Key != 13 || !FW.EdSongSearch)
        return false;
    if (!FW.EdSongSearch->text().trimmed().isEmpty()) {
        FW.EdSongSearch->setEnabled(false);
        // A disabled field cannot keep the focus. On the button it stays on one of the controls
        // SearchFocus names, so the result may still move it on.
        if (FW.BtnSongSearch)
            FW.BtnSongSearch->setFocus();
        StartSongSearch();
        return true;
    }
    // Enter in a blank field closes the panel in every mode. The pending search is dropped before
    // the folder is listed, so a late answer cannot add its hits to that listing.
    if (FW.PnlSearch)
        FW.PnlSearch->setVisible(false);
    DropDbSearch();
    ListSongFolder();
    if (FW.ListSong)
        FW.ListSong->setFocus();
    return true;
}

// Filled by the job on the database thread and read afterwards by the answer on the window's
// thread. Both callbacks share it by pointer, so it lives until the last of them is gone.
struct TSongSearch::TDbHits {
    quint64 Gen = 0;
    bool NoConnection = false, Failed = false, NoAnswer = false;
    QString Server;
    QStringList Files; // drive paths, as the database holds them
    QList<bool> Valid; // beside Files
};

// Mode, repeat rule and cutoff are read from the window here, before the job starts, so later
// clicks do not change a running search. The checks that can stop it come before the list is
// cleared and leave the old rows in place.
void TSongSearch::DBSongSearch(const QString &Text) {
    const QString mode = SongSearchModeName();
    TTrackDbLink *db = FHost.Database();
    if (!db || db->Server().trimmed().isEmpty()) {
        StatusNew(SqlConnErrText(db ? db->Server() : QString()));
        if (FW.EdSongSearch)
            FW.EdSongSearch->setEnabled(true); // the field must not stay locked
        return;
    }
    // A box that is checked but hidden does not count.
    const bool repeat = FW.CBSongSearchRepeatRule && !FW.CBSongSearchRepeatRule->isHidden() &&
                        FW.CBSongSearchRepeatRule->isChecked();
    // 24 * 3600 is 86400 seconds, so the window slides with the present time and does not begin at
    // midnight.
    const QString cutoff = Clock().Now().addSecs(-24 * 3600).toString(RepeatWindowFormat);
    const TSQLText sql = SongSearchSql(mode, Text, repeat, cutoff);
    if (sql.IsEmpty()) {
        if (FW.EdSongSearch)
            FW.EdSongSearch->setEnabled(true);
        return;
    }
    QTreeWidget *list = FW.ListSong;
    // A file search still filling the list would mix its hits in.
    if (FFiles.Running())
        FFiles.Cancel();
    FHost.SongListTakenBySearch();
    list->clear();
    if (FW.EdSongSearch)
        FW.EdSongSearch->setEnabled(false);
    StatusAdd(TransLang(QStringLiteral("PCS-Song-Srch-Beg"), {Text}), false);
    FDbSearching = true;
    auto hits = std::make_shared<TDbHits>();
    // Raised again after the drop in StartSongSearch: a drop to 7 makes this search 8, and only an
    // answer with 8 is accepted. This also covers direct calls of DBSongSearch.
    hits->Gen = ++FDbGen;
    hits->Server = db->Server();
    // The statement runs on the database's own thread; the rows come back as values.
    db->Run(
        [hits, sql](TDBConnection *Db, const QString &Why) {
            if (!Db) {
                // A server that took the connection and then stayed silent
                // did not answer; one that could not be reached is no connection.
                hits->NoAnswer = DBNoAnswer(Why);
                hits->NoConnection = !hits->NoAnswer;
                hits->Failed = hits->NoAnswer;
                return;
            }
            // This part runs on the database thread, so it may use only its arguments, hits and
            // sql, and must not touch a widget or a member.
            QSqlQuery q;
            QString error;
            if (DBExec(*Db, sql, q, &error)) {
                while (q.next()) {
                    hits->Files << q.value(0).toString();
                    // Added in step with Files, so the same index belongs to the same song. Any
                    // value but 1 counts as invalid, NULL included, as it reads as 0.
                    hits->Valid << (q.value(1).toInt() == 1);
                }
            } else {
                hits->Failed = true;
                hits->NoAnswer = DBNoAnswer(error);
                WriteLog(false, QStringLiteral("SearchMgmt"), QStringLiteral("DBSongSearch"), error, SQLRender(sql));
            }
            // Releases the result while still on the thread that owns the connection.
            q.finish();
        },
        this, [this, hits] { DBSongSearchDone(*hits); });
}

// The search's own controls: a result moves the focus only while the
// presenter is still on one of them.
TFocusClaim TSongSearch::SearchFocus() const { return {FW.EdSongSearch, FW.BtnSongSearch, FW.ListSong}; }

// A current answer first ends the waiting state and unlocks the field, whatever it holds. The list
// was emptied at the start, so after an error it stays empty.
void TSongSearch::DBSongSearchDone(const TDbHits &Hits) {
    if (Hits.Gen != FDbGen)
        return; // a newer search replaced it
    FDbSearching = false;
    if (FW.EdSongSearch)
        FW.EdSongSearch->setEnabled(true);
    QTreeWidget *list = FW.ListSong;
    if (Hits.NoConnection || Hits.Failed) {
        // Nothing was read: said as such, never as a search without hits.
        if (PanelShown() && FW.EdSongSearch)
            SearchFocus().MoveTo(FW.EdSongSearch);
        StatusNew(Hits.NoConnection ? SqlConnErrText(Hits.Server)
                  : Hits.NoAnswer   ? Tr(QStringLiteral("DB-NoAnswer-Msg"))
                                    : Tr(QStringLiteral("PCS-Song-Srch-Err-DB")));
        return;
    }
    int invalid = 0;
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < Hits.Files.size(); ++i) {
        const QString path = DriveToFtp(Hits.Files.at(i));
        // For "/songs/pop/a.mp3" the last slash is at 10, so column 0 gets "a.mp3" and column 1
        // "/songs/pop".
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (path.isEmpty() || slash < 0)
            continue; // outside every mapped root
        auto *it = new QTreeWidgetItem();
        it->setText(0, path.mid(slash + 1));
        it->setText(1, path.left(slash));
        // value() gives false for a missing index, so a path without its flag would show as
        // invalid instead of reading past the end.
        const bool valid = Hits.Valid.value(i);
        if (!valid)
            ++invalid;
        SetRowImage(it, valid ? ImgSong : ImgSongInvalid);
        items.append(it);
    }
    // The database ordered by full path, but the list shows names first. The stable sort keeps
    // files of equal name in the order of their paths.
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem *A, const QTreeWidgetItem *B) {
        return CompareRowNames(A->text(0), B->text(0)) < 0;
    });
    list->addTopLevelItems(items);
    // Counts the rows really added, which can be fewer than the database returned, as unmapped
    // paths were skipped.
    const int n = list->topLevelItemCount();
    list->setToolTip(TrCount(n, QStringLiteral("PCS-Song-SLst-Hnt"), {n, int(list->selectedItems().size())}));
    // The focus moves first: its announcement starts a new message, which
    // would cut off the result if it came after it.
    if (n == 0) {
        if (PanelShown() && FW.EdSongSearch)
            SearchFocus().MoveTo(FW.EdSongSearch);
    } else {
        SearchFocus().MoveTo(list);
    }
    StatusAdd(TransLang(QStringLiteral("PCS-Song-Srch-End-DB"), {n}), true);
    if (invalid > 0)
        StatusAdd(TrCount(invalid, QStringLiteral("PCS-Song-Srch-Invalid"), {invalid}), true);
}

void TSongSearch::TogglePanel() {
    if (!FW.PnlSearch)
        return;
    if (PanelShown()) {
        // Both kinds of search are ended before the folder is listed, or their hits could still
        // come in among its rows.
        if (FFiles.Running())
            FFiles.Cancel();
        DropDbSearch();
        ListSongFolder();
        FW.PnlSearch->setVisible(false);
        if (FW.ListSong)
            FW.ListSong->setFocus();
        return;
    }
    if (FW.PageCtrlSrc && FW.TabSong)
        FW.PageCtrlSrc->setCurrentWidget(FW.TabSong);
    // Comes before the panel is shown and before the mode is read below, so the display and the
    // announcement match the mode chosen for the present connection.
    InitSongSearchMode();
    FW.PnlSearch->setVisible(true);
    if (FW.EdSongSearch) {
        // Closing the panel during a database search drops the answer that would have unlocked the
        // field, so it may still be locked from last time.
        FW.EdSongSearch->setEnabled(true);
        FW.EdSongSearch->setFocus();
    }
    const QString mode = SongSearchModeName();
    // In "DBTitle" mode the key is "PCS-Song-Srch-Opn-DBTitle"; each database mode has a text of
    // its own.
    StatusAdd(Tr(mode == FileMode ? QStringLiteral("PCS-Song-Srch-Opn") : QStringLiteral("PCS-Song-Srch-Opn-") + mode),
              true);
}
