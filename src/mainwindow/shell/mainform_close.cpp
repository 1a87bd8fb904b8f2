// Program end: the close questions and the orderly shutdown.
#include "mainform.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "library/admin/ui/admintools.h"
#include "mainwindow/audio/mainaudio.h"
#include "mainwindow/audio/mainrecorder.h"
#include "mainwindow/player/mainplayer.h"
#include "library/previewplayer.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/tags/tagspanel.h"

#include "core/netpool.h"
#include "files/lefttemps.h"
#include "files/serverwrite.h"

#include "core/dialogs.h"
#include "core/kvxshared.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"
#include "library/msgwatch/msgwatch.h"
#include "mainstate.h"
#include "widgets/panel.h"
#include "widgets/windowpolicy.h"
#include "pads/padservices.h"
#include "platform/appdirs.h"
#include "platform/inifile.h"
#include "mainwindow/locations/windowplace.h"
#include "widgets/programend.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <memory>

namespace {
// Transfers that were given up answer within about a second (their sessions
// ask for a cancel once a second).
constexpr int GiveUpMs = 2500;
// While work the close waits for moves, that is said this often.
constexpr int MovingSaidMs = 3000;

// The close waits for work on its way as long as it moves (ProgramEndWaitWhileMoving);
// every few seconds of a long wait the presenter hears that it does.
TEndWait WaitMoving(const std::function<bool()> &Done, const std::function<void()> &Tick = {}) {
    QElapsedTimer since;
    since.start();
    quint64 said = TEndJobs::Moves();
    return ProgramEndWaitWhileMoving(Done, [&] {
        if (Tick)
            Tick();
        if (since.elapsed() < MovingSaidMs || ProgramEndUnattended())
            return;
        since.restart();
        if (const quint64 now = TEndJobs::Moves(); now != said) {
            said = now;
            StatusAdd(Tr(QStringLiteral("End-Wait-Moving-Spk")), true);
        }
    });
}

// Why a wait was given up, as the presenter hears it; Still names the peer
// that did not answer (it answered nothing for the whole bound).
QString GiveUpWhy(TEndWait How, const QString &StillKey) {
    switch (How) {
    case TEndWait::Done:
        break;
    case TEndWait::Still:
        return Tr(StillKey);
    case TEndWait::Escaped:
        return Tr(QStringLiteral("End-Wait-Esc-Msg"));
    }
    return QString();
}

// How a background playlist save ended for the close.
enum class TSaveWait {
    Done,     // none ran, or it ended within the bound
    Answered, // given up, and its report came: it named the copy that keeps the edits
    Silent,   // given up, and not even its break-off answered: nothing holds the edits but the editor
};

// A background playlist save must finish before the program ends: its upload
// would be cut off and its report would run after the window is gone. It is
// waited for while it moves (said), then broken off; its report says why.
TSaveWait WaitWhileSaving(const QString &Name) {
    if (!SaveBusy)
        return TSaveWait::Done;
    StatusAdd(TransLang(QStringLiteral("PL-Save-Close-Wait"), {Name}), true);
    const TEndWait how = WaitMoving([] { return !SaveBusy; });
    if (how == TEndWait::Done)
        return TSaveWait::Done;
    WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("FormCloseQuery"),
             how == TEndWait::Escaped ? QStringLiteral("playlist upload given up at the close by Escape")
                                      : QStringLiteral("playlist upload given up at the close, the server silent"),
             Name);
    // The report of the save that is broken off now says this, not a
    // failed connection: the server may have answered all along.
    ProgramEndGiveUpWhy(GiveUpWhy(how, QStringLiteral("FTP-NoAnswer-Msg")));
    const bool was = NetAborting();
    SetNetAborting(true);
    const bool answered = ProgramEndWaitFor([] { return !SaveBusy; }, GiveUpMs);
    SetNetAborting(was);
    // Its report has come (or said nothing of a failure): the reason is not
    // left for another save's report.
    if (answered)
        ProgramEndTakeGiveUpWhy();
    return answered ? TSaveWait::Answered : TSaveWait::Silent;
}

} // namespace

