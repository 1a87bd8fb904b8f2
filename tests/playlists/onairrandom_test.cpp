// The real main window's on-air list against the playout simulator, driven
// by random presenter keys (F5, Delete and its question, start and its
// question, moves, the cue mark set, moved and started) and inserts (a song
// request from the request dialog, songs from the source list by menu and
// by drop, a line from the command wizard) between other hands' changes
// through the simulator's own API (inserts, namesakes, deletes, starts, the
// clock) and answers that are refused, lost, made without an answer or
// slow. The simulator's clock is held: titles end only when a step moves it.
// The simulator's request log, replayed on a list whose entries carry ids
// the window never sees, tells which entry each of the window's requests
// really touched: only the one the presenter chose, or none; and where an
// insert landed: beside the entry chosen, after the title playing or at the
// end, never where nothing would air. After F5 the window shows the
// simulator's list as it is. The window's poll runs; a poll comes due at
// random, two moves go out at once, RadioBOSS answers late (past the wait
// said, or past the window's time-out, making the change then), another hand
// acts between a change's own read of the list and its request (then what
// is said must be what the list shows), and lists run to a few hundred rows.
#include "fixture.h"

#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "backend/radiobossbackend.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "commands/ui/cmdwizform.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "library/msgwatch/msgwatch.h"
#include "library/msgwatch/msgwatchhost.h"
#include "library/reqmsg/insertplan.h"
#include "library/reqmsg/ui/msgform.h"
#include "library/reqmsg/ui/songreqform.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/reqmsg/reqmsgconcern.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <rapidcheck.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <tuple>

namespace {
// One step: what it is (Kind), then its choices, each taken modulo its range.
// Kinds drawn below 1000 are the keys; from 1000 on, the inserts. Another
// hand's choice from 1000 on moves the clock.
using TStep = std::vector<int>;
enum TStepKind {
    F5, Delete, Start, Move, MarkSet, MarkMove, MarkStart, OtherHand, Clock, // the keys
    Request, AddSongs, DropSongs, Wizard,                                   // the inserts
    FilesDropped,                                                           // files from outside
    Overlap, Poll,                                                          // two moves at once; a poll
    StepKinds
};
constexpr int KeyKinds = Clock + 1, InsertKinds = Wizard + 1 - KeyKinds;
const char *const StepNames[] = {"F5",          "Delete",         "start",         "move",
                                 "set the cue mark", "move the mark", "Ctrl+Alt+Enter", "other hand",
                                 "clock",       "song request",   "songs added",   "songs dropped",
                                 "command wizard", "files dropped", "two moves at once", "a poll comes due"};
// Below 1000 the keys, below 2000 the inserts from within the window, then
// files dropped from outside; from 3000 on two moves at once or a poll (the
// cases kept below were drawn before those and read as they were).
TStepKind KindOf(int Drawn) {
    return Drawn < 1000   ? TStepKind(Drawn % KeyKinds)
           : Drawn < 2000 ? TStepKind(KeyKinds + Drawn % InsertKinds)
           : Drawn < 3000 ? FilesDropped
                          : TStepKind(Overlap + Drawn % 2);
}
enum TOther { OtherInsert, OtherNamesake, OtherDelete, OtherStart, OtherNone, OtherClock };
const char *const OtherNames[] = {"inserts its own file", "inserts a namesake", "deletes", "starts", "nothing",
                                  "moves the clock"};
TOther OtherOf(int Drawn) { return Drawn >= 1000 ? OtherClock : TOther(Drawn % (OtherNone + 1)); }
// Where an insert was aimed: beside the entry chosen, after the title
// playing, or at the end; and what it puts in, in list order.
struct TAim {
    enum TPlace { Before, After, Next, End } Place = End;
    int Anchor = -1;
    QStringList Files;
};
const char *const PlaceNames[] = {"before", "after", "after the playing title", "at the end"};
// The source list's songs, as the on-air list names them.
const QString SongFolder = QStringLiteral("/Music");
const QStringList Songs = {QStringLiteral("Wish One.mp3"), QStringLiteral("Wish Two.mp3")};
QString SongFile(int I) { return QStringLiteral("E:\\Music\\") + Songs.value(I); }
// Files a file manager drops: uploaded into the upload folder, then put in.
const QStringList Outside = {QStringLiteral("Drop One.mp3"), QStringLiteral("Drop Two.mp3")};
QString UploadedFile(int I) { return QStringLiteral("E:\\upload\\") + Outside.value(I); }
// A line said that something went in (not that it did not, nor how a
// message will go in).
bool SaidInserted(const QStringList &Shown) {
    for (const QString &line : Shown)
        for (const QString &t : line.split(QRegularExpression(QStringLiteral("\\. | \\| "))))
            if ((t.contains(QStringLiteral("eingefügt")) || t.contains(QStringLiteral("angehängt"))) &&
                !t.contains(QStringLiteral("nicht eingefügt")) && !t.contains(QStringLiteral("nichts eingefügt")) &&
                !t.contains(QStringLiteral("Kein Wunsch")) && !t.contains(QStringLiteral(" wird als ")))
                return true;
    return false;
}
// How RadioBOSS takes the window's next change. SlowLong: answered after
// more than the wait that is said; Late: no answer within the window's
// time-out, made afterwards; Between: another hand acts between the
// change's own read of the list and its request.
enum TStall { AsUsual, Refused, AppliedSilent, Lost, Slow, SlowLong, Late, Between };
const char *const StallNames[] = {"as usual", "refused", "made without an answer", "lost", "slow",
                                  "slow, over a second", "made after the time-out", "another hand in between"};
// Drawn below 1000 as the cases kept below were; from 1000 on the later kinds.
TStall StallOf(int Drawn) {
    return Drawn >= 1000 ? TStall(SlowLong + Drawn % 3) : TStall(Drawn % 8 < 3 ? 0 : Drawn % 8 - 3);
}
// Said when the list read after a change shows it elsewhere than chosen.
const QString Meanwhile = QStringLiteral("inzwischen geändert");

struct TEnt {
    int Id = 0;
    QString File;
};

QStringList FilesOf(const QList<TEnt> &L) {
    QStringList r;
    for (const TEnt &e : L)
        r << e.File;
    return r;
}

int RowOfId(const QList<TEnt> &L, int Id) {
    for (int i = 0; i < L.size(); ++i)
        if (L[i].Id == Id)
            return i;
    return -1;
}

QString Show(const QList<TEnt> &L) {
    QStringList r;
    for (const TEnt &e : L)
        r << QStringLiteral("%1#%2").arg(e.File.section(QLatin1Char('\\'), -1)).arg(e.Id);
    return r.join(QLatin1Char(' '));
}

// The scripted answers, and another hand that acts while a question is open.
class THookedDialogs : public TScriptedDialogs {
public:
    std::function<void()> WhileAsked;
    TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                            TMsgDlgBtn Default) override {
        if (WhileAsked)
            std::exchange(WhileAsked, nullptr)();
        return TScriptedDialogs::MessageDlg(Caption, Text, Type, Buttons, Default);
    }
};

// The window's status sink, with every text shown on its panel noted (what
// a text appends to the panel: only that part): a later line may replace
// what was said first.
class TNotingSink : public IStatusSink {
public:
    IStatusSink *Inner = nullptr;
    QStringList Shown;
    QString PanelText() const override { return Inner->PanelText(); }
    void SetPanelText(const QString &Text) override {
        const QString before = Inner->PanelText();
        Shown << (!before.isEmpty() && Text.startsWith(before) ? Text.mid(before.size()) : Text);
        Inner->SetPanelText(Text);
    }
    bool SpeechToggleOn() const override { return Inner->SpeechToggleOn(); }
    bool SpeechExists() const override { return Inner->SpeechExists(); }
    void Speak(const QString &Text, bool Purge) override { Inner->Speak(Text, Purge); }
    bool OnAirLocal() const override { return Inner->OnAirLocal(); }
    void Input() override { Inner->Input(); }
};

