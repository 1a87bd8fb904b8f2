// The real main window's playlist editor in random runs, offscreen, on two
// file servers in memory (one per profile): rows added, moved and removed,
// drops whose rows land later, playlists opened, read again (F5), replaced
// ("Liste ersetzen") and put in at a row, made new, saved and saved under
// other names, presets loaded and closed, a profile switch between the two
// servers, the close and SIGTERM; the questions answered Yes, No or Cancel,
// each staying open while answers, reads, drops and another workstation's
// writes land; the server answering at once, refusing, late, never (given
// up at the close); reads held back until a step lets them through.
// Throughout:
// - no file is replaced unless it was the editor's document's own file on
//   its own server, unchanged since it was opened or last saved, or the
//   presenter said yes to replacing it for that write;
// - every state of the editor that it put aside, and the one it ends with,
//   is on the server as the editor held it, in a copy in "Kopien" that
//   holds exactly it, in the editor still marked changed, or the presenter
//   said No to saving it;
// - no copy holds rows the presenter did not have.
#include "core/dialogs.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/playlist/playlistformat.h"
#include "fixture.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "support/editorlist.h"
#include "widgets/panel.h"
#include "widgets/programend.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

class TRandomRun;

namespace {
const QStringList Names = {QStringLiteral("/lists/a.m3u8"), QStringLiteral("/lists/b.m3u8"),
                           QStringLiteral("/lists/c.m3u8")};
// Presets, each with one of the playlists.
const QStringList Presets = {QStringLiteral("Morgen"), QStringLiteral("Abend")};

QString FileName(const QString &Path) { return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1); }

// Whether Later holds every row of Earlier in its order (rows that came in
// meanwhile, a drop's, may stand between): a later state of the same edits.
bool HoldsInOrder(const QStringList &Earlier, const QStringList &Later) {
    qsizetype at = 0;
    for (const QString &r : Later)
        if (at < Earlier.size() && Earlier.at(at) == r)
            ++at;
    return at == Earlier.size();
}

// The rows of a playlist file (their paths), as the editor shows them.
QStringList RowsOf(const QByteArray &File) {
    QStringList r;
    for (const TPlaylistEntry &e : ParsePlaylistFile(File))
        r << e.Line;
    return r;
}

// How the server answers the next save.
enum class TMood { Done, Refused, Held };

// One write of the editor: the presenter's yeses for it, and the server's
// answer held back until released.
struct TUpload {
    QStringList Yes; // paths the presenter said yes to for this write
    bool Refused = false;
    bool Held = false;
    std::atomic<bool> Released{false};
    std::atomic<bool> GivesUp{false}; // answers a break-off (else: silent)
    std::atomic<bool> Finished{false};
    TServerOrigin Origin; // what the write claims as its own file
};

thread_local TUpload *tWriting = nullptr;

class TRandomFiles : public TFakeFiles {
public:
    explicit TRandomFiles(TRandomRun &Run) : FRun(Run) {}
    TUploadJob MakeUploadJob() override;
    bool DownloadDocument(const QString &Remote, const QString &LocalFile, TServerOrigin &Origin) override;
    // Reads on a worker now (the run ends only once none is).
    std::atomic<int> Reading{0};

private:
    TRandomRun &FRun;
};

// Questions answered as the step says, each after what was due landed
// meanwhile; what they let go of or consented to is noted.
class TAnswers : public TScriptedDialogs {
public:
    explicit TAnswers(TRandomRun &Run) : FRun(Run) {}
    TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                            TMsgDlgBtn Default) override;
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value) override;
    TModalResult Keep = mrYes;   // "save the changes first?"
    TModalResult Replace = mrNo; // "replace the file?"

private:
    TRandomRun &FRun;
};
} // namespace

class TRandomRun : public ::testing::Test {
public:
    TRandomRun() : Files(*this), Dialogs(*this) {}
    // A case that failed ends here without its TearDown: the window and
    // what still runs end before the run's records go.
    ~TRandomRun() override {
        if (Form)
            TearDown();
    }