bool TMainForm::FormCloseQuery() {
    if (FClosing)
        return false;
    FClosing = true;
    if (ProgramEndUnattended())
        return CloseUnattended();
    bool canClose = true;

    // Each question is spoken first, then asked, once; a Cancel ends the
    // close there (no question follows it).
    // The end's bound for its jobs counts from the answer, not from the
    // request: the presenter's time with the question is not the jobs'.
    auto ask = [](const QString &MsgKey, const QString &QryKey, const TFmtArgs &Args) {
        StatusAdd(TransLang(MsgKey, Args), true);
        const TModalResult r =
            Dialogs().MessageDlg(QString(), TransLang(QryKey, Args), mtWarning, mbYes | mbNo | mbCancel, mbYes);
        ProgramEndQuestionAnswered();
        return r;
    };
    // A log-out while a question is open: its answer is not taken, and the
    // end goes on as one with nobody to ask.
    const auto takenOver = [] { return ProgramEndUnattended(); };
    TPlaylistEditor &editor = PlaylistEditor();
    editor.CloseBegins();
    // A save started before the close request is waited for. Given up, what
    // it carried lies in a copy: named by its answer to the break-off, or,
    // where not even that came, kept and named here.
    switch (WaitWhileSaving(editor.NameSaid())) {
    case TSaveWait::Done:
    case TSaveWait::Answered:
        break;
    case TSaveWait::Silent:
        editor.KeepGivenUpSave();
        break;
    }
    if (takenOver())
        return CloseUnattended();
    // Judged again from the document as it stands: edits made since that
    // save began (also on a playlist read again meanwhile) are asked about,
    // unless a copy kept at this close holds exactly what the editor holds.
    if (editor.Document().Unsaved() && !editor.HeldInACopy()) {
        const QString name = editor.NameSaid();
        // Rows that land while the question is open (a drop's, a read's)
        // were not seen by its answer: a No lets go only what was asked about.
        editor.Asking();
        const auto r = ask(QStringLiteral("PL-Chg-Close-Msg"), QStringLiteral("PL-Chg-Close-Qry"), {name});
        if (takenOver())
            return CloseUnattended();
        editor.AskingAnswered(r == mrNo);
        if (r == mrYes) {
            editor.Save();
            // A name asked for on the way is a question too.
            ProgramEndQuestionAnswered();
            if (WaitWhileSaving(editor.NameSaid()) == TSaveWait::Silent)
                editor.KeepGivenUpSave();
            if (takenOver())
                return CloseUnattended();
            // A save that did not happen (no name chosen, the server refused,
            // given up) keeps the program and the edits; the answer (or the
            // close, for one that did not answer) said why.
            if (editor.Document().Unsaved()) {
                StatusAdd(TransLang(QStringLiteral("PL-Save-Close-Kept"), {editor.NameSaid()}), true);
                canClose = false;
            }
        } else if (r == mrCancel)
            canClose = false;
    }
    // The playlist is settled here: rows that land after this (a drop's
    // upload, during a later question or the end's wait) were never asked
    // about, and are kept as a copy when the program ends.
    editor.Asking();
    // Only a preset that a save would change is asked about.
    if (canClose && PresetModified && FPresets && FPresets->LoadedDiffers()) {
        const auto r = ask(QStringLiteral("Pres-Chg-Close-Msg"), QStringLiteral("Pres-Chg-Close-Qry"),
                           {PnlPreset ? PnlPreset->text() : QString()});
        if (takenOver())
            return CloseUnattended();
        if (r == mrYes)
            PresetSave();
        else if (r == mrCancel)
            canClose = false;
    }
    if (canClose && TagsPanel().Changed() && !TagsVTOrMessage) {
        const auto r = ask(QStringLiteral("Cue-Chg-Close-Spk"), QStringLiteral("Cue-Chg-Close-Qry"), {});
        if (takenOver())
            return CloseUnattended();
        // Yes: the save is waited for within the end's bound, and the end
        // goes on; one that did not happen (its report said why) keeps the
        // window and the changes.
        if (r == mrYes) {
            auto saved = std::make_shared<bool>(false);
            TagsPanel().SaveTags([saved] { *saved = true; });
            // Also a save that answered without saving (its answer said why)
            // or did not start ends the wait.
            const TEndWait how = WaitMoving([this, saved] {
                return *saved || !TagsPanel().Changed() || !TagsPanel().Editor().Saving();
            });
            if (takenOver())
                return CloseUnattended();
            if (!*saved && TagsPanel().Changed()) {
                // Said now, with the program staying, not when the save's
                // own answer comes at last.
                if (const QString why = GiveUpWhy(how, QStringLiteral("End-Wait-Still-Msg")); !why.isEmpty())
                    StatusAdd(why, true);
                StatusAdd(Tr(QStringLiteral("Cue-Save-Close-Kept")), true);
                canClose = false;
            }
        } else if (r == mrCancel)
            canClose = false;
    }

    // A voice track on its way: named, and finished on Yes (the upload is
    // waited for within the end's bound); whatever is not on the server by
    // then stays in the pending list and goes up at the next start.
    TMainRecorder *rec = FAudio ? FAudio->Recorder() : nullptr;
    bool finishTake = false;
    if (canClose && rec && (rec->Recording() || rec->UploadRunning())) {
        QString what = rec->TakesInWork();
        if (rec->Recording())
            what = what.isEmpty() ? Tr(QStringLiteral("Rec-Close-Running")) : what;
        const auto r = ask(QStringLiteral("Rec-Close-Msg"), QStringLiteral("Rec-Close-Qry"), {what});
        if (takenOver())
            return CloseUnattended();
        if (r == mrCancel)
            canClose = false;
        else
            finishTake = r == mrYes;
    }

    if (!canClose) {
        // The program's end says that it stays open, and where the keys are.
        editor.AskingAnswered(false);
        FClosing = false;
        return false;
    }

    // From here on the program ends: what still runs ends within the bound,
    // and no window opens any more.
    ProgramEndQuestionsDone();
    // A running admin tool stops now (after the row in hand), not once the
    // window has gone: it writes nothing and asks nothing after the end.
    AdminStop();
    // Each of the end's jobs it waits for (a trim, a pad's fetch, a take's
    // upload, ...) is said once, in the words its start gave, also one that
    // starts meanwhile; past the bound they are given up.
    QStringList waitsSaid;
    const auto sayWaits = [&waitsSaid] {
        if (ProgramEndWaitLeft() <= 0)
            return;
        for (const TEndJobCaption &c : TEndJobs::RunningCaptions()) {
            const QString text = TransLang(c.Key(), c.Args());
            if (!waitsSaid.contains(text)) {
                waitsSaid << text;
                StatusAdd(text, true);
            }
        }
    };
    sayWaits();
    if (rec && finishTake)
        rec->FinishForClose(ProgramEndWaitLeft());
    else if (rec)
        rec->StopForEnd(); // closed at once: the take ends with the answer
    if (EndJobsRunning() > 0) {
        sayWaits();
        // Waited for while they move; given up once nothing moved for the
        // bound, or at once on Escape.
        const TEndWait how = WaitMoving([] { return EndJobsRunning() == 0; }, sayWaits);
        if (how != TEndWait::Done) {
            StatusAdd(GiveUpWhy(how, QStringLiteral("End-Wait-Still-Msg")), true);
            // A playlist upload given up keeps the file on its way as a copy
            // when the editor no longer holds its edits: named here.
            const qsizetype kept = ProgramEndKeptCopies().size();
            TEndJobs::GiveUpAll();
            for (const QString &copy : ProgramEndKeptCopies().mid(kept))
                StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(copy)}), true);
        }
    }
    editor.Ended();

    SayLastWords();
    return true;
}