class OnAirRandomTest : public PlaylistFormTest {
protected:
    void SetUp() override {
        PlaylistFormTest::SetUp();
        SetDialogService(&Hooked);
        // A silent RadioBOSS costs the window its time-out: kept short.
        SetHttpTransportForTests(&Quick);
    }
    void TearDown() override {
        if (Said.Inner)
            SetStatusSink(Said.Inner);
        PlaylistFormTest::TearDown();
        SetHttpTransportForTests(nullptr);
        SetDialogService(&Dialogs);
        SetRootMaps({});
        MainFileServer().Configure({});
    }
    static void WriteFile(const QString &Path) {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile f(Path);
        if (f.open(QIODevice::WriteOnly))
            f.write("audio of " + Path.toUtf8());
    }

    // --- The simulator, as another hand and as the model's source

    QString Api(const QString &Query) {
        const THttpResult r =
            Quick.Get((Sim->Site() + QStringLiteral("/?user=demo&pass=pw&hand=other&") + Query).toUtf8());
        return QString::fromUtf8(r.Body);
    }
    QStringList SimFiles() {
        QXmlStreamReader x(Api(QStringLiteral("action=getplaylist2")));
        QStringList files;
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("TRACK"))
                files << x.attributes().value(QLatin1String("FILENAME")).toString();
        return files;
    }

    // The playing row (-1: none).
    int SimPlaying() {
        QXmlStreamReader x(Api(QStringLiteral("action=playbackinfo")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Playback"))
                return x.attributes().value(QLatin1String("playlistpos")).toInt() - 1;
        return -1;
    }

    // The model: the simulator's list with ids, kept by replaying its log.
    QList<TEnt> Mirror;
    int NextId = 1;
    // The window's change requests of a step: their kind and what they touched.
    struct TTouch {
        QString Kind;
        QList<int> Ids;
        int Neighbour = -1; // a move: the entry it now stands beside (above when it went down)
        bool Down = false;
        QList<int> Positions; // as sent: a delete's, a move's from and to, a start's
        TStall Got = AsUsual;  // how RadioBOSS took it
    };
    QList<TTouch> Touched;
    QList<QList<TEnt>> Reads; // the list at each of the window's reads, in turn
    // The stall armed for the window's next change, and of which kind.
    TStall Armed = AsUsual;
    QString ArmedKind;

    // Replays the log since the last clear on the mirror, as the simulator made it.
    void Replay() {
        for (const QString &line : Sim->Requests()) {
            const qsizetype q = line.indexOf(QLatin1Char('?'));
            if (q < 0)
                continue;
            QString query = line.mid(q + 1);
            query.replace(QLatin1Char('+'), QLatin1Char(' '));
            QMap<QString, QString> p;
            for (const QString &kv : query.split(QLatin1Char('&')))
                p.insert(kv.section(QLatin1Char('='), 0, 0).toLower(),
                         QUrl::fromPercentEncoding(kv.section(QLatin1Char('='), 1).toUtf8()));
            const bool other = p.value(QStringLiteral("hand")) == QLatin1String("other");
            const QString action = p.value(QStringLiteral("action"));
            const QString verb = p.value(QStringLiteral("cmd")).section(QLatin1Char(' '), 0, 0);
            if (action == QLatin1String("getplaylist2")) {
                if (!other)
                    Reads << Mirror;
                continue;
            }
            const QString kind = verb.isEmpty() ? action : verb;
            if (kind != QLatin1String("inserttrack") && kind != QLatin1String("delete") &&
                kind != QLatin1String("move") && kind != QLatin1String("play"))
                continue;
            bool made = true;
            TTouch t;
            t.Kind = kind;
            if (!other && Armed != AsUsual && Armed != Slow && Armed != SlowLong && Armed != Between &&
                kind == ArmedKind) {
                made = Armed == AppliedSilent || Armed == Late;
                t.Got = Armed;
                Armed = AsUsual;
            }
            if (made)
                Apply(p, t);
            if (!other)
                Touched << t;
        }
        Sim->ClearRequests();
    }
    // One request as the simulator makes it (positions from 1).
    void Apply(const QMap<QString, QString> &P, TTouch &T) {
        const int n = int(Mirror.size());
        if (T.Kind == QLatin1String("inserttrack")) {
            const int pos = P.value(QStringLiteral("pos")).toInt();
            // After the title playing: where it plays once the step is over
            // (an insert there never moves it).
            const int at = pos == -1   ? n
                           : pos == -2 ? SimPlaying() + 1
                           : pos <= 0  ? 0
                                       : std::min(pos - 1, n);
            Mirror.insert(at, {NextId, P.value(QStringLiteral("filename"))});
            T.Ids << NextId++;
            T.Positions << pos;
        } else if (T.Kind == QLatin1String("delete")) {
            QList<int> rows;
            for (const QString &s : P.value(QStringLiteral("pos")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int i = s.trimmed().toInt() - 1;
                if (i < 0 || i >= n)
                    return; // refused as a whole
                if (!rows.contains(i))
                    rows << i;
                T.Positions << i + 1;
            }
            std::sort(rows.begin(), rows.end(), std::greater<int>());
            for (int i : rows)
                T.Ids << Mirror.takeAt(i).Id;
        } else if (T.Kind == QLatin1String("move")) {
            const int p1 = P.value(QStringLiteral("pos1")).toInt();
            const int p2 = std::clamp(P.value(QStringLiteral("pos2")).toInt(), 1, n);
            if (p1 < 1 || p1 > n)
                return;
            T.Ids << Mirror[p1 - 1].Id;
            T.Positions << p1 << p2;
            Mirror.move(p1 - 1, p2 - 1);
            T.Down = p2 > p1;
            const int at = p2 - 1 + (T.Down ? -1 : 1);
            T.Neighbour = at >= 0 && at < n ? Mirror[at].Id : -1;
        } else {
            const int i = P.value(QStringLiteral("cmd")).section(QLatin1Char(' '), 1).toInt() - 1;
            if (i >= 0 && i < n)
                T.Ids << Mirror[i].Id;
            T.Positions << i + 1;
        }
    }

    // --- The window

    QStringList GridFiles() const {
        QStringList r;
        for (int i = 0; i < Form->OnAirList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = Form->OnAirList->topLevelItem(i);
            r << it->text(1) + it->text(0); // folder and name
        }
        return r;
    }
    bool Settled() {
        return WaitFor([this] {
            return Form->PendingRefreshes() == 0 && Form->Entries()->PendingLive() == 0;
        }, 30000);
    }
    // The ids of the rows the window shows: the latest of its reads that
    // shows as the rows do.
    QList<int> ShownIds;
    void LearnShown() {
        const QStringList grid = GridFiles();
        for (int i = int(Reads.size()) - 1; i >= 0; --i)
            if (FilesOf(Reads[i]) == grid) {
                ShownIds.clear();
                for (const TEnt &e : Reads[i])
                    ShownIds << e.Id;
                Reads.clear();
                return;
            }
        Reads.clear();
        if (ShownIds.size() != grid.size())
            ShownIds.clear(); // not known: rows are chosen again after the next read
    }
    void Select(int Row) {
        QTreeWidget *l = Form->OnAirList;
        l->clearSelection();
        l->setCurrentItem(l->topLevelItem(Row));
        l->topLevelItem(Row)->setSelected(true);
    }
    int MarkRow() const {
        const int col = Form->CueColumnIndex();
        for (int i = 0; i < Form->OnAirList->topLevelItemCount(); ++i)
            if (!Form->OnAirList->topLevelItem(i)->text(col).isEmpty())
                return i;
        return -1;
    }

    void OtherHandActs(int Kind, int Pos, int File, std::ostream &Log) {
        const int n = int(Mirror.size());
        switch (TOther(Kind)) {
        case OtherInsert:
            Api(QStringLiteral("action=inserttrack&pos=%1&filename=%2")
                    .arg(Pos % (n + 1) + 1)
                    .arg(QString::fromLatin1(
                        QUrl::toPercentEncoding(QStringLiteral("D:\\Other\\Own %1.mp3").arg(NextId)))));
            break;
        case OtherNamesake:
            if (n > 0)
                Api(QStringLiteral("action=inserttrack&pos=%1&filename=%2")
                        .arg(Pos % (n + 1) + 1)
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(Mirror[File % n].File))));
            break;
        case OtherDelete:
            if (n > 1)
                Api(QStringLiteral("action=delete&pos=%1").arg(Pos % n + 1));
            break;
        case OtherStart:
            if (n > 0)
                Api(QStringLiteral("cmd=%1").arg(
                    QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("play %1").arg(Pos % n + 1)))));
            break;
        case OtherNone: break;
        case OtherClock: Sim->Control(QStringLiteral("advance=%1").arg((Pos % 200 + 1) * 1000)); break;
        }
        Log << " [other hand " << OtherNames[Kind] << " " << Pos << "/" << File << "]";
    }
    void Arm(TStall S, const QString &Kind) {
        Armed = S;
        ArmedKind = Kind;
        switch (S) {
        case AsUsual: break;
        case Refused: Sim->Control(QStringLiteral("refuse=%1&times=1").arg(Kind)); break;
        case AppliedSilent: Sim->Control(QStringLiteral("applysilent=") + Kind); break;
        case Lost: Sim->Control(QStringLiteral("ignore=") + Kind); break;
        case Slow: Sim->Control(QStringLiteral("delay=150")); break;
        case SlowLong: Sim->Control(QStringLiteral("delay=1200")); break;
        case Late: Sim->Control(QStringLiteral("late=") + Kind); break;
        case Between: Sim->Control(QStringLiteral("delay=300")); break;
        }
    }
    void Disarm() {
        Sim->Control(QStringLiteral("delay=0&refuse=&applysilent=&ignore=&late="));
        Armed = AsUsual;
    }
    // Another hand acts once the window's change has read the list for its
    // request (the simulator answers that read late), so before the request.
    void OtherHandBetween(int Kind, int Pos, int File, std::ostream &Log) {
        const bool read = WaitFor(
            [this] {
                for (const QString &r : Sim->Requests())
                    if (r.contains(QLatin1String("action=getplaylist2")) && !r.contains(QLatin1String("hand=other")))
                        return true;
                return false;
            },
            5000);
        Log << (read ? " [after the change's read]" : " [no read of the change's]");
        OtherHandActs(Kind == OtherNone || Kind == OtherClock ? OtherInsert : Kind, Pos, File, Log);
    }

    // Runs the steps on the simulator's list with Rows more rows at its
    // end; the first broken rule, or nothing.
    std::optional<std::string> Run(const std::vector<TStep> &Steps, std::ostream &Log, int Rows = 0);
    // Where an insert step's entries landed, and what was said of them; the
    // first broken rule, or nothing. Between: another hand acted between the
    // insert's read and its request; what is said is then what the list shows.
    std::optional<std::string> CheckInsert(const TAim &Aim, bool Between, std::ostream &Log);

    // The source of a drag onto the on-air list (the window's own lists).
    QObject *DragFrom = nullptr;
    // A drag dropped at At of the on-air list: the window's own rows, or
    // (Files) local files from a file manager.
    void DropOnAir(const QPoint &At, const QStringList &Files = {}) {
        QWidget *vp = Form->OnAirList->viewport();
        QMimeData mime;
        if (Files.isEmpty()) {
            mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
        } else {
            QList<QUrl> urls;
            for (const QString &f : Files)
                urls << QUrl::fromLocalFile(f);
            mime.setUrls(urls);
        }
        QDragEnterEvent enter(At, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(At, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QDropEvent drop(QPointF(At), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &drop);
    }
    // The point of the on-air list's Row (scrolled into view), or below the
    // rows (-1): the end.
    QPoint DropPoint(int Row) {
        QTreeWidget *l = Form->OnAirList;
        if (Row >= 0) {
            l->scrollToItem(l->topLevelItem(Row));
            return l->visualItemRect(l->topLevelItem(Row)).center();
        }
        l->scrollToBottom();
        const QRect last = l->visualItemRect(l->topLevelItem(l->topLevelItemCount() - 1));
        return QPoint(last.center().x(), std::min(last.bottom() + 30, l->viewport()->height() - 1));
    }

    TCurlTransport Quick{1000, 2500};
    TNotingSink Said;
    THookedDialogs Hooked;
};

std::optional<std::string> OnAirRandomTest::Run(const std::vector<TStep> &Steps, std::ostream &Log, int Rows) {
    Sim->Control(QStringLiteral("reset"));
    Sim->Control(QStringLiteral("hold=1"));
    // A long list: rows of their own, every tenth a namesake of the jingle.
    for (int i = 0; i < Rows; ++i)
        Api(QStringLiteral("action=inserttrack&pos=-1&filename=%1")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(i % 10 == 9 ? QStringLiteral("D:\\Jingles\\Station ID.mp3")
                                                                              : QStringLiteral("D:\\Long\\Row %1.mp3").arg(i)))));
    if (Rows > 0)
        Log << "\n" << Rows << " rows more";
    Mirror.clear();
    for (const QString &f : SimFiles())
        Mirror.append({NextId++, f});
    Sim->ClearRequests();
    // A fresh window on the list as it is.
    if (Said.Inner)
        SetStatusSink(Said.Inner);
    Form.reset();
    ResetMainState();
    Form = std::make_unique<TMainForm>();
    Said.Inner = &StatusSink();
    SetStatusSink(&Said);
    Sim->Install(false); // the window handed its (empty) profile to the backend at its start
    // The poll runs: the header and the list are read when it comes due.
    Form->SetTabOnAirPLVisible(true);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    // The song list's rows, added before its page shows (so it lists nothing).
    Form->SetPanelDir(QStringLiteral("PnlSong"), SongFolder);
    for (const QString &n : Songs) {
        auto *it = new QTreeWidgetItem({n});
        SetRowImage(it, ImgSong);
        Form->ListSong->addTopLevelItem(it);
    }
    Form->PageCtrlSrc->setCurrentWidget(Form->TabSong);
    Form->Entries()->DragSourceOf = [this](const QDropEvent *) { return DragFrom; };
    // The station's files in a local folder (E:), its upload folder for
    // files dropped from outside; the listeners' requests name files on
    // drive D:, which the station maps too.
    const QString station = Dir.File(QStringLiteral("station"));
    QDir().mkpath(station + QStringLiteral("/Music"));
    for (const QString &n : Songs)
        WriteFile(station + QStringLiteral("/Music/") + n);
    TFileServerSettings server;
    server.Mode = fmLocal;
    server.Host = station;
    server.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), station + QLatin1Char('/')},
                    {QStringLiteral("/"), QStringLiteral("D:\\"), station + QLatin1Char('/')}};
    SetRootMaps(server.Roots);
    MainFileServer().Configure(server);
    UsrUploadDir = QStringLiteral("/upload/");
    Form->BOSS_Site = Sim->Site();
    Form->BOSS_User = Sim->User();
    Form->BOSS_Pass = Sim->Password();
    // The header shows, as with a profile whose RadioBOSS is set up: the
    // poll runs when it comes due.
    Form->SetPnlTopVisible(true);
    for (const QString &n : Outside)
        WriteFile(Dir.File(QStringLiteral("outside/") + n));
    Form->show();
    QTreeWidget *l = Form->OnAirList;
    l->setFocus();
    Reads.clear();
    ShownIds.clear();
    ReadOnAir();
    Replay();
    LearnShown();
    int markId = -1; // the entry the presenter marked (-1: the mark is the window's own)

    auto fail = [&Log](const std::string &What) {
        Log << "\n  BROKEN: " << What << "\n";
        return std::optional<std::string>(What);
    };
    for (const TStep &raw : Steps) {
        TStep s = raw;
        s.resize(8, 0);
        const TStepKind kind = KindOf(s[0]);
        const int n = int(ShownIds.size());
        const bool rowsKnown = n > 0 && n == l->topLevelItemCount();
        const int row = rowsKnown ? s[1] % n : -1;
        const int other = OtherOf(s[3]);
        const TStall stall = StallOf(s[6]);
        // Another hand between the change's read and its request: the entry
        // touched may be another one, and what is said must be what the list
        // shows then.
        const bool between = stall == Between;
        Log << "\n" << StepNames[kind];
        if (row >= 0 && kind < KeyKinds && kind != F5 && kind != OtherHand && kind != Clock && kind != MarkStart &&
            kind != MarkMove)
            Log << " row " << row + 1;
        QList<int> chosen;       // the entries the request may touch
        int neighbour = -1;      // a move: the entry it goes past
        bool down = false;
        struct TMoveAim {
            int Id, Neighbour;
            bool Down;
        };
        QList<TMoveAim> moves; // two moves at once
        std::optional<TAim> aim; // an insert: where it was aimed
        Touched.clear();
        Said.Shown.clear();
        switch (kind) {
        case F5:
            QTest::keyClick(l, Qt::Key_F5);
            break;
        case Delete:
        case Start: {
            if (row < 0)
                continue;
            const bool yes = s[2] % 3 != 0;
            Log << (yes ? " Yes" : " No");
            Select(row);
            chosen << ShownIds[row];
            const QString armKind = kind == Delete ? QStringLiteral("delete") : QStringLiteral("play");
            Hooked.Answers = {yes ? mrYes : mrNo};
            Hooked.WhileAsked = [this, other, s, stall, armKind, &Log] {
                if (stall != Between)
                    OtherHandActs(other, s[4], s[5], Log);
                Arm(stall, armKind);
            };
            if (kind == Delete)
                QTest::keyClick(l, Qt::Key_Delete);
            else
                Form->PLStart1Execute();
            if (between && yes && !Hooked.WhileAsked)
                OtherHandBetween(other, s[4], s[5], Log);
            if (Hooked.WhileAsked) { // not asked: the row is not one that can be
                Hooked.WhileAsked = nullptr;
                Hooked.Answers.clear();
                Log << " (not asked)";
            } else if (stall != AsUsual) {
                Log << " answer " << StallNames[stall];
            }
            if (!yes)
                chosen.clear();
            break;
        }
        case Move: {
            if (row < 0)
                continue;
            down = s[2] % 2 == 1;
            Log << (down ? " down" : " up");
            if (down ? row + 1 >= n : row == 0)
                continue;
            Select(row);
            chosen << ShownIds[row];
            neighbour = ShownIds[row + (down ? 1 : -1)];
            if (!between)
                OtherHandActs(other, s[4], s[5], Log);
            Arm(stall, QStringLiteral("move"));
            Log << " answer " << StallNames[stall];
            if (down)
                Form->PLDown1Execute();
            else
                Form->PLUp1Execute();
            if (between)
                OtherHandBetween(other, s[4], s[5], Log);
            break;
        }
        case Overlap: {
            // The second goes while the first waits for its answer.
            if (!rowsKnown || n < 3)
                continue;
            const int r1 = row;
            const int r2 = s[7] % n == r1 ? (r1 + 1) % n : s[7] % n;
            const bool d1 = s[2] % 2 == 1, d2 = s[2] / 2 % 2 == 1;
            if ((d1 ? r1 + 1 >= n : r1 == 0) || (d2 ? r2 + 1 >= n : r2 == 0))
                continue;
            Log << " row " << r1 + 1 << (d1 ? " down" : " up") << ", row " << r2 + 1 << (d2 ? " down" : " up");
            Arm(Slow, QStringLiteral("move"));
            for (const auto &[r, d] : {std::pair{r1, d1}, std::pair{r2, d2}}) {
                Select(r);
                chosen << ShownIds[r];
                moves << TMoveAim{ShownIds[r], ShownIds[r + (d ? 1 : -1)], d};
                if (d)
                    Form->PLDown1Execute();
                else
                    Form->PLUp1Execute();
            }
            break;
        }
        case Poll: {
            const quint64 before = Form->PlaybackGeneration();
            RefreshTicks = 0;
            if (!WaitFor([this, before] { return Form->PlaybackGeneration() > before; }, 5000))
                return fail("the poll did not come");
            break;
        }
        case MarkSet:
            if (row < 0)
                continue;
            Select(row);
            Form->MarkSelected();
            if (!Form->CueState().MarkIsAuto && MarkRow() == row)
                markId = ShownIds[row];
            break;
        case MarkMove:
            QTest::keyClick(l, s[2] % 2 ? Qt::Key_Down : Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
            if (const int m = MarkRow(); m >= 0 && rowsKnown && !Form->CueState().MarkIsAuto)
                markId = ShownIds[m];
            break;
        case MarkStart: {
            const int m = MarkRow();
            if (m >= 0 && rowsKnown)
                chosen << (markId >= 0 && !Form->CueState().MarkIsAuto ? markId : ShownIds[m]);
            Log << " (marked #" << chosen.value(0, -1) << ")";
            if (!between)
                OtherHandActs(other, s[4], s[5], Log);
            Arm(stall, QStringLiteral("play"));
            Log << " answer " << StallNames[stall];
            QTest::keyClick(l, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
            if (between)
                OtherHandBetween(other, s[4], s[5], Log);
            break;
        }
        case OtherHand:
            OtherHandActs(other == OtherNone ? OtherNamesake : other, s[4], s[5], Log);
            break;
        case Clock:
            Sim->Control(QStringLiteral("advance=%1").arg((s[4] % 200 + 1) * 1000));
            Log << " +" << s[4] % 200 + 1 << " s";
            break;
        case AddSongs:
        case DropSongs: {
            TAim a;
            a.Place = kind == AddSongs ? TAim::TPlace(s[2] % 4) : s[2] % 3 == 0 ? TAim::End : TAim::Before;
            if (a.Place == TAim::Before || a.Place == TAim::After) {
                if (row < 0)
                    continue;
                a.Anchor = ShownIds[row];
                Log << " " << PlaceNames[a.Place] << " row " << row + 1;
            } else {
                Log << " " << PlaceNames[a.Place];
            }
            QTreeWidget *songs = Form->ListSong;
            songs->clearSelection();
            const int one = s[7] % 2;
            for (int i = 0; i < songs->topLevelItemCount(); ++i)
                if (s[5] % 2 == 1 || i == one) {
                    songs->topLevelItem(i)->setSelected(true);
                    a.Files << SongFile(i);
                }
            if (kind == AddSongs && row >= 0)
                Select(row);
            const bool reads = a.Place == TAim::Before || a.Place == TAim::After;
            if (!(between && reads))
                OtherHandActs(other, s[4], s[5], Log);
            Arm(stall, QStringLiteral("inserttrack"));
            Log << " answer " << StallNames[stall];
            if (kind == AddSongs) {
                static const char *const actions[] = {"TrkAddBef1", "TrkAddAft1", "TrkAddNext1", "TrkAppend1"};
                Form->Action(QLatin1String(actions[a.Place]))->trigger();
            } else {
                DragFrom = songs;
                DropOnAir(DropPoint(a.Place == TAim::Before ? row : -1));
                DragFrom = nullptr;
            }
            if (between && reads)
                OtherHandBetween(other, s[4], s[5], Log);
            aim = a;
            break;
        }
        case Request: {
            TAim a;
            a.Place = TAim::TPlace(s[2] % 4); // as the dialog's places: before, after, next, end
            if (a.Place == TAim::Before || a.Place == TAim::After) {
                if (row < 0)
                    continue;
                a.Anchor = ShownIds[row];
            }
            if (row >= 0)
                Select(row);
            auto *concern = Form->findChild<TReqMsgConcern *>();
            if (!concern)
                return fail("the window has no request dialog");
            TSongReqForm dlg(*concern, GetBackend()->Requests(), Form.get());
            dlg.show();
            if (!WaitFor([&dlg] { return dlg.Loads() >= 1 && !dlg.Busy(); }))
                return fail("the request dialog did not load");
            const int count = dlg.List()->topLevelItemCount();
            if (count == 0 || int(dlg.State().Reqs.size()) != count)
                continue;
            const int r = s[5] % count;
            const bool note = s[7] % 2 == 1;
            (note ? dlg.RbNote() : dlg.RbTTS())->click();
            dlg.List()->clearSelection();
            dlg.List()->setCurrentItem(dlg.List()->topLevelItem(r));
            dlg.List()->topLevelItem(r)->setSelected(true);
            const TSongRequest req = dlg.State().Reqs.at(r);
            if (!req.Message.trimmed().isEmpty())
                a.Files << (note ? req.Message + QStringLiteral(".comment") : QStringLiteral("tts=") + req.Message);
            a.Files << req.FileName;
            Log << " " << req.FileName.section(QLatin1Char('\\'), -1).toStdString() << (note ? " (note)" : " (speech)")
                << " " << PlaceNames[a.Place];
            if (row >= 0)
                Log << " row " << row + 1;
            const bool reads = a.Place == TAim::Before || a.Place == TAim::After;
            if (!(between && reads))
                OtherHandActs(other, s[4], s[5], Log);
            Arm(stall, QStringLiteral("inserttrack"));
            Log << " answer " << StallNames[stall];
            // Asked afterwards whether to take the request off RadioBOSS's list: No.
            Hooked.Answers = {mrNo, mrNo};
            dlg.InsertSelectedRequests(a.Place);
            if (between && reads)
                OtherHandBetween(other, s[4], s[5], Log);
            const bool done = WaitFor([&dlg] { return !dlg.Busy(); }, 30000);
            Hooked.Answers.clear();
            if (!done)
                return fail("the request dialog did not settle");
            aim = a;
            break;
        }
        case Wizard: {
            TAim a;
            const bool cancel = s[2] % 3 == 0;
            if (row >= 0 && s[7] % 3 != 0) {
                a.Place = TAim::Before; // the line goes where the row chosen stands
                a.Anchor = ShownIds[row];
                Select(row);
                Log << " at row " << row + 1;
            } else {
                l->clearSelection();
                Log << " no row";
            }
            Log << (cancel ? " cancelled" : " setvol 80");
            if (!cancel)
                a.Files << QStringLiteral("setvol 80.command");
            // Other hands act while the wizard is open; then it closes.
            bool opened = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto *w = qobject_cast<TCmdWizForm *>(QApplication::activeModalWidget());
                if (!w || opened)
                    return;
                opened = true;
                if (!between || a.Place != TAim::Before)
                    OtherHandActs(other, s[4], s[5], Log);
                Arm(stall, QStringLiteral("inserttrack"));
                Log << " answer " << StallNames[stall];
                if (cancel) {
                    w->reject();
                } else {
                    w->LoadLine(QStringLiteral("setvol 80"));
                    w->BtnOk()->click();
                }
            });
            watch.start(5);
            Form->Action(QStringLiteral("PLInsComm1"))->trigger();
            watch.stop();
            if (!opened)
                return fail("the command wizard did not open");
            if (between && a.Place == TAim::Before && !cancel)
                OtherHandBetween(other, s[4], s[5], Log);
            aim = a;
            break;
        }
        case FilesDropped: {
            TAim a;
            a.Place = s[2] % 3 == 0 || row < 0 ? TAim::End : TAim::Before;
            if (a.Place == TAim::Before)
                a.Anchor = ShownIds[row];
            Log << " " << PlaceNames[a.Place];
            if (a.Place == TAim::Before)
                Log << " row " << row + 1;
            // Each upload takes its own name: the folder holds none of them.
            QDir(station + QStringLiteral("/upload")).removeRecursively();
            QDir().mkpath(station + QStringLiteral("/upload"));
            QStringList files;
            for (int i = 0; i < Outside.size(); ++i)
                if (s[5] % 2 == 1 || i == s[7] % 2) {
                    files << Dir.File(QStringLiteral("outside/") + Outside[i]);
                    a.Files << UploadedFile(i);
                }
            if (!(between && a.Place == TAim::Before))
                OtherHandActs(other, s[4], s[5], Log);
            Arm(stall, QStringLiteral("inserttrack"));
            Log << " answer " << StallNames[stall];
            if (l->topLevelItemCount() == 0)
                continue;
            DropOnAir(DropPoint(a.Place == TAim::Before ? row : -1), files);
            // The window takes the files once the drop is over: it says that they go up.
            if (!WaitFor([this] { return !Said.Shown.isEmpty(); }))
                return fail("the window did not take the files dropped");
            if (between && a.Place == TAim::Before)
                OtherHandBetween(other, s[4], s[5], Log);
            aim = a;
            break;
        }
        case StepKinds: break;
        }
        if (!Settled())
            return fail("the window did not settle");
        // Made after the window gave up on it: now, with nothing else between.
        if (Armed == Late)
            Sim->Control(QStringLiteral("latego"));
        Replay();
        Disarm();
        Log << "\n  sim: " << Show(Mirror).toStdString();

        // An insert: its entries only, where they were aimed.
        if (aim) {
            if (const std::optional<std::string> broken = CheckInsert(*aim, between, Log))
                return fail(*broken);
            Touched.clear(); // checked
        }
        // Every request acts only on the entry chosen, or nothing changes.
        for (const TTouch &t : Touched) {
            Log << "\n  window: " << t.Kind.toStdString() << " touched";
            for (int id : t.Ids)
                Log << " #" << id;
            if (t.Kind == QLatin1String("inserttrack"))
                return fail("the window put in an entry nobody asked for");
            // Another hand between the read and the request may have made
            // it act on another entry: what is said is checked below.
            for (int id : t.Ids)
                if (!chosen.contains(id) && !between)
                    return fail("a request touched #" + std::to_string(id) + ", not the entry chosen");
            if (t.Kind == QLatin1String("move") && !t.Ids.isEmpty() && !between) {
                const bool aimed = kind == Overlap ? std::any_of(moves.cbegin(), moves.cend(), [&t](const TMoveAim &M) {
                    return M.Id == t.Ids.first() && M.Neighbour == t.Neighbour && M.Down == t.Down;
                })
                                                   : t.Down == down && t.Neighbour == neighbour;
                if (!aimed)
                    return fail("the entry moved past #" + std::to_string(t.Neighbour) + ", not the one chosen");
            }
            if ((kind == Delete && t.Kind != QLatin1String("delete")) ||
                ((kind == Start || kind == MarkStart) && t.Kind != QLatin1String("play")) ||
                ((kind == Move || kind == Overlap) && t.Kind != QLatin1String("move")) ||
                (kind != Delete && kind != Start && kind != MarkStart && kind != Move && kind != Overlap))
                return fail("a request of another kind than the key's");
        }
        // What is said of it: done and where, as RadioBOSS made it; refused;
        // or that RadioBOSS did not answer.
        const QString said = Said.Shown.join(QStringLiteral(" // "));
        for (const TTouch &t : Touched) {
            if (t.Ids.isEmpty() && t.Got == AsUsual)
                continue; // not made (a position gone meanwhile): the peer's words
            // The list read after the answer may show the change elsewhere
            // (another hand in between, the other move at once): then where
            // the entry stands is said, from that list.
            if ((between || kind == Overlap) && (t.Got == AsUsual || t.Got == Slow || t.Got == SlowLong) &&
                said.contains(Meanwhile))
                continue;
            QString expected;
            switch (t.Got) {
            case AsUsual:
            case Slow:
            case SlowLong:
            case Between:
                expected = t.Kind == QLatin1String("delete")
                               ? QStringLiteral("an Position %1 gelöscht").arg(t.Positions.value(0))
                           : t.Kind == QLatin1String("move") ? QStringLiteral("von Position %1 nach %2 verschoben")
                                                                   .arg(t.Positions.value(0))
                                                                   .arg(t.Positions.value(1))
                                                             : QStringLiteral(" gestartet");
                break;
            case Refused:
                expected = t.Kind == QLatin1String("delete") ? QStringLiteral("nicht gelöscht")
                           : t.Kind == QLatin1String("move") ? QStringLiteral("nicht verschoben")
                                                              : QStringLiteral("nicht gestartet");
                break;
            case AppliedSilent:
            case Late:
            case Lost: expected = QStringLiteral("RadioBOSS antwortet nicht"); break;
            }
            if (kind == Overlap && t.Kind == QLatin1String("move") && t.Got != Refused)
                expected = QStringLiteral("von Position %1 nach ").arg(t.Positions.value(0));
            if (!said.contains(expected))
                return fail("said \"" + said.toStdString() + "\", not \"" + expected.toStdString() + "\"");
        }
        // Another hand in between: what is said is what the list shows.
        if (between && !chosen.isEmpty()) {
            const int at = RowOfId(Mirror, chosen.first());
            static const QRegularExpression standsAt(QStringLiteral("steht (?:jetzt|noch) an Position (\\d+)"));
            const QRegularExpressionMatch m = standsAt.match(said);
            if (said.contains(Meanwhile) && m.hasMatch() && m.captured(1).toInt() != at + 1)
                return fail("said \"" + said.toStdString() + "\", the entry stands on row " + std::to_string(at + 1));
            // Said as moved (a move refused says "nicht verschoben" and
            // moved nothing: no neighbour is promised then).
            static const QRegularExpression movedTo(QStringLiteral("von Position \\d+ nach \\d+ verschoben"));
            if (!said.contains(Meanwhile) && kind == Move && said.contains(movedTo)) {
                const int beside = at + (down ? -1 : 1);
                if (at < 0 || beside < 0 || beside >= Mirror.size() || Mirror[beside].Id != neighbour)
                    return fail("said \"" + said.toStdString() + "\", the entry is not beside the one chosen");
            }
            // Said as deleted (a delete refused says "nichts gelöscht" and
            // took nothing out).
            static const QRegularExpression deleted(QStringLiteral("(?<!nichts )(?<!nicht )gelöscht"));
            if (!said.contains(Meanwhile) && kind == Delete && said.contains(deleted) && at >= 0)
                return fail("said \"" + said.toStdString() + "\", the entry is still there");
            // Said as started (a start refused says "nicht gestartet").
            static const QRegularExpression started(QStringLiteral("(?<!nicht) gestartet"));
            if (!said.contains(Meanwhile) && (kind == Start || kind == MarkStart) && said.contains(started) &&
                at != SimPlaying())
                return fail("said \"" + said.toStdString() + "\", the entry chosen does not play");
        }
        LearnShown();
        // After F5 the window shows the list as it is.
        if (kind == F5 && GridFiles() != FilesOf(Mirror))
            return fail("shown: " + GridFiles().join(QLatin1Char('|')).toStdString() + "; " +
                        "after F5 the window shows another list than RadioBOSS's");
        // ... and marks as played only what was played by then: the playing
        // row plays (a row that is no file, as a spoken message, keeps its
        // kind's image), the rows after it are still to come.
        if (kind == F5 && GridFiles() == FilesOf(Mirror)) {
            const int playing = SimPlaying();
            for (int r = std::max(playing, 0); r < l->topLevelItemCount(); ++r) {
                const int img = RowImage(l->topLevelItem(r));
                const bool file = IsFileEntry(EntryKind(Mirror[r].File));
                if (r == playing ? file && img != ImgPlaying : img == ImgPlayed || img == ImgPlaying)
                    return fail("after F5 row " + std::to_string(r + 1) + " is shown " +
                                (img == ImgPlayed ? "played" : img == ImgPlaying ? "playing" : "as still to come") +
                                ", RadioBOSS plays row " + std::to_string(playing + 1));
            }
        }
        if (FilesOf(Mirror) != SimFiles())
            return fail("the model lost track of the simulator's list");
        Sim->ClearRequests();
        // The presenter's own mark stays on its entry, or is dropped.
        if (Form->CueState().MarkIsAuto || MarkRow() < 0) {
            markId = -1;
        } else if (markId >= 0 && ShownIds.size() == l->topLevelItemCount() &&
                   ShownIds.value(MarkRow()) != markId) {
            return fail("the cue mark stands on #" + std::to_string(ShownIds.value(MarkRow())) + ", marked was #" +
                        std::to_string(markId));
        }
    }
    return std::nullopt;
}