    void SetUp() override {
        // Two profiles on one local folder: the main session connects at
        // once, so presets load; the editor's files are on the servers in
        // memory, the first profile's and the second's.
        Dir.InstallLanguageFiles();
        for (const char *d : {"srv/lists", "srv/s"})
            QDir(Dir.Dir()).mkpath(QLatin1String(d));
        const QString srv = Dir.File(QStringLiteral("srv"));
        QString servers;
        for (const char *p : {"Eins", "Zwei"})
            servers += QStringLiteral("[Server:%1]\nFTP-Passive=4\nFTP-Host=%2\nRoot-Count=1\nRoot1-Ftp=/\n"
                                      "Root1-Drive=E:\\\nRoot1-Local=%2\nPreset-File=Presets.ini\n")
                           .arg(QLatin1String(p), srv);
        Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nActiveServer=Eins\nLanguage=de\n"));
        Dir.WriteText(QStringLiteral("Servers.ini"), servers);
        Dir.WriteText(QStringLiteral("Presets.ini"),
                      QStringLiteral("[Tree]\n1=Montag\n1-1=Früh|Morgen\n1-2=Spät|Abend\n[Presets]\nMorgen=\nAbend=\n"
                                     "[Preset_Morgen]\nPlaylist=/lists/b.m3u8\nSongDir=/s\n"
                                     "[Preset_Abend]\nPlaylist=/lists/c.m3u8\nSongDir=/s\n"));
        ResetMainState();
        SetStatusAcc(0);
        LoadTransTable(QStringLiteral("de"));
        QDir(KeptCopiesDir()).removeRecursively();
        Files.Server.OnReplace = [this](const QString &Path, const TMemServer::TFile &Old) {
            Replaced(false, Path, Old);
        };
        Files.Second.OnReplace = [this](const QString &Path, const TMemServer::TFile &Old) {
            Replaced(true, Path, Old);
        };
        // Both servers hold the same files, to the second: a save after the
        // switch finds its document's name there, unchanged-looking.
        for (int i = 0; i < Names.size(); ++i) {
            const QByteArray b = "\xEF\xBB\xBF#EXTM3U\r\nE:\\m\\first" + QByteArray::number(i) + ".mp3\r\n";
            Files.Put(Names.at(i), b);
            Files.Second.Put(Names.at(i), b);
        }
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
        Form->FTPDoConnect();
        // The server picker (the name of an unnamed playlist) is closed
        // unanswered: no name.
        auto *unanswered = new QTimer(Form.get());
        QObject::connect(unanswered, &QTimer::timeout, unanswered, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        unanswered->start(10);
        // Every state of the rows the presenter had.
        QAbstractItemModel *m = EditorList(*Form)->model();
        const auto seen = [this] {
            if (Form) // not while the window goes
                Seen.insert(Form->EditorPlaylistFile());
        };
        QObject::connect(m, &QAbstractItemModel::rowsInserted, &Watching, seen);
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, &Watching, seen);
        QObject::connect(m, &QAbstractItemModel::rowsMoved, &Watching, seen);
        QObject::connect(m, &QAbstractItemModel::modelReset, &Watching, seen);
        QObject::connect(m, &QAbstractItemModel::dataChanged, &Watching, seen);
        Baseline = Form->EditorPlaylistFile();
        Seen.insert(Baseline);
    }

    void TearDown() override {
        OpenReads();
        Meanwhile.clear();
        WaitFor([this] { return Files.Reading == 0; });
        WaitFor([this] {
            for (const auto &u : Uploads)
                u->Released = true;
            for (const auto &u : Uploads)
                if (!u->Finished)
                    return false;
            return !SaveBusy && !Form->PlaylistLoading();
        });
        QObject::disconnect(EditorList(*Form)->model(), nullptr, &Watching, nullptr);
        Form.reset();
        SetNetAborting(false);
        SetStatusAcc(0);
        QCoreApplication::processEvents();
        Files.DocumentGate = nullptr;
    }

