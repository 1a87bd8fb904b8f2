#include "lefttemps.h"

#include "bgsession.h"
#include "core/log.h"
#include "core/netpool.h"
#include "platform/inifile.h"
#include "serverwrite.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <memory>

TFileServerId TFileServerId::Of(const TFileServerSettings &Settings) {
    TFileServerId id;
    if (Settings.Mode == fmLocal)
        return id;
    id.Host = Settings.Host;
    id.Port = Settings.Port;
    id.User = Settings.User;
    return id;
}

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
const QString Routine = QStringLiteral("LeftTemps");
// The settings file keeps at most this many notes; the oldest go first.
constexpr int MaxNotes = 100;

struct TNote {
    TFileServerId Server;
    QString Path;
    bool operator==(const TNote &) const = default;
};

// A note as the settings file holds it: "user@host:port/path" (the user
// percent-encoded, so that it holds neither "@", ":" nor "/").
QString Text(const TNote &N) {
    return QString::fromLatin1(QUrl::toPercentEncoding(N.Server.User)) + QLatin1Char('@') + N.Server.Host +
           QLatin1Char(':') + QString::number(N.Server.Port) + N.Path;
}

std::optional<TNote> Parse(const QString &Text) {
    const qsizetype at = Text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const qsizetype slash = Text.indexOf(QLatin1Char('/'), at);
    if (slash < 0)
        return std::nullopt;
    const qsizetype colon = Text.lastIndexOf(QLatin1Char(':'), slash);
    if (colon <= at)
        return std::nullopt;
    bool ok = false;
    TNote n;
    n.Server.User = QUrl::fromPercentEncoding(Text.left(at).toLatin1());
    n.Server.Host = Text.mid(at + 1, colon - at - 1);
    n.Server.Port = Text.mid(colon + 1, slash - colon - 1).toInt(&ok);
    n.Path = Text.mid(slash);
    if (!ok || n.Server.Host.isEmpty())
        return std::nullopt;
    return n;
}

// What writes marked and noted, shared by every thread; the settings file
// itself is touched on the main thread only.
struct TState {
    QMutex Lock;
    TIniFile *Store = nullptr; // main thread only
    bool Stored = false;       // Store is set (read by any thread)
    QList<TNote> Marked;       // temporary files that may lie on their server now
    QList<TNote> Left;         // given up on, not in the settings file yet
};

TState &State() {
    static TState s;
    return s;
}

// The notes in the settings file, in their order.
QStringList Read(const TIniFile &Ini) {
    QStringList notes;
    for (const QString &key : Ini.ReadSection(TLeftTemps::Section()))
        notes << Ini.ReadString(TLeftTemps::Section(), key, QString());
    return notes;
}

void Write(TIniFile &Ini, QStringList Notes) {
    while (Notes.size() > MaxNotes) {
        WriteLog(false, Unit, Routine, QStringLiteral("too many temporary files noted: the oldest note goes"),
                 Notes.first());
        Notes.removeFirst();
    }
    Ini.EraseSection(TLeftTemps::Section());
    for (int i = 0; i < Notes.size(); ++i)
        Ini.WriteString(TLeftTemps::Section(), QString::number(i + 1), Notes[i]);
}

// Notes go to Ini (main thread).
void Add(TIniFile &Ini, const QList<TNote> &Notes) {
    QStringList all = Read(Ini);
    const qsizetype before = all.size();
    for (const TNote &n : Notes)
        if (!all.contains(Text(n)))
            all << Text(n);
    if (all.size() != before)
        Write(Ini, all);
}

void SplitPath(const QString &Path, QString &Dir, QString &Name) {
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    Dir = slash <= 0 ? QStringLiteral("/") : Path.left(slash);
    Name = Path.mid(slash + 1);
}
} // namespace

QString TLeftTemps::Section() { return QStringLiteral("Left-Temps"); }

bool TLeftTemps::IsOurTemp(const QString &Path) {
    // The write's own name: the target's name, ".kvx-", a 32-bit number in
    // hex, ".part" (AsideName); the message trim's: "kvx-trim-", eight hex
    // digits, ".part".
    static const QRegularExpression re(
        QStringLiteral("^/(?:[^/]*/)*(?:[^/]+\\.kvx-[0-9a-f]{1,8}|kvx-trim-[0-9a-f]{8})\\.part$"));
    return re.match(Path).hasMatch();
}

TLeftTemps::TMark::TMark(TFileServerId Server, QString Path) : FServer(std::move(Server)), FPath(std::move(Path)) {
    // A file of no server's (a local folder), or a path the next session
    // could not find again, is nothing to note.
    FDone = FServer.Empty() || !IsOurTemp(FPath);
    if (FDone)
        return;
    TState &s = State();
    QMutexLocker l(&s.Lock);
    s.Marked << TNote{FServer, FPath};
}

TLeftTemps::TMark::~TMark() {
    if (FDone)
        return;
    TState &s = State();
    QMutexLocker l(&s.Lock);
    s.Marked.removeOne(TNote{FServer, FPath});
}

