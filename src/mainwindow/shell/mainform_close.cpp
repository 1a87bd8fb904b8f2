// Program end: the close questions and the orderly shutdown.
#include "mainform.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "library/admin/ui/admintools.h"
#include "mainwindow/audio/mainaudio.h"
#include "mainwindow/audio/mainrecorder.h"
#include "mainwindow/player/mainplayer.h"
#include "library/previewplayer.h"
#include "mainwindow/tags/tagspanel.h"

#include "core/netpool.h"

#include "core/dialogs.h"
#include "core/kvxshared.h"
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

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {
// A background playlist save must finish before the program ends: its upload
// would be cut off and its report would run after the window is gone. The
// window keeps answering meanwhile.
void WaitWhileSaving() {
    if (!SaveBusy)
        return;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&loop] {
        if (!SaveBusy)
            loop.quit();
    });
    tick.start(20);
    loop.exec();
}
} // namespace

bool TMainForm::FormCloseQuery() {
    if (FClosing)
        return false;
    FClosing = true;
    bool canClose = true;

    // Each question is spoken first, then asked; each is asked when its
    // condition holds, also after an earlier Cancel.
    auto ask = [](const QString &MsgKey, const QString &QryKey, const TFmtArgs &Args) {
        StatusAdd(TransLang(MsgKey, Args), true);
        return Dialogs().MessageDlg(QString(), TransLang(QryKey, Args), mtWarning, mbYes | mbNo | mbCancel, mbYes);
    };
    // A save started before the close request may already cover the edits.
    WaitWhileSaving();
    if (PLModified || PLIsNew) {
        const QString name = PlaylistNameSaid(PnlPlay ? PnlPlay->text() : QString());
        const auto r = ask(QStringLiteral("PL-Chg-Close-Msg"), QStringLiteral("PL-Chg-Close-Qry"), {name});
        if (r == mrYes) {
            FTPSaveListInBackground();
            WaitWhileSaving();
            // A save that did not happen (no name chosen, the server refused)
            // keeps the program and the edits; the report said why.
            if (PLModified || PLIsNew) {
                StatusAdd(TransLang(QStringLiteral("PL-Save-Close-Kept"), {PnlPlay && !PnlPlay->text().trimmed().isEmpty() ? PnlPlay->text() : name}), true);
                canClose = false;
            }
        } else if (r == mrCancel)
            canClose = false;
    }
    if (PresetModified) {
        const auto r = ask(QStringLiteral("Pres-Chg-Close-Msg"), QStringLiteral("Pres-Chg-Close-Qry"),
                           {PnlPreset ? PnlPreset->text() : QString()});
        if (r == mrYes)
            PresetSave();
        else if (r == mrCancel)
            canClose = false;
    }
    if ((CuesModified || TagsModified) && !TagsVTOrMessage) {
        const auto r = ask(QStringLiteral("Cue-Chg-Close-Spk"), QStringLiteral("Cue-Chg-Close-Qry"), {});
        // A save that did not happen keeps the window and the changes.
        if ((r == mrYes && !TagsPanel().SaveTags()) || r == mrCancel)
            canClose = false;
    }

    // A voice track on its way: named, and finished on Yes (the upload is
    // waited for a little); whatever is not on the server by then stays
    // in the pending list and goes up at the next start.
    if (TMainRecorder *rec = FAudio ? FAudio->Recorder() : nullptr;
        canClose && rec && (rec->Recording() || rec->UploadRunning())) {
        QString what = rec->TakesInWork();
        if (rec->Recording())
            what = what.isEmpty() ? Tr(QStringLiteral("Rec-Btn-Stp-Capt")) : what;
        const auto r = ask(QStringLiteral("Rec-Close-Msg"), QStringLiteral("Rec-Close-Qry"), {what});
        if (r == mrCancel)
            canClose = false;
        else if (r == mrYes)
            rec->FinishForClose(15000);
    }

    if (canClose && VoiceThread) {
        if (SpeechToggleOn()) {
            StatusNew(Tr(QStringLiteral("App-Close-Msg")));
            zzz(1000);
        }
        StopSpeech();
    }

    if (!canClose) {
        FClosing = false;
        FieldEnter(focusWidget());
    }
    return canClose;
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
}

void TMainForm::FormDestroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    // Requests still waiting on a peer give up now; nothing is left running
    // into the program's exit.
    DrainNetPool(3000);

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
    }

    // 3. Settings files and the file-server session.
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
}