    bool WaitFor(const std::function<bool()> &Done, int Ms = 15000) {
        QDeadlineTimer dl(Ms);
        while (!Done() && !dl.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Done();
    }

    TPlaylistEditor &Editor() { return Form->PlaylistEditor(); }

    // Reads wait from now on until a step lets one through.
    void HoldReads() {
        if (Files.DocumentGate)
            return;
        Gate = std::make_shared<QSemaphore>();
        Gates << Gate;
        Files.DocumentGate = Gate.get();
    }
    // Every read answers, now and from now on.
    void OpenReads() {
        Files.DocumentGate = nullptr;
        for (const auto &g : Gates)
            g->release(1000);
    }
    bool ReadsHeld() const { return Files.DocumentGate != nullptr; }

    // Nothing due is on its way: no read that is let through, every write
    // that is not held back has answered and its answer was taken.
    bool Quiet() {
        if (Form->PlaylistLoading() && !ReadsHeld())
            return false;
        bool open = false;
        for (const auto &u : Uploads) {
            if (!u->Finished && !(u->Held && !u->Released))
                return false;
            open = open || !u->Finished;
        }
        return open || !SaveBusy;
    }
    void Settle() {
        LandMeanwhile();
        RC_ASSERT(WaitFor([this] { return Quiet(); }));
        StillHeld();
    }
    // A duty the editor still holds, marked changed, is the editor's again
    // (the presenter goes on editing it).
    void StillHeld() {
        if (Closed || !Editor().Document().Unsaved())
            return;
        const quint64 doc = DocNow();
        Duties.removeIf([doc](const TDuty &D) { return D.Doc == doc; });
    }
    // The document the editor holds now (its edits go on in it).
    quint64 DocNow() { return Editor().Document().Edits().Now().Document; }
    // The rows are those of a file on one of the servers now: nothing of
    // them is lost by putting them aside.
    bool OnSomeServer(const QByteArray &Content) const {
        const QStringList rows = RowsOf(Content);
        if (rows.isEmpty())
            return true;
        for (const TMemServer *srv : {&Files.Server, &Files.Second})
            for (const TMemServer::TFile &f : srv->Files())
                if (RowsOf(f.Data) == rows)
                    return true;
        return false;
    }
    // The rows are those of a file a read handed out: a playlist opened as
    // it was (another workstation may have written it since) holds no edit.
    bool WasHandedOut(const QByteArray &Content) {
        const QStringList rows = RowsOf(Content);
        QMutexLocker l(&Lock);
        for (const QByteArray &K : Fetched)
            if (RowsOf(K) == rows)
                return true;
        return false;
    }
    // What other hands did meanwhile lands now.
    void LandMeanwhile() {
        while (!Meanwhile.isEmpty())
            Meanwhile.takeFirst()();
    }

    // A question is open: the presenter takes a while; what was due lands.
    void WhileAsked() {
        if (Asking > 0)
            return;
        ++Asking;
        const QByteArray before = Form->EditorPlaylistFile();
        LandMeanwhile();
        WaitFor([this] { return Quiet(); }, 3000);
        // Rows that came in while the question was open are the presenter's too.
        const QByteArray now = Form->EditorPlaylistFile();
        if (now != before && !OnSomeServer(now) && !WasHandedOut(now))
            Duties.append({now, QStringLiteral("Question"), DocNow()});
        --Asking;
    }

    std::shared_ptr<TUpload> HeldUpload() const {
        for (const auto &u : Uploads)
            if (u->Held && !u->Released && !u->Finished)
                return u;
        return nullptr;
    }

    // The editor is about to be put aside (or asked about): what it holds now
    // must not be lost.
    void Duty(const char *Step) {
        const QByteArray now = Form->EditorPlaylistFile();
        if (!OnSomeServer(now) && !WasHandedOut(now))
            Duties.append({now, QString::fromLatin1(Step), DocNow()});
    }

    void Replaced(bool Second, const QString &Path, const TMemServer::TFile &Old) {
        const TUpload *u = tWriting;
        if (!u)
            return; // another workstation
        QMutexLocker l(&Lock);
        const QString place = Second ? SecondPlace : FirstPlace;
        // Its own: the file its document came from, on that server, as the
        // server handed it out and unchanged since.
        const bool own = u->Origin.Path() == Path && u->Origin.Place() == place && u->Origin.ModTimeUtc() == Old.Mod &&
                         HandedOut.contains(place + Path + Old.Mod.toString(Qt::ISODateWithMs));
        if (!own && !u->Yes.contains(Path))
            Violations << QStringLiteral("%1 on %2 replaced without consent (origin %3 on %4)")
                              .arg(Path, place, u->Origin.Path(), u->Origin.Place());
    }

    // The end of a run: every answer in, then every duty met.
    void Check() {
        OpenReads();
        LandMeanwhile();
        RC_ASSERT(WaitFor([this] {
            for (const auto &u : Uploads)
                u->Released = true;
            for (const auto &u : Uploads)
                if (!u->Finished)
                    return false;
            return !SaveBusy && !Form->PlaylistLoading();
        }));
        QCoreApplication::processEvents();
        {
            QMutexLocker l(&Lock);
            RC_ASSERT(Violations.join(QStringLiteral("; ")).toStdString() == std::string());
        }
        QList<QByteArray> copies;
        const QDir kept(KeptCopiesDir());
        for (const QString &f : kept.entryList(QDir::Files)) {
            if (f == QLatin1String("Kopien.ini"))
                continue; // the folder's record of the copies' places, no copy
            QFile in(kept.filePath(f));
            if (in.open(QIODevice::ReadOnly))
                copies << in.readAll();
        }
        // No copy holds rows the presenter did not have.
        for (const QByteArray &c : copies)
            RC_ASSERT((QStringLiteral("copy: ") + (Seen.contains(c) ? QStringLiteral("seen") : QString::fromUtf8(c)))
                          .toStdString() == std::string("copy: seen"));
        const QByteArray now = Form->EditorPlaylistFile();
        const bool held = !Closed && Editor().Document().Unsaved();
        const quint64 doc = DocNow();
        const auto safe = [&](const QByteArray &C) {
            QMutexLocker l(&Lock);
            if (Landed.contains(C) || copies.contains(C) || Released.contains(C) || (held && C == now))
                return true;
            // Landed, kept or let go by a No with rows that came in while it
            // was on its way (a No to a later state lets go of the earlier).
            const QStringList rows = RowsOf(C);
            for (const QList<QByteArray> *in : {&Landed, &copies, &Released})
                for (const QByteArray &K : *in)
                    if (HoldsInOrder(rows, RowsOf(K)))
                        return true;
            return false;
        };
        for (const TDuty &d : Duties) {
            const bool kept = safe(d.Content) || (held && d.Doc == doc);
            RC_ASSERT((d.Step + QStringLiteral(": ") + (kept ? QStringLiteral("kept") : QString::fromUtf8(d.Content)))
                          .toStdString() == (d.Step + QStringLiteral(": kept")).toStdString());
        }
        // A playlist as a read handed it out holds no edit (another
        // workstation may have written that file since).
        if (!OnSomeServer(now) && !WasHandedOut(now)) {
            if (Closed)
                RC_ASSERT(safe(now));
            else if (!Editor().Document().Unsaved()) {
                QMutexLocker l(&Lock);
                RC_ASSERT(Landed.contains(now)); // saved: the server got it
            }
        }
    }

    TProgramDir Dir;
    TRandomFiles Files;
    TAnswers Dialogs;
    std::unique_ptr<TMainForm> Form;

    TMood Mood = TMood::Done;
    QList<std::shared_ptr<TUpload>> Uploads;
    int Serial = 0;
    bool Closed = false;
    QString ProfileNow = QStringLiteral("Eins");
    std::shared_ptr<QSemaphore> Gate;
    QList<std::shared_ptr<QSemaphore>> Gates;
    // Other hands' doings that land at the next question (or the next rest).
    QList<std::function<void()>> Meanwhile;
    int Asking = 0;

    QMutex Lock;
    const QString FirstPlace = QStringLiteral("studio@eins.example:21");
    const QString SecondPlace = QStringLiteral("studio@zwei.example:21");
    QSet<QString> HandedOut; // place + path + time of every file a fetch or a write handed out
    QStringList YesGiven;
    QByteArray Baseline; // the editor's document as it came (opened, new)
    QSet<QByteArray> Seen; // every state of the rows the presenter had
    QList<QByteArray> Landed;   // what the editor's writes put on the server
    QList<QByteArray> Fetched;  // what the server handed out to the editor's reads
    QList<QByteArray> Released; // what the presenter said No to saving
    struct TDuty {
        QByteArray Content;
        QString Step;
        quint64 Doc = 0; // the document it was a state of
    };
    QList<TDuty> Duties;
    QStringList Violations;
    // The context of the watch on the rows: it goes before the records do.
    QObject Watching;
};

namespace {
bool TRandomFiles::DownloadDocument(const QString &Remote, const QString &LocalFile, TServerOrigin &Origin) {
    ++Reading;
    struct TDone {
        std::atomic<int> &N;
        ~TDone() { --N; }
    } done{Reading};
    const bool ok = TFakeFiles::DownloadDocument(Remote, LocalFile, Origin);
    if (ok) {
        QFile f(LocalFile);
        QMutexLocker l(&FRun.Lock);
        if (f.open(QIODevice::ReadOnly))
            FRun.Fetched << f.readAll();
    }
    if (ok && Origin.Known()) {
        QMutexLocker l(&FRun.Lock);
        FRun.HandedOut.insert(Origin.Place() + Origin.Path() + Origin.ModTimeUtc().toString(Qt::ISODateWithMs));
    }
    return ok;
}

IPlaylistFiles::TUploadJob TRandomFiles::MakeUploadJob() {
    TRandomRun &run = FRun;
    auto up = std::make_shared<TUpload>();
    {
        QMutexLocker l(&run.Lock);
        up->Yes = std::exchange(run.YesGiven, {});
    }
    up->Refused = run.Mood == TMood::Refused;
    up->Held = run.Mood == TMood::Held;
    run.Uploads << up;
    TUploadJob job;
    job.Routine = QStringLiteral("FTPSaveList");
    job.Run = [this, up, &run](const TServerWrite &W) {
        TServerWriteResult r;
        struct TDone {
            TUpload &U;
            ~TDone() { U.Finished = true; }
        } done{*up};
        while (up->Held && !up->Released) {
            if (up->GivesUp && NetAborting()) {
                r.Error = QStringLiteral("given up");
                return r;
            }
            QThread::msleep(5);
        }
        if (up->Refused) {
            r.Error = QStringLiteral("refused");
            r.Reason = QStringLiteral("550 Permission denied");
            return r;
        }
        up->Origin = W.Origin();
        const std::unique_ptr<TMemFileSession> s = Session();
        tWriting = up.get();
        r = ServerWrite(*s, W);
        tWriting = nullptr;
        if (r.Ok()) {
            QFile f(W.From);
            QMutexLocker l(&run.Lock);
            if (f.open(QIODevice::ReadOnly))
                run.Landed << f.readAll();
            if (r.Written.Known())
                run.HandedOut.insert(r.Written.Place() + r.Written.Path() +
                                     r.Written.ModTimeUtc().toString(Qt::ISODateWithMs));
        }
        return r;
    };
    return job;
}

TModalResult TAnswers::MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                                  TMsgDlgButtons Buttons, TMsgDlgBtn Default) {
    Questions.append({Caption, Text, Type, Buttons, Default});
    const QByteArray asked = FRun.Form->EditorPlaylistFile();
    FRun.WhileAsked();
    const auto opens = [&Text](const char *Key) {
        const QString lead = TransLang(QLatin1String(Key), {QStringLiteral("\x01")}).section(QChar(1), 0, 0);
        return !lead.isEmpty() && Text.startsWith(lead);
    };
    if (opens("PL-Chg-Save-Qry") || opens("PL-Chg-Close-Qry")) {
        // No lets go of what the presenter was asked about, nothing that
        // came in while the question was open.
        if (Keep == mrNo)
            FRun.Released << asked;
        return Keep;
    }
    for (const QString &p : Names)
        if (Text == TransLang(QStringLiteral("FS-Replace-Qry"), {FileName(p)})) {
            if (Replace == mrYes) {
                QMutexLocker l(&FRun.Lock);
                FRun.YesGiven << p;
            }
            return Replace;
        }
    // Saved in the file tab's folder rather than the playlist's own: yes.
    if (opens("PL-Save-As-Path"))
        return mrYes;
    // "Liste ersetzen?": yes.
    if (opens("PL-Repl-Qry-Qry"))
        return mrYes;
    return mrNo; // the preset's own changes
}

bool TAnswers::InputQuery(const QString &Caption, const QString &Prompt, QString &Value) {
    FRun.WhileAsked();
    return TScriptedDialogs::InputQuery(Caption, Prompt, Value);
}

using TCmd = rc::state::Command<bool, TRandomRun>;

TModalResult KeepAnswer(int I) { return I == 0 ? mrYes : I == 1 ? mrNo : mrCancel; }
const char *KeepSaid(int I) { return I == 0 ? "yes" : I == 1 ? "no" : "cancel"; }

TPlaylistRow Made(TRandomRun &R, const char *Prefix) {
    TPlaylistRow r;
    r.Caption = QStringLiteral("%1%2.mp3").arg(QLatin1String(Prefix)).arg(++R.Serial);
    r.Folder = QStringLiteral("E:\\m\\");
    r.Image = ImgSong;
    return r;
}

// The steps: each drawn by the random test (made by default), or given with
// its choices as the random test printed them (a case of the tables at the end).
struct AddRow : TCmd {
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        const TPlaylistRow r = Made(R, "e");
        EditorList(*R.Form)->addTopLevelItem(new QTreeWidgetItem({r.Caption, r.Folder}));
    }
    void show(std::ostream &os) const override { os << "AddRow"; }
};