std::optional<std::string> OnAirRandomTest::CheckInsert(const TAim &Aim, bool Between, std::ostream &Log) {
    QList<int> in; // the entries put in, as they went
    bool silent = false, refused = false, answered = false;
    for (const TTouch &t : Touched) {
        Log << "\n  window: " << t.Kind.toStdString() << " put in";
        for (int id : t.Ids)
            Log << " #" << id << " at " << t.Positions.value(0);
        if (t.Kind != QLatin1String("inserttrack"))
            return "a request of another kind than the insert's";
        in << t.Ids;
        silent = silent || t.Got == AppliedSilent || t.Got == Lost || t.Got == Late;
        refused = refused || t.Got == Refused;
        answered = answered ||
                   ((t.Got == AsUsual || t.Got == Slow || t.Got == SlowLong || t.Got == Between) && !t.Ids.isEmpty());
    }
    const QString said = Said.Shown.join(QStringLiteral(" // "));
    // Put in elsewhere while another hand acted: said from the list.
    const bool elsewhere = Between && said.contains(Meanwhile);
    QList<int> rows;
    for (int id : in) {
        const int r = RowOfId(Mirror, id);
        if (r < 0)
            return "an entry put in is gone at once";
        if (!Aim.Files.contains(Mirror[r].File))
            return "the window put in " + Mirror[r].File.toStdString() + ", an entry nobody asked for";
        rows << r;
    }
    std::sort(rows.begin(), rows.end());
    if (!rows.isEmpty() && !elsewhere) {
        // Together, in their order.
        QStringList went;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i] != rows.first() + i)
                return "the entries put in do not stand together";
            went << Mirror[rows[i]].File;
        }
        for (qsizetype from = 0; const QString &f : went) {
            from = Aim.Files.indexOf(f, from);
            if (from < 0)
                return "the entries put in stand in another order than asked";
            ++from;
        }
        // Where they were aimed, and where they will air.
        const int playing = SimPlaying();
        Log << " (RadioBOSS plays row " << playing + 1 << ")";
        if (rows.first() <= playing)
            return "put in at row " + std::to_string(rows.first() + 1) + ", in the played part: RadioBOSS plays row " +
                   std::to_string(playing + 1);
        switch (Aim.Place) {
        case TAim::Before:
            if (rows.last() + 1 >= Mirror.size() || Mirror[rows.last() + 1].Id != Aim.Anchor)
                return "put in elsewhere than right before #" + std::to_string(Aim.Anchor);
            break;
        case TAim::After:
            if (rows.first() == 0 || Mirror[rows.first() - 1].Id != Aim.Anchor)
                return "put in elsewhere than right after #" + std::to_string(Aim.Anchor);
            break;
        case TAim::Next:
            if (rows.first() != playing + 1)
                return "put in elsewhere than right after the title playing";
            break;
        case TAim::End:
            if (rows.last() != Mirror.size() - 1)
                return "put in elsewhere than at the end";
            break;
        }
    }
    // What is said: that it went in, that RadioBOSS refused or did not
    // answer; never that something went in when nothing did.
    Log << "\n  said: " << said.toStdString();
    if (answered && !SaidInserted(Said.Shown) && !elsewhere)
        return "said \"" + said.toStdString() + "\", not that the entries went in";
    if (refused && !said.contains(QStringLiteral("nicht eingefügt")))
        return "said \"" + said.toStdString() + "\", not that RadioBOSS refused";
    if (silent && !said.contains(QStringLiteral("RadioBOSS antwortet nicht")))
        return "said \"" + said.toStdString() + "\", not that RadioBOSS did not answer";
    if (in.isEmpty() && !silent && SaidInserted(Said.Shown))
        return "said \"" + said.toStdString() + "\" while nothing went in";
    return std::nullopt;
}
} // namespace