void TMainForm::SayLastWords() {
    // The last words: nothing is said after them.
    if (VoiceThread && SpeechToggleOn())
        StatusNew(Tr(QStringLiteral("App-Close-Msg")));
    SealSpeech();
    if (VoiceThread) {
        // The words are heard out; no input runs meanwhile.
        if (SpeechToggleOn())
            ProgramEndWaitFor([] { return false; }, ProgramEndUnattended() ? 300 : 1000);
        StopSpeech();
    }
}

bool TMainForm::CloseUnattended() {
    // A recording ends at the moment of the end: what is said after it is
    // not the presenter's take.
    if (TMainRecorder *rec = FAudio ? FAudio->Recorder() : nullptr)
        rec->StopForEnd();
    // A running admin tool stops as well: nobody answers its question.
    AdminStop();
    // Nobody is asked: what a question would have saved is kept as a copy
    // in the program's folder, taken now from what the editors hold (edits
    // made after a save on its way began are in it). A save on its way is
    // waited for within the end's bound first.
    // A close that took over kept the playlist already, the save given up.
    TPlaylistEditor &editor = PlaylistEditor();
    WaitWhileSaving(editor.NameSaid());
    if (editor.Document().Unsaved() && !editor.HeldInACopy())
        editor.KeepCopy(false);
    // What lands in the editor from here on is kept when the end is over.
    editor.Asking();
    // The cue and tag edit was kept with the other editors' work (its whole
    // document: the track's file, every cue, the level, the tags). The
    // recording's take was kept on the pending list above (uploaded at the
    // next start). The end's jobs are waited for within the bound, also
    // when the log-out came while a question was open: what still runs
    // then is given up.
    WaitMoving([] { return EndJobsRunning() == 0; });
    TEndJobs::GiveUpAll();
    editor.Ended();
    SayLastWords();
    return true;
}