struct MoveRow : TCmd {
    int From = *rc::gen::inRange(0, 8);
    int To = *rc::gen::inRange(0, 8);
    void run(const bool &, TRandomRun &R) const override {
        const int n = EditorList(*R.Form)->topLevelItemCount();
        if (R.Closed || n < 2 || From % n == To % n)
            return;
        R.Form->Entries()->PlaceEditorRow(From % n, To % n);
    }
    void show(std::ostream &os) const override { os << "MoveRow(" << From << ", " << To << ")"; }
};

struct RemoveRow : TCmd {
    int At = *rc::gen::inRange(0, 8);
    void run(const bool &, TRandomRun &R) const override {
        const int n = EditorList(*R.Form)->topLevelItemCount();
        if (R.Closed || n == 0)
            return;
        delete EditorList(*R.Form)->takeTopLevelItem(At % n);
    }
    void show(std::ostream &os) const override { os << "RemoveRow(" << At << ")"; }
};

// How the server answers the saves from now on.
struct Server : TCmd {
    TMood Mood = *rc::gen::element(TMood::Done, TMood::Refused, TMood::Held);
    Server() = default;
    explicit Server(TMood Mood_) : Mood(Mood_) {}
    void run(const bool &, TRandomRun &R) const override { R.Mood = Mood; }
    void show(std::ostream &os) const override {
        os << "Server(" << (Mood == TMood::Done ? "done" : Mood == TMood::Refused ? "refused" : "held") << ")";
    }
};