// Random keys and other hands; the suite runs one fixed seed (RC_PARAMS in
// the build), a bounded number of cases.
TEST_F(OnAirRandomTest, EveryRequestActsOnTheEntryChosenOrOnNothing) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    const bool ok = rc::check("on-air keys against the simulator", [this] {
        // Half the steps are inserts (one in six of them files from
        // outside); one in six of the other hands moves the clock.
        // One in ten steps is two moves at once or a poll; one in four
        // changes meets RadioBOSS late or another hand in between.
        const auto step = rc::gen::map(
            rc::gen::tuple(rc::gen::container<TStep>(8, rc::gen::inRange(0, 1000)), rc::gen::inRange(0, 72),
                           rc::gen::inRange(0, 40)),
            [](std::tuple<TStep, int, int> T) {
                auto &[s, kind, late] = T;
                if (late % 10 == 0)
                    s[0] += 3000;
                else if (kind % 12 == 1)
                    s[0] += 2000;
                else if (kind % 2 == 1)
                    s[0] += 1000;
                if (kind / 12 == 0)
                    s[3] += 1000;
                if (late % 4 == 1)
                    s[6] += 1000;
                return s;
            });
        // One case in five on a list of a few hundred rows.
        const int rows = *rc::gen::inRange(0, 5) == 0 ? *rc::gen::inRange(150, 301) : 0;
        const auto steps = *rc::gen::container<std::vector<TStep>>(*rc::gen::inRange(1, 14), step);
        std::ostringstream log;
        const std::optional<std::string> broken = Run(steps, log, rows);
        RC_LOG() << log.str() << "\n";
        if (qEnvironmentVariableIsSet("KV_ONAIR_TRACE")) // every case's steps, to see what the seed covers
            std::fprintf(stderr, "%s\n----\n", log.str().c_str());
        RC_ASSERT(!broken.has_value());
    });
    EXPECT_TRUE(ok);
}

