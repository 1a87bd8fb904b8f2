// The real main window's playlist editor in random runs, offscreen, on a file
// server in memory: rows added, moved and removed, playlists opened, made
// new, saved and saved under other names (new ones and ones the server has),
// presets loaded and closed, a profile switch and the close; the questions
// answered Yes, No or Cancel; the server answering at once, refusing, late,
// never (given up at the close); and another workstation writing the same
// files. Throughout:
// - no file is replaced unless it was the editor's document's own file,
//   unchanged since it was opened or last saved, or the presenter said yes
//   to replacing it for that write;
// - every state of the editor that it put aside, and the one it ends with,
//   is on the server as the editor held it, in a copy in "Kopien" that
//   holds it, in the editor still marked changed, or the presenter said No
//   to saving it.
#include "core/dialogs.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "fixture.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "widgets/programend.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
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

// How the server answers the next save.
enum class TMood { Done, Refused, Held };

// One write of the editor: what it may replace (taken when the save
// started), and the server's answer held back until released.
struct TUpload {
    QString OriginPath;
    QDateTime OriginMod;
    QStringList Yes; // paths the presenter said yes to for this write
    quint64 Doc = 0; // the document it was taken of
    bool Refused = false;
    bool Held = false;
    std::atomic<bool> Released{false};
    std::atomic<bool> GivesUp{false}; // answers a break-off (else: silent)
    std::atomic<bool> Finished{false};
};

thread_local TUpload *tWriting = nullptr;

class TRandomFiles : public TFakeFiles {
public:
    explicit TRandomFiles(TRandomRun &Run) : FRun(Run) {}
    TUploadJob MakeUploadJob() override;

private:
    TRandomRun &FRun;
};

// Questions answered as the step says; what they let go of or consented to
// is noted.
class TAnswers : public TScriptedDialogs {
public:
    explicit TAnswers(TRandomRun &Run) : FRun(Run) {}
    TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                            TMsgDlgBtn Default) override;
    TModalResult Keep = mrYes;    // "save the changes first?"
    TModalResult Replace = mrNo;  // "replace the file?"

private:
    TRandomRun &FRun;
};
} // namespace

class TRandomRun : public ::testing::Test {
public:
    TRandomRun() : Files(*this), Dialogs(*this) {}

    void SetUp() override {
        // Two profiles on one local folder: the main session connects at
        // once, so presets load; the editor's files are the server in memory.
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
        Files.Server.OnReplace = [this](const QString &Path, const TMemServer::TFile &Old) { Replaced(Path, Old); };
        for (int i = 0; i < Names.size(); ++i)
            Files.Put(Names.at(i), "\xEF\xBB\xBF#EXTM3U\r\nE:\\m\\first" + QByteArray::number(i) + ".mp3\r\n");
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
        Baseline = Form->EditorPlaylistFile();
    }

    void TearDown() override {
        WaitFor([this] {
            for (const auto &u : Uploads)
                u->Released = true;
            for (const auto &u : Uploads)
                if (!u->Finished)
                    return false;
            return !SaveBusy;
        });
        Form.reset();
        SetNetAborting(false);
        SetStatusAcc(0);
        QCoreApplication::processEvents();
    }