// A held write answers now (late: steps came between).
struct Answer : TCmd {
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        if (const auto u = R.HeldUpload()) {
            u->Released = true;
            R.Settle();
        }
    }
    void show(std::ostream &os) const override { os << "Answer"; }
};

// Ctrl+S (a second one while a save runs is queued).
struct Save : TCmd {
    bool Replace = *rc::gen::arbitrary<bool>();
    Save() = default;
    explicit Save(bool Replace_) : Replace(Replace_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Replace = Replace ? mrYes : mrNo;
        R.Form->FTPSaveList(true);
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "Save(replace " << (Replace ? "yes" : "no") << ")"; }
};

// "Save as" with a typed name (one the server may have).
struct SaveAs : TCmd {
    int Name = *rc::gen::inRange(0, 3);
    bool Replace = *rc::gen::arbitrary<bool>();
    SaveAs() = default;
    SaveAs(int Name_, bool Replace_) : Name(Name_), Replace(Replace_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Replace = Replace ? mrYes : mrNo;
        R.Dialogs.InputAnswers = {FileName(Names.at(Name))};
        R.Form->PLSpUnt1Execute();
        R.Dialogs.InputAnswers.clear();
        R.Settle();
    }
    void show(std::ostream &os) const override {
        os << "SaveAs(" << Name << ", replace " << (Replace ? "yes" : "no") << ")";
    }
};

// Open from the file tab: waited for when reads answer; else it lands later.
struct Open : TCmd {
    int Name = *rc::gen::inRange(0, 3);
    int Keep = *rc::gen::inRange(0, 3);
    bool Replace = *rc::gen::arbitrary<bool>();
    Open() = default;
    Open(int Name_, int Keep_, bool Replace_) : Name(Name_), Keep(Keep_), Replace(Replace_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        R.Dialogs.Replace = Replace ? mrYes : mrNo;
        R.Duty("Open");
        R.Form->LoadPlaylistFile(Names.at(Name), -1);
        R.Settle();
    }
    void show(std::ostream &os) const override {
        os << "Open(" << Name << ", " << KeepSaid(Keep) << ", replace " << (Replace ? "yes" : "no") << ")";
    }
};

// F5 in the editor: its playlist read again.
struct Reload : TCmd {
    int Keep = *rc::gen::inRange(0, 3);
    bool Replace = *rc::gen::arbitrary<bool>();
    Reload() = default;
    Reload(int Keep_, bool Replace_) : Keep(Keep_), Replace(Replace_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed || R.Editor().Target().isEmpty())
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        R.Dialogs.Replace = Replace ? mrYes : mrNo;
        R.Duty("Reload");
        R.Editor().Reload();
        R.Settle();
    }
    void show(std::ostream &os) const override {
        os << "Reload(" << KeepSaid(Keep) << ", replace " << (Replace ? "yes" : "no") << ")";
    }
};