void TLeftTemps::TMark::Left() {
    if (FDone)
        return;
    FDone = true;
    TState &s = State();
    QMutexLocker l(&s.Lock);
    s.Marked.removeOne(TNote{FServer, FPath});
    if (!s.Stored) {
        // The settings file is gone (the program ends): what was marked went
        // there with it; only the log holds one given up on later.
        WriteLog(false, Unit, Routine, QStringLiteral("temporary file not noted: no settings file"), FPath);
        return;
    }
    s.Left << TNote{FServer, FPath};
    // Noted on the main thread, where the settings file lives.
    if (QCoreApplication *app = QCoreApplication::instance(); app && !AnswersClosed())
        QMetaObject::invokeMethod(app, [] { TLeftTemps::Flush(); }, Qt::QueuedConnection);
}

void TLeftTemps::Flush() {
    TState &s = State();
    QList<TNote> left;
    TIniFile *store = nullptr;
    {
        QMutexLocker l(&s.Lock);
        if (!s.Store)
            return;
        store = s.Store;
        left = std::exchange(s.Left, {});
    }
    if (!left.isEmpty())
        Add(*store, left);
}

void TLeftTemps::Keep(TIniFile *Ini) {
    TState &s = State();
    QList<TNote> left;
    TIniFile *old = nullptr;
    {
        QMutexLocker l(&s.Lock);
        old = s.Store;
        // A write still on its way as the settings file goes cannot be
        // counted on to take its file away: the end gives it up.
        left = std::exchange(s.Left, {});
        if (old && old != Ini)
            left << s.Marked;
        s.Store = Ini;
        s.Stored = Ini != nullptr;
    }
    if (old && !left.isEmpty())
        Add(*old, left);
}

QStringList TLeftTemps::Noted(const TFileServerId &Server) {
    Flush();
    TIniFile *store = nullptr;
    {
        TState &s = State();
        QMutexLocker l(&s.Lock);
        store = s.Store;
    }
    if (!store || Server.Empty())
        return {};
    const QStringList all = Read(*store);
    QStringList kept, paths;
    for (const QString &t : all) {
        const std::optional<TNote> n = Parse(t);
        // The settings file is the user's: what a note names beyond our own
        // temporary files is never deleted; the note goes.
        if (!n || !IsOurTemp(n->Path)) {
            WriteLog(false, Unit, Routine, QStringLiteral("note of no temporary file of ours dropped"), t);
            continue;
        }
        kept << t;
        if (n->Server == Server)
            paths << n->Path;
    }
    if (kept.size() != all.size())
        Write(*store, kept);
    return paths;
}

QStringList TLeftTemps::Remove(IFileSession &S, const QStringList &Paths) {
    QStringList gone;
    for (const QString &p : Paths) {
        if (!IsOurTemp(p))
            continue;
        if (S.DeleteFile(p)) {
            WriteLog(true, Unit, Routine, QStringLiteral("temporary file left behind deleted"), p);
            gone << p;
            continue;
        }
        const QString why = S.LastError();
        QString dir, name;
        SplitPath(p, dir, name);
        if (S.IsConnected() && ServerNameState(S, dir, name) == TExists::Absent) {
            gone << p;
            continue;
        }
        WriteLog(false, Unit, Routine, QStringLiteral("temporary file left behind stays: ") + why, p);
    }
    return gone;
}

void TLeftTemps::Cleared(const TFileServerId &Server, const QStringList &Gone) {
    TIniFile *store = nullptr;
    {
        TState &s = State();
        QMutexLocker l(&s.Lock);
        store = s.Store;
    }
    if (!store || Gone.isEmpty())
        return;
    const QStringList all = Read(*store);
    QStringList kept;
    for (const QString &t : all) {
        const std::optional<TNote> n = Parse(t);
        if (!(n && n->Server == Server && Gone.contains(n->Path)))
            kept << t;
    }
    if (kept.size() != all.size())
        Write(*store, kept);
}

void TLeftTemps::SweepAsync(const TFileServerSettings &Settings, TEndJobList &Jobs) {
    const TFileServerId server = TFileServerId::Of(Settings);
    const QStringList paths = Noted(server);
    if (paths.isEmpty() || Jobs.Running())
        return;
    auto gone = std::make_shared<QStringList>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const TEndJobCaption said =
        paths.size() == 1 ? TEndJobCaption(QStringLiteral("FTP-Del-Close-Wait-Spk"), {ServerFileName(paths.first())})
                          : TEndJobCaption(QStringLiteral("FTP-Dels-Close-Wait-Spk"), {int(paths.size())});
    Jobs.Hold(TEndJobs::Start(said, {QStringLiteral("delete of temporary files left behind on ") + server.Host,
                                     [Settings = StoppedBy(Settings, stop), paths, gone] {
                                         TBgSession bg;
                                         if (!BgOpen(bg, Settings) || !bg.Session)
                                             return;
                                         *gone = Remove(*bg.Session, paths);
                                         BgClose(bg);
                                     },
                                     [server, gone] { Cleared(server, *gone); },
                                     [stop] { stop->store(true); }}));
}