    bool WaitFor(const std::function<bool()> &Done, int Ms = 15000) {
        QDeadlineTimer dl(Ms);
        while (!Done() && !dl.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Done();
    }

    // The window at rest: no load on its way, every write that is not held
    // back has answered and its answer was taken.
    void Settle() {
        RC_ASSERT(WaitFor([this] {
            if (Form->PlaylistLoading())
                return false;
            bool open = false;
            for (const auto &u : Uploads) {
                if (!u->Finished && !(u->Held && !u->Released))
                    return false;
                open = open || !u->Finished;
            }
            return open || !SaveBusy;
        }));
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
        if (now != Baseline)
            Duties.append({now, QString::fromLatin1(Step)});
    }
    // After a step that may have put the editor aside: a duty the editor
    // still holds, marked changed, is the editor's again.
    void StillHeld() {
        const QByteArray now = Form->EditorPlaylistFile();
        if (!Closed && PLDoc.Unsaved())
            Duties.removeIf([&now](const TDuty &D) { return D.Content == now; });
    }
    // The editor holds another document now (Content: as it came).
    void NewDocument(const QString &OriginPath = QString()) {
        QMutexLocker l(&Lock);
        ++Doc;
        Origin = OriginPath;
        OriginMod = OriginPath.isEmpty() ? QDateTime() : Files.Server.Files().value(OriginPath).Mod;
        Baseline = Form->EditorPlaylistFile();
    }

    void Replaced(const QString &Path, const TMemServer::TFile &Old) {
        const TUpload *u = tWriting;
        if (!u)
            return; // another workstation
        const bool own = Path == u->OriginPath && Old.Mod == u->OriginMod;
        if (!own && !u->Yes.contains(Path)) {
            QMutexLocker l(&Lock);
            Violations << QStringLiteral("%1 replaced without consent (origin %2)").arg(Path, u->OriginPath);
        }
    }

    // The end of a run: every answer in, then every duty met.
    void Check() {
        // Every write answers, also one that a late answer started.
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
            QFile in(kept.filePath(f));
            if (in.open(QIODevice::ReadOnly))
                copies << in.readAll();
        }
        const auto safe = [&](const QByteArray &C) {
            QMutexLocker l(&Lock);
            return Landed.contains(C) || copies.contains(C) || Released.contains(C);
        };
        for (const TDuty &d : Duties)
            RC_ASSERT((d.Step + QStringLiteral(": ") + (safe(d.Content) ? QStringLiteral("kept") : QString::fromUtf8(d.Content)))
                          .toStdString() == (d.Step + QStringLiteral(": kept")).toStdString());
        const QByteArray now = Form->EditorPlaylistFile();
        if (now != Baseline) {
            if (Closed)
                RC_ASSERT(safe(now));
            else if (!PLDoc.Unsaved()) {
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

    // What the editor may replace, as this run knows it.
    QMutex Lock;
    quint64 Doc = 0;
    QString Origin;
    QDateTime OriginMod;
    QStringList YesGiven;
    QByteArray Baseline; // the editor's document as it came (opened, new)
    QList<QByteArray> Landed;   // what the editor's writes put on the server
    QList<QByteArray> Released; // what the presenter said No to saving
    struct TDuty {
        QByteArray Content;
        QString Step;
    };
    QList<TDuty> Duties;
    QStringList Violations;
};

namespace {
IPlaylistFiles::TUploadJob TRandomFiles::MakeUploadJob() {
    TRandomRun &run = FRun;
    auto up = std::make_shared<TUpload>();
    {
        QMutexLocker l(&run.Lock);
        up->OriginPath = run.Origin;
        up->OriginMod = run.OriginMod;
        up->Yes = std::exchange(run.YesGiven, {});
        up->Doc = run.Doc;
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
            return r;
        }
        TMemFileSession s(Server);
        tWriting = up.get();
        r = ServerWrite(s, W);
        tWriting = nullptr;
        if (r.Ok()) {
            QFile f(W.From);
            QMutexLocker l(&run.Lock);
            if (f.open(QIODevice::ReadOnly))
                run.Landed << f.readAll();
            // The document written is now the server's file of that name.
            if (up->Doc == run.Doc) {
                run.Origin = W.To;
                run.OriginMod = Server.Files().value(W.To).Mod;
            }
        }
        return r;
    };
    return job;
}

TModalResult TAnswers::MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                                  TMsgDlgButtons Buttons, TMsgDlgBtn Default) {
    Questions.append({Caption, Text, Type, Buttons, Default});
    const auto opens = [&Text](const char *Key) {
        const QString lead = TransLang(QLatin1String(Key), {QStringLiteral("\x01")}).section(QChar(1), 0, 0);
        return !lead.isEmpty() && Text.startsWith(lead);
    };
    if (opens("PL-Chg-Save-Qry") || opens("PL-Chg-Close-Qry")) {
        if (Keep == mrNo)
            FRun.Released << FRun.Form->EditorPlaylistFile();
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
    return mrNo; // the preset's own changes
}

using TCmd = rc::state::Command<bool, TRandomRun>;

TModalResult KeepAnswer(int I) { return I == 0 ? mrYes : I == 1 ? mrNo : mrCancel; }
const char *KeepSaid(int I) { return I == 0 ? "yes" : I == 1 ? "no" : "cancel"; }

struct AddRow : TCmd {
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        const QString cap = QStringLiteral("e%1.mp3").arg(++R.Serial);
        R.Form->PlayList->addTopLevelItem(new QTreeWidgetItem({cap, QStringLiteral("E:\\m\\")}));
        MarkPlaylistEdited();
    }
    void show(std::ostream &os) const override { os << "AddRow"; }
};

struct MoveRow : TCmd {
    int From = *rc::gen::inRange(0, 8);
    int To = *rc::gen::inRange(0, 8);
    void run(const bool &, TRandomRun &R) const override {
        const int n = R.Form->PlayList->topLevelItemCount();
        if (R.Closed || n < 2 || From % n == To % n)
            return;
        R.Form->Entries()->PlaceEditorRow(From % n, To % n);
    }
    void show(std::ostream &os) const override { os << "MoveRow(" << From << ", " << To << ")"; }
};

struct RemoveRow : TCmd {
    int At = *rc::gen::inRange(0, 8);
    void run(const bool &, TRandomRun &R) const override {
        const int n = R.Form->PlayList->topLevelItemCount();
        if (R.Closed || n == 0)
            return;
        delete R.Form->PlayList->takeTopLevelItem(At % n);
        MarkPlaylistEdited();
    }
    void show(std::ostream &os) const override { os << "RemoveRow(" << At << ")"; }
};

// How the server answers the saves from now on.
struct Server : TCmd {
    TMood Mood = *rc::gen::element(TMood::Done, TMood::Refused, TMood::Held);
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

struct Open : TCmd {
    int Name = *rc::gen::inRange(0, 3);
    int Keep = *rc::gen::inRange(0, 3);
    bool Replace = *rc::gen::arbitrary<bool>();
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        R.Dialogs.Replace = Replace ? mrYes : mrNo;
        R.Duty("Open");
        const QString path = Names.at(Name);
        const quint64 gen = R.Form->PlaylistOpenGen();
        RC_ASSERT(Reported([&](auto Done) { R.Form->LoadPlaylistFile(path, -1, Done); }) ||
                  !R.Form->PlaylistLoading());
        if (R.Form->PlaylistOpenGen() != gen)
            R.NewDocument(R.Form->PnlPlay->Caption() == path ? path : QString());
        R.StillHeld();
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "Open(" << Name << ", " << KeepSaid(Keep) << ")"; }
};

struct New : TCmd {
    int Name = *rc::gen::inRange(-1, 3);
    int Keep = *rc::gen::inRange(0, 2);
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
            R.NewDocument();
        R.StillHeld();
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "New(" << Name << ", " << KeepSaid(Keep) << ")"; }
};

// Another workstation writes a playlist.
struct Elsewhere : TCmd {
    int Name = *rc::gen::inRange(0, 3);
    void run(const bool &, TRandomRun &R) const override {
        R.Files.Put(Names.at(Name), "#EXTM3U\r\nE:\\other\\o" + QByteArray::number(++R.Serial) + ".mp3\r\n");
    }
    void show(std::ostream &os) const override { os << "Elsewhere(" << Name << ")"; }
};

struct PresetLoad : TCmd {
    int Preset = *rc::gen::inRange(0, 2);
    int Keep = *rc::gen::inRange(0, 3);
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        R.Duty("PresetLoad");
        const quint64 gen = R.Form->PlaylistOpenGen();
        R.Form->Presets()->PreLoad(Presets.at(Preset));
        R.Settle();
        const QString path = R.Form->PnlPlay->Caption();
        if (R.Form->PlaylistOpenGen() != gen)
            R.NewDocument(path);
        R.StillHeld();
    }
    void show(std::ostream &os) const override { os << "PresetLoad(" << Preset << ", " << KeepSaid(Keep) << ")"; }
};