// "Liste ersetzen" with a playlist of the file tab.
struct ReplaceList : TCmd {
    int Name = *rc::gen::inRange(0, 3);
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        auto *row = new QTreeWidgetItem({FileName(Names.at(Name))});
        SetRowImage(row, ImgPlaylist);
        R.Form->ListFTP->clear();
        R.Form->ListFTP->addTopLevelItem(row);
        row->setSelected(true);
        R.Duty("ReplaceList");
        R.Form->PLRepl1Execute();
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "ReplaceList(" << Name << ")"; }
};

// A playlist put in before a row (or at the end).
struct InsertPlaylist : TCmd {
    int Name = *rc::gen::inRange(0, 3);
    int At = *rc::gen::inRange(-1, 6);
    InsertPlaylist() = default;
    InsertPlaylist(int Name_, int At_) : Name(Name_), At(At_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        const int n = R.Editor().RowCount();
        R.Form->LoadPlaylistFile(Names.at(Name), At < 0 || n == 0 ? n : At % n);
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "InsertPlaylist(" << Name << ", " << At << ")"; }
};

// Files dropped on a row: their rows land once their upload is done (at
// the next question or rest), before that row, in the playlist dropped on.
struct Drop : TCmd {
    int At = *rc::gen::inRange(-1, 6);
    int Count = *rc::gen::inRange(1, 3);
    Drop() = default;
    Drop(int At_, int Count_) : At(At_), Count(Count_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        TPlaylistEditor &e = R.Editor();
        const int n = e.RowCount();
        const TEditorRowRef anchor = At < 0 || n == 0 ? TEditorRowRef() : e.RowRef(At % n);
        const quint64 gen = e.Generation();
        QList<TPlaylistRow> rows;
        for (int i = 0; i < Count; ++i)
            rows << Made(R, "d");
        R.Meanwhile << [&R, anchor, gen, rows] {
            if (R.Closed)
                return;
            TPlaylistEditor &e = R.Editor();
            if (e.Generation() != gen || (anchor.Taken() && !anchor.Held()))
                return;
            e.InsertRows(anchor, rows);
        };
    }
    void show(std::ostream &os) const override { os << "Drop(" << At << ", " << Count << ")"; }
};

// Reads wait from now on, or answer.
struct Reads : TCmd {
    bool Held = *rc::gen::arbitrary<bool>();
    Reads() = default;
    explicit Reads(bool Held_) : Held(Held_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (Held)
            R.HoldReads();
        else
            R.OpenReads();
    }
    void show(std::ostream &os) const override { os << "Reads(" << (Held ? "held" : "answer") << ")"; }
};

// One held read answers now.
struct ReadAnswers : TCmd {
    void run(const bool &, TRandomRun &R) const override {
        if (R.Gate)
            R.Gate->release();
        R.WaitFor([&R] { return !R.Form->PlaylistLoading(); }, 2000);
    }
    void show(std::ostream &os) const override { os << "ReadAnswers"; }
};

struct New : TCmd {
    int Name = *rc::gen::inRange(-1, 3);
    int Keep = *rc::gen::inRange(0, 2);
    New() = default;
    New(int Name_, int Keep_) : Name(Name_), Keep(Keep_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        if (Name >= 0)
            R.Dialogs.InputAnswers = {FileName(Names.at(Name))};
        R.Duty("New");
        const quint64 gen = R.Form->PlaylistOpenGen();
        R.Form->Action(QStringLiteral("PLNeu1"))->trigger();
        R.Dialogs.InputAnswers.clear();
        if (R.Form->PlaylistOpenGen() != gen)
            R.Baseline = R.Form->EditorPlaylistFile();
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "New(" << Name << ", " << KeepSaid(Keep) << ")"; }
};

// Another workstation writes a playlist, now or while the next question is open.
struct Elsewhere : TCmd {
    int Name = *rc::gen::inRange(0, 3);
    bool Later = *rc::gen::arbitrary<bool>();
    Elsewhere() = default;
    Elsewhere(int Name_, bool Later_) : Name(Name_), Later(Later_) {}
    void run(const bool &, TRandomRun &R) const override {
        const bool second = R.Files.OnSecond;
        const auto write = [&R, second, name = Names.at(Name), serial = ++R.Serial] {
            (second ? R.Files.Second : R.Files.Server)
                .Put(name, "#EXTM3U\r\nE:\\other\\o" + QByteArray::number(serial) + ".mp3\r\n");
        };
        if (Later)
            R.Meanwhile << write;
        else
            write();
    }
    void show(std::ostream &os) const override {
        os << "Elsewhere(" << Name << (Later ? ", later" : "") << ")";
    }
};

struct PresetLoad : TCmd {
    int Preset = *rc::gen::inRange(0, 2);
    int Keep = *rc::gen::inRange(0, 3);
    PresetLoad() = default;
    PresetLoad(int Preset_, int Keep_) : Preset(Preset_), Keep(Keep_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        R.Duty("PresetLoad");
        R.Form->Presets()->PreLoad(Presets.at(Preset));
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "PresetLoad(" << Preset << ", " << KeepSaid(Keep) << ")"; }
};