// Cases the random test found, kept as they were drawn (each step: its kind
// and choices, as the random test reads them).
TEST_F(OnAirRandomTest, CasesFoundByTheRandomTest) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    struct TCase {
        const char *Name;
        std::vector<TStep> Steps;
        int Rows = 0; // rows more at the list's end
    };
    const TCase cases[] = {
        // A delete is said with its place, and then the mark's drop is said:
        // both are said, the second does not take back the first.
        {"a namesake put in above the mark, then a row deleted",
         {{549, 754, 254, 684, 678, 780, 172, 408},
          {634, 275, 435, 82, 30, 120, 441, 590},
          {538, 739, 730, 381, 769, 484, 550, 555},
          {143, 440, 275, 128, 148, 625, 695, 675},
          {473, 607, 364, 625, 812, 309, 517, 336},
          {1, 243, 427, 585, 238, 25, 411, 720}}},
        // The presenter moves a namesake past the marked entry: every row's
        // file stays as it was, the mark stays on its row.
        {"a namesake moved past the marked entry",
         {{21, 292, 93, 75, 903, 594, 822, 575},
          {759, 746, 970, 796, 587, 291, 159, 844},
          {931, 895, 15, 710, 162, 682, 213, 250},
          {890, 339, 464, 521, 727, 713, 302, 924},
          {988, 768, 711, 978, 892, 506, 186, 29},
          {498, 48, 639, 293, 73, 245, 359, 229}}},
        // A refused move: nothing changes, and the model knows it.
        {"a move refused", {{57, 1, 0, 0, 0, 0, 164, 0}}},
        // A request's greeting refused while its title went in before the
        // row chosen: the title airs without it, and that is said.
        {"a request's greeting refused", {{0, 0, 0, 1000, 0, 0, 0, 0}, {1000, 1, 0, 1000, 0, 0, 44, 0}}},
        // Seed 8 of the generator before the poll and the later kinds: a
        // request's spoken message after the title playing, the clock on
        // until it plays, F5 (a spoken message keeps its kind's image).
        {"a request's spoken message plays (seed 8)",
         {{3, 0, 3, 1000, 9, 0, 0, 0},
          {0, 0, 0, 1000, 0, 0, 0, 0},
          {1000, 0, 21, 0, 0, 0, 0, 0},
          {1000, 0, 0, 1000, 192, 0, 0, 0},
          {0, 0, 0, 1000, 0, 0, 0, 0}}},
        // The same with the request's note: a comment in the list, which the
        // clock passes over.
        {"a request's note is passed over (seed 8)",
         {{3, 0, 3, 1000, 9, 0, 0, 0},
          {0, 0, 0, 1000, 0, 0, 0, 0},
          {1000, 0, 21, 0, 0, 0, 0, 1},
          {1000, 0, 0, 1000, 192, 0, 0, 0},
          {0, 0, 0, 1000, 0, 0, 0, 0}}},
        // Seed 8 of today's generator: files from outside dropped before a
        // row while another hand puts its own file in right there after the
        // change's read: the drop's outcome comes from the list read after
        // it, so it says where the files landed (it said them put in as
        // aimed).
        {"files dropped before a row, another hand's file put in there meanwhile (seed 8)",
         {{2232, 341, 31, 1405, 157, 315, 1361, 386}}},
        // Seed 1610404974: a song request before a row while another hand
        // puts its own file in at the top after the change's read: the
        // request dialog said the place aimed at, the list shows the
        // request one row higher.
        {"a song request before a row, another hand's file put in at the top meanwhile (seed 1610404974)",
         {{3000, 0, 0, 1000, 0, 0, 0, 0}, {1000, 2, 0, 1000, 0, 0, 1034, 0}},
         216},
        // Seed 852646518: a move up past the title playing is refused before
        // anything goes ("nicht verschoben") while another hand puts its file
        // in at the top: nothing moved, so nothing need stand beside the row
        // chosen.
        {"a move up past the title playing refused, another hand meanwhile (seed 852646518)",
         {{3000, 0, 0, 1000, 0, 0, 0, 0}, {3000, 0, 0, 1000, 0, 0, 0, 0}, {660, 22, 0, 1000, 0, 0, 1130, 0}}},
        // Seed 88: two songs dropped before a row holding the first of them,
        // another hand's delete above it while the old list is still shown:
        // they went in right before it, and the list read after shows just
        // that, though the two namesakes side by side leave open which is
        // the row aimed at (it said the place could not be told).
        {"songs dropped before a namesake of theirs, another hand's delete above (seed 88)",
         {{1193, 109, 243, 1514, 82, 373, 1172, 424},
          {2228, 238, 114, 1457, 5, 127, 1027, 424},
          {3098, 446, 472, 554, 281, 284, 544, 658},
          {646, 218, 264, 84, 576, 351, 142, 302},
          {269, 513, 528, 379, 260, 536, 1637, 30},
          {1366, 127, 79, 37, 91, 291, 387, 465}}},
        // Files dropped before a row while namesakes of theirs stand above
        // and another hand puts its own file in further up: they went in
        // where aimed, and are said so (it said their place could not be
        // told).
        {"files dropped below namesakes of theirs, another hand's file put in above (seed 571234319)",
         {{1150, 332, 203, 364, 117, 112, 56, 185},
          {1234, 165, 330, 1165, 274, 413, 436, 306},
          {149, 122, 395, 142, 252, 416, 1378, 137},
          {2223, 232, 121, 123, 18, 317, 1154, 29},
          {2268, 109, 413, 220, 9, 393, 48, 362}}},
        // The title playing chosen for a delete, another hand in between: the
        // delete is refused and said as nothing deleted, which is no
        // promise that the entry went (seed 1616269148).
        {"the title playing deleted, refused as nothing deleted (seed 1616269148)", {{82, 0, 1, 1000, 0, 0, 1136, 0}}},
        // A delete RadioBOSS confirmed while another hand put a namesake in
        // right after the entry: the chosen entry went, its namesake stands
        // where it stood and the list reads as before. It was said as still
        // standing there; the list cannot tell which one it is.
        {"a delete confirmed, another hand's namesake in its place (seed 1616269148)",
         {{82, 65, 1, 16, 3, 191, 1136, 0}}},
        // The same with the namesake put in further down: the entry said as
        // still standing where the namesake stands.
        {"a delete confirmed, another hand's namesake put in further down (seed 1616269148)",
         {{325, 114, 77, 121, 149, 254, 1136, 10}}},
        // A command chosen for a start while another hand put its own file in
        // at the top: the request started the entry above it, which was said
        // as the command started (seed 1093495526).
        {"a command started, another hand's file put in above (seed 1093495526)", {{569, 32, 1, 1000, 0, 0, 1280, 0}}},
        // The last row chosen for a start while another hand took a row out:
        // RadioBOSS refuses the position, said as not started, which is no
        // promise that the entry plays (seed 1093495526).
        {"the last row started, another hand's delete above, refused (seed 1093495526)",
         {{569, 279, 343, 407, 459, 91, 1400, 254},
          {546, 506, 496, 12, 148, 617, 172, 427},
          {1228, 2, 590, 590, 271, 15, 1178, 286}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::ostringstream log;
        const std::optional<std::string> broken = Run(c.Steps, log, c.Rows);
        EXPECT_FALSE(broken.has_value()) << log.str();
    }
}

// The request dialog's and the message dialog's inserts beside a row of the
// on-air list: what they say comes from the list read after the insert, as
// for the window's own inserts. Another hand putting its file in at the top
// between the insert's read and its request: the dialog says that the list
// changed meanwhile and where its entry stands, never the row aimed at.
TEST_F(OnAirRandomTest, TheRequestDialogsSayTheirInsertsFromTheListReadAfter) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    // The message dialog's folder on the station's file server, and its watcher.
    const QString station = Dir.File(QStringLiteral("station"));
    const QString message = QStringLiteral("Gruss_2024-05-17__10-00-00.mp3");
    WriteFile(station + QStringLiteral("/Messages/") + message);
    TIniFile ini(Dir.File(QStringLiteral("Servers.ini")));
    ini.WriteString(QStringLiteral("Server:Test"), QStringLiteral("Msg-Folder"), QStringLiteral("/Messages"));
    TMsgWatchFileHost watchHost([&ini] { return &ini; }, [] { return false; });
    TMsgWatch watch;
    watch.SetHost(&watchHost);
    struct TCase {
        const char *Name;
        bool Message; // the message dialog, else the request dialog
        int Place;    // ipBefore or ipAfter the list's third row
        bool Between; // another hand puts its file in at the top meanwhile
    };
    const TCase cases[] = {
        {"a request before a row, another hand meanwhile", false, ipBefore, true},
        {"a request after a row", false, ipAfter, false},
        {"a message after a row, another hand meanwhile", true, ipAfter, true},
        {"a message before a row", true, ipBefore, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::ostringstream log;
        ASSERT_FALSE(Run({}, log).has_value()) << log.str();
        QTreeWidget *l = Form->OnAirList;
        ASSERT_GE(l->topLevelItemCount(), 4);
        const int row = 2;
        const QString aimed = l->topLevelItem(row)->text(0);
        Select(row);
        auto *concern = Form->findChild<TReqMsgConcern *>();
        ASSERT_NE(concern, nullptr);
        std::unique_ptr<TSongReqForm> req;
        std::unique_ptr<TMsgForm> msg;
        QString file; // what goes in, as the list names it
        if (c.Message) {
            watch.Setup(QStringLiteral("Server:Test"));
            msg = std::make_unique<TMsgForm>(*concern, watch, Form.get());
            msg->show();
            ASSERT_TRUE(WaitFor([&] { return !msg->Waiting() && msg->List()->topLevelItemCount() == 1; }));
            msg->List()->topLevelItem(0)->setSelected(true);
            file = QStringLiteral("E:\\Messages\\") + message;
        } else {
            // A request of a file the list holds nowhere else: its place is told by the list alone.
            file = SongFile(0);
            ASSERT_FALSE(SimFiles().contains(file));
            ASSERT_TRUE(GetBackend()->Requests()->Add(file, QStringLiteral("Grüße an alle"), tgMain));
            req = std::make_unique<TSongReqForm>(*concern, GetBackend()->Requests(), Form.get());
            req->show();
            ASSERT_TRUE(WaitFor([&] { return req->Loads() >= 1 && !req->Busy(); }));
            int r = 0;
            while (r < req->State().Reqs.size() && req->State().Reqs.at(r).FileName != file)
                ++r;
            ASSERT_LT(r, req->List()->topLevelItemCount()) << "the request added is not listed";
            req->RbTTS()->click();
            req->List()->clearSelection();
            req->List()->setCurrentItem(req->List()->topLevelItem(r));
            req->List()->topLevelItem(r)->setSelected(true);
        }
        Sim->ClearRequests();
        Said.Shown.clear();
        Hooked.Answers = {mrNo, mrNo}; // the request is not taken off RadioBOSS's list
        if (c.Between)
            Arm(Between, QStringLiteral("inserttrack"));
        if (c.Message)
            msg->InsertMessages(c.Place);
        else
            req->InsertSelectedRequests(c.Place);
        if (c.Between)
            OtherHandBetween(OtherInsert, 0, 0, log);
        ASSERT_TRUE(WaitFor([&] { return !(c.Message ? msg->Busy() : req->Busy()); }, 30000));
        ASSERT_TRUE(Settled());
        Disarm();
        Hooked.Answers.clear();
        // The list as RadioBOSS holds it, and the dialog's line of it.
        const QStringList now = SimFiles();
        const int at = int(now.indexOf(file));
        ASSERT_GE(at, 0) << "the entry did not go in";
        ASSERT_EQ(GridFiles().size(), now.size());
        const QString said = Said.Shown.join(QStringLiteral(" // "));
        EXPECT_TRUE(said.contains(c.Message ? QStringLiteral("1 Nachricht") : QStringLiteral("1 Wunsch")))
            << said.toStdString();
        const QString place = TransLang(c.Place == ipBefore ? QStringLiteral("Ins-Place-Bef")
                                                            : QStringLiteral("Ins-Place-Aft"),
                                        {aimed});
        if (c.Between) {
            ASSERT_NE(now.value(c.Place == ipBefore ? at + 1 : at - 1).section(QLatin1Char('\\'), -1), aimed)
                << "the other hand's file did not move the insert off its row";
            EXPECT_TRUE(said.contains(Meanwhile)) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("steht jetzt an Position ") +
                                      l->topLevelItem(at)->text(4).trimmed()))
                << said.toStdString();
            EXPECT_FALSE(said.contains(place)) << said.toStdString();
            // A request's greeting stands with its title: the place is said once.
            EXPECT_EQ(said.count(QStringLiteral("steht jetzt an Position")), 1) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(place)) << said.toStdString();
            EXPECT_FALSE(said.contains(Meanwhile)) << said.toStdString();
        }
        // Said once.
        EXPECT_EQ(Said.Shown.filter(c.Message ? QStringLiteral("1 Nachricht") : QStringLiteral("1 Wunsch")).size(), 1)
            << said.toStdString();
        msg.reset();
        req.reset();
        watch.Done();
    }
}