void TMainForm::ProgramEndRefused() {
    StatusNew(Tr(QStringLiteral("App-Close-Stay-Msg")));
    // The keyboard where it was: said when it is in this window.
    if (isActiveWindow())
        FieldEnter(focusWidget());
}

void TMainForm::FormClosed() {
    // A window of the program left open (the pad window has no parent) would
    // keep the program running after the main window went: the Launchpad
    // host and the JSON API stop now, and every other window is closed.
    WaveFullLeave();
    CloseOnAirScreen();
    RemoteApiStop();
    LaunchpadStop();
    CloseOtherWindows(this);
    // Nobody asked: no window keeps the program, whatever its close said.
    if (ProgramEndUnattended())
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible())
                w->hide();
}

void TMainForm::FormDestroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    // The application's focus changes reach the window no more: one comes
    // while the window is half destroyed (its hide), when it is no longer
    // of its own type.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Requests and transfers still waiting on a peer give up now (every
    // background session asks for it), and stay given up while the services
    // and workers below end: nothing is left running into the program's exit.
    const bool wasAborting = NetAborting();
    SetNetAborting(true);
    if (!DrainNetPool(EndBound(3000)))
        WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("FormDestroy"),
                 QStringLiteral("network jobs given up at the end"));

    // 1. Services.
    WaveFullLeave();
    CloseOnAirScreen();
    RemoteApiStop();
    LaunchpadStop();
    // A running admin tool stops and its thread is joined before the connections go.
    AdminStop();
    StopNowPlaying();
    MsgWatchDone();

    // 2. Window and profile state (not when closing for an update).
    if (!UpdateStarted && IniDatei && ServersIni) {
        const QString prof = ProfileSection();
        if (PnlPreset && !PnlPreset->text().isEmpty())
            ServersIni->WriteString(prof, QStringLiteral("Preset"), PnlPreset->text());
        IniDatei->WriteString(QStringLiteral("Start"), QStringLiteral("Style"), StyleName());
        if (PageCtrlSrc)
            IniDatei->WriteInteger(QStringLiteral("Start"), QStringLiteral("SrcWidth"), PageCtrlSrc->width());
        const QRect g = WindowPlaceToStore(*this);
        IniDatei->WriteInteger(QStringLiteral("Start"), QStringLiteral("Left"), g.left());
        IniDatei->WriteInteger(QStringLiteral("Start"), QStringLiteral("Top"), g.top());
        IniDatei->WriteInteger(QStringLiteral("Start"), QStringLiteral("Width"), g.width());
        IniDatei->WriteInteger(QStringLiteral("Start"), QStringLiteral("Height"), g.height());
        IniDatei->WriteBool(QStringLiteral("Start"), QStringLiteral("Maximized"), isMaximized());
        IniDatei->WriteInteger(QStringLiteral("Init"), QStringLiteral("Encoding"), RecFormat);
        ServersIni->WriteString(prof, QStringLiteral("Usr-Upload-Dir"), UsrUploadDir);
        // The next start says where the copies of this end lie.
        if (!ProgramEndKeptCopies().isEmpty())
            IniDatei->WriteString(QStringLiteral("Start"), QStringLiteral("Kept-Copies"), KeptCopiesDir());
    }

    // 3. Settings files and the file-server session. A write still on its
    // way (given up, past the drain) cannot be counted on to take its
    // temporary file away: noted for the server's next connect.
    TLeftTemps::Keep(nullptr);
    delete IniDatei;
    IniDatei = nullptr;
    delete ServersIni;
    ServersIni = nullptr;
    delete PreDatei;
    PreDatei = nullptr;
    delete PresInUse;
    PresInUse = nullptr;
    FTPDisconnect();

    // 4. Audio and the player's local copy (only a disposable copy of a
    // server file: a recorded take waits for its upload).
    const TPlayerHolding held = FMainPlayer ? FMainPlayer->Player().Holding() : TPlayerHolding();
    AudioFree();
    if (held.Disposable() && !held.LocalFile.isEmpty() && QFileInfo::exists(held.LocalFile))
        QFile::remove(held.LocalFile);

    // 5. Speech.
    if (VoiceThread)
        StopSpeech();

    // 6. The last instance ends the SSH helpers started from the program folder.
    if (CountProcesses(AppDirs::ExePath(), true, false) == 1)
        KillProcesses(AppDirs::ProgramDirSlash() + QStringLiteral("plink"), true);
    SetNetAborting(wasAborting);
}