struct PresetClose : TCmd {
    int Keep = *rc::gen::inRange(0, 3);
    PresetClose() = default;
    explicit PresetClose(int Keep_) : Keep(Keep_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed || R.Form->Presets()->Loaded().isEmpty())
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        R.Duty("PresetClose");
        const quint64 gen = R.Form->PlaylistOpenGen();
        R.Form->Presets()->PreClose1Execute();
        if (R.Form->PlaylistOpenGen() != gen)
            R.Baseline = R.Form->EditorPlaylistFile();
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "PresetClose(" << KeepSaid(Keep) << ")"; }
};

// The other profile, whose playlists lie on the other server.
struct ProfileSwitch : TCmd {
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.ProfileNow = R.ProfileNow == QLatin1String("Eins") ? QStringLiteral("Zwei") : QStringLiteral("Eins");
        R.Files.OnSecond = R.ProfileNow == QLatin1String("Zwei");
        R.Form->SwitchServerProfile(R.ProfileNow);
        R.Form->FTPDoConnect();
        R.Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "ProfileSwitch"; }
};

// The close; a write still held answers during the wait, answers its
// break-off, or not at all (it lands after the end).
struct Close : TCmd {
    int Keep = *rc::gen::inRange(0, 3);
    int Held = *rc::gen::weightedElement<int>({{6, 0}, {2, 1}, {1, 2}});
    Close() = default;
    Close(int Keep_, int Held_) : Keep(Keep_), Held(Held_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        // The close's own save answers at once, or as a held one does here.
        if (R.Mood == TMood::Held && Held == 0)
            R.Mood = TMood::Done;
        const auto release = [&R, this] {
            for (const auto &u : R.Uploads) {
                if (Held == 0)
                    u->Released = true;
                else if (Held == 1)
                    u->GivesUp = true;
            }
        };
        release();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &tick, release);
        tick.start(5);
        R.Duty("Close");
        R.Closed = R.Form->FormCloseQuery();
        tick.stop();
        if (!R.Closed)
            R.Settle();
    }
    void show(std::ostream &os) const override {
        os << "Close(" << KeepSaid(Keep) << ", " << (Held == 0 ? "late" : Held == 1 ? "given up" : "silent") << ")";
    }
};

// SIGTERM: nobody is asked; a write still held answers late or its break-off.
struct SigTerm : TCmd {
    bool Late = *rc::gen::arbitrary<bool>();
    SigTerm() = default;
    explicit SigTerm(bool Late_) : Late(Late_) {}
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        for (const auto &u : R.Uploads) {
            if (Late)
                u->Released = true;
            else
                u->GivesUp = true;
        }
        R.Duty("SigTerm");
        R.Closed = true;
        R.Form->CloseUnattended();
    }
    void show(std::ostream &os) const override { os << "SigTerm(" << (Late ? "late" : "given up") << ")"; }
};

// The steps the random test drew before questions stayed open and reads,
// drops and another workstation's writes could land meanwhile (kept so that
// the cases it found are drawn again as they were).
using TFirstSteps = rc::state::Command<bool, TRandomRun>;
auto FirstSteps() {
    return rc::state::gen::execOneOfWithArgs<AddRow, AddRow, AddRow, MoveRow, RemoveRow, Server, Server, Answer, Answer,
                                             Save, Save, Save, SaveAs, SaveAs, Open, Open, New, Elsewhere, Elsewhere,
                                             PresetLoad, PresetLoad, PresetClose, PresetClose, ProfileSwitch, Close>();
}
auto AllSteps() {
    return rc::state::gen::execOneOfWithArgs<
        AddRow, AddRow, AddRow, MoveRow, RemoveRow, Server, Server, Answer, Answer, Save, Save, Save, SaveAs, SaveAs,
        Open, Open, Reload, Reload, ReplaceList, InsertPlaylist, Drop, Drop, Reads, Reads, ReadAnswers, ReadAnswers, New,
        Elsewhere, Elsewhere, PresetLoad, PresetLoad, PresetClose, PresetClose, ProfileSwitch, Close, SigTerm>();
}

// One case of the random test on a fresh window (as the property's fixture runs it).
struct TOneCase : TRandomRun {
    void TestBody() override {}
};
} // namespace

RC_GTEST_FIXTURE_PROP(TRandomRun, NoEditLostNoFileReplacedWithoutConsent, ()) {
    rc::state::check(true, static_cast<TRandomRun &>(*this), AllSteps());
    Check();
}

// Cases the random test found, drawn again from their seeds (each its own
// test, so that they run side by side).
struct TFoundCase {
    const char *Name;
    bool FirstSteps; // drawn with the steps of the first random test
    uint64_t Seed;
    int MaxSuccess, MaxSize;
};
void PrintTo(const TFoundCase &C, std::ostream *Os) { *Os << C.Name << " (seed " << C.Seed << ")"; }
class RandomEditorCases : public ::testing::TestWithParam<TFoundCase> {};