struct PresetClose : TCmd {
    int Keep = *rc::gen::inRange(0, 3);
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed || R.Form->Presets()->Loaded().isEmpty())
            return;
        R.Dialogs.Keep = KeepAnswer(Keep);
        R.Duty("PresetClose");
        const quint64 gen = R.Form->PlaylistOpenGen();
        R.Form->Presets()->PreClose1Execute();
        if (R.Form->PlaylistOpenGen() != gen)
            R.NewDocument();
        R.StillHeld();
        R.Settle();
    }
    void show(std::ostream &os) const override { os << "PresetClose(" << KeepSaid(Keep) << ")"; }
};

struct ProfileSwitch : TCmd {
    void run(const bool &, TRandomRun &R) const override {
        if (R.Closed)
            return;
        R.ProfileNow = R.ProfileNow == QLatin1String("Eins") ? QStringLiteral("Zwei") : QStringLiteral("Eins");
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
        if (!R.Closed) {
            R.StillHeld();
            R.Settle();
        }
    }
    void show(std::ostream &os) const override {
        os << "Close(" << KeepSaid(Keep) << ", " << (Held == 0 ? "late" : Held == 1 ? "given up" : "silent") << ")";
    }
};
} // namespace

RC_GTEST_FIXTURE_PROP(TRandomRun, NoEditLostNoFileReplacedWithoutConsent, ()) {
    rc::state::check(true, static_cast<TRandomRun &>(*this),
                     rc::state::gen::execOneOfWithArgs<
                         AddRow, AddRow, AddRow, MoveRow, RemoveRow, Server, Server, Answer, Answer, Save, Save, Save,
                         SaveAs, SaveAs, Open, Open, New, Elsewhere, Elsewhere, PresetLoad, PresetLoad, PresetClose,
                         PresetClose, ProfileSwitch, Close>());
    Check();
}