// Runs Steps on a fresh window as the random test runs a case, with its
// checks at the end; the case's failure is the test's.
void RunOneCase(const std::function<void(TRandomRun &)> &Steps, rc::detail::TestParams Params) {
    Params.disableShrinking = true;
    const auto result = rc::detail::checkTestable(
        [&Steps] {
            TOneCase run;
            run.SetUp();
            struct TDown {
                TOneCase &R;
                ~TDown() { R.TearDown(); }
            } down{run};
            Steps(run);
            run.Check();
        },
        rc::detail::TestMetadata(), Params);
    std::ostringstream why;
    rc::detail::printResultMessage(result, why);
    EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << why.str();
}

TEST_P(RandomEditorCases, FoundBefore) {
    const TFoundCase &c = GetParam();
    rc::detail::TestParams params;
    params.seed = c.Seed;
    params.maxSuccess = c.MaxSuccess;
    params.maxSize = c.MaxSize;
    const bool first = c.FirstSteps;
    RunOneCase(
        [first](TRandomRun &Run) {
            if (first)
                rc::state::check(true, Run, FirstSteps());
            else
                rc::state::check(true, Run, AllSteps());
        },
        params);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, RandomEditorCases,
    ::testing::Values(
        // A save given up at the close, its late answer an earlier state's:
        // the edit made after it began was neither asked about nor kept.
        TFoundCase{"LaterEditAfterAGivenUpSave", true, 18, 40, 80},
        // Rows dropped in while the close asked, its answer No: they were
        // let go with the rest, never asked about nor kept.
        TFoundCase{"RowsDroppedInWhileTheCloseAsksThenNo", false, 1314256928, 25, 60}),
    [](const ::testing::TestParamInfo<TFoundCase> &I) { return std::string(I.param.Name); });

// Cases the random test found, as their shrunk steps were printed: run
// again step by step on a fresh window, with the random run's checks.
struct TStepCase {
    const char *Name;
    std::function<std::vector<std::shared_ptr<const TCmd>>()> Steps;
};
void PrintTo(const TStepCase &C, std::ostream *Os) { *Os << C.Name; }
class RandomEditorSteps : public ::testing::TestWithParam<TStepCase> {};

template <class TStep, class... TArgs> std::shared_ptr<const TCmd> Step(TArgs... Args) {
    return std::make_shared<const TStep>(Args...);
}
constexpr int Yes = 0, No = 1; // the answer to "save first?"
constexpr int Late = 0, Silent = 2; // how a held write answers at the close

TEST_P(RandomEditorSteps, FoundBefore) {
    const std::vector<std::shared_ptr<const TCmd>> steps = GetParam().Steps();
    rc::detail::TestParams params;
    params.maxSuccess = 1;
    RunOneCase(
        [&steps](TRandomRun &Run) {
            for (const auto &s : steps)
                s->run(true, Run);
        },
        params);
}

INSTANTIATE_TEST_SUITE_P(
    Shrunk, RandomEditorSteps,
    ::testing::Values(
        // New asks about saving while a drop's row lands; "Nein" let it go
        // unasked with the playlist.
        TStepCase{"RowsDroppedInWhileNewAsksThenNo",
                  [] { return std::vector{Step<Drop>(-1, 1), Step<AddRow>(), Step<New>(-1, No)}; }},
        // A preset load asks about its own changes while a drop's row lands,
        // then about the playlist: "Nein" to a playlist that holds that row.
        TStepCase{"RowsDroppedInWhileAPresetLoadAsksThenNo",
                  [] {
                      return std::vector{Step<PresetLoad>(0, Yes), Step<Drop>(-1, 1), Step<AddRow>(),
                                         Step<PresetLoad>(0, No)};
                  }},
        // The close's preset question is open while a drop's row lands in a
        // saved playlist: the row ended with the program.
        TStepCase{"RowsDroppedInWhileTheClosesPresetQuestionIsOpen",
                  [] {
                      return std::vector{Step<PresetLoad>(0, Yes), Step<SaveAs>(0, true), Step<Drop>(-1, 1),
                                         Step<Close>(Yes, Silent)};
                  }},
        // A log-out while a playlist's read to put in is held: the read that
        // answered afterwards put its rows into the editor after its copy.
        TStepCase{"AReadAnsweringAfterALogOut",
                  [] {
                      return std::vector{Step<AddRow>(), Step<Reads>(true), Step<InsertPlaylist>(0, -1),
                                         Step<SigTerm>(false)};
                  }},
        // A playlist opened as another workstation wrote it, written there
        // again since (also after the close, also after F5): no edit lost.
        TStepCase{"APlaylistOpenedThenWrittenElsewhere",
                  [] {
                      return std::vector{Step<Elsewhere>(0, false), Step<Open>(0, Yes, false),
                                         Step<Elsewhere>(0, false)};
                  }},
        TStepCase{"APlaylistOpenedClosedThenWrittenElsewhere",
                  [] {
                      return std::vector{Step<Elsewhere>(0, false), Step<Open>(0, Yes, false),
                                         Step<Close>(Yes, Late), Step<Elsewhere>(0, false)};
                  }},
        TStepCase{"APlaylistReadAgainClosedThenWrittenElsewhere",
                  [] {
                      return std::vector{Step<Open>(0, Yes, false), Step<Elsewhere>(0, false),
                                         Step<Reload>(Yes, false), Step<Close>(Yes, Late),
                                         Step<Elsewhere>(0, false)};
                  }}),
    [](const ::testing::TestParamInfo<TStepCase> &I) { return std::string(I.param.Name); });
