// The settings dialog's opener (F10, the program menu's item, Yes to the
// incomplete-setup question) and what OK re-applies in the main window.
#include "mainwindow/shell/mainform.h"

#include "backend/bossinstances.h"
#include "core/dialogs.h"
#include "core/settings/standortini.h"
#include "core/threadwatch.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/focusannounce.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/audio/audioengine.h"
#include "platform/speech/espeakengine.h"
#include "platform/speech/speakthread.h"
#include "platform/speech/voiceoutput.h"
#include "settings/ui/settingsform.h"
#include "settingsopener.h"

#include <QApplication>

#include <QPushButton>

namespace {
const QString kInit = QStringLiteral("Init");

class TMainVoiceHost : public IVoiceSettingsHost {
public:
    explicit TMainVoiceHost(TMainForm &F) : FForm(F) {}
    TSpeakThread *SpeechThread() override {
        return FForm.VoiceThread && !FForm.VoiceThread->Dead() ? FForm.VoiceThread : nullptr;
    }
    void InitVoice() override { FForm.InitVoice(); }
    QStringList VoiceOutputs() override { return VoiceOutputNames(); }
    QStringList Voices(const QString &LangId) override {
        TWindowWaitAllowed allowed("SpeechVoiceList");
        return SpeechVoiceNames(LangId == QLatin1String("de") ? LangId : QString());
    }

private:
    TMainForm &FForm;
};

// Without a registered pre-listening player there is no stream to carry on:
// the output device is checked when chosen and becomes the one in use.
class TMainPreviewPlayer : public IPreviewPlayer {
public:
    bool HasStream() const override { return false; }
    bool Playing() const override { return false; }
    double PositionSecs() const override { return 0; }
    QString LocalCopy() const override { return QString(); }
    void StopUrlStream() override {}
    void FreeStream() override {}
    bool OpenOutput(const QString &Device) override {
        const QList<TAudioDeviceInfo> outs = AudioEngine().Outputs();
        if (outs.isEmpty())
            return Device.isEmpty(); // no device at all: the silent output
        const int idx = ChooseDevice(outs, Device, TDeviceMatch::ExactLastWins,
                                     Device.isEmpty() ? TMissingDevice::UseDefault : TMissingDevice::None);
        if (idx == KvDeviceNone)
            return false;
        return AudioEngine().OpenOutput(Device, TDeviceMatch::ExactLastWins,
                                        Device.isEmpty() ? TMissingDevice::UseDefault : TMissingDevice::None) !=
               nullptr;
    }
    bool LoadLocal(const QString &) override { return false; }
    void Resume(double) override {}
    void ShowStopped() override {}
    bool StartLive(const QString &) override { return false; }
    void SetLiveEnabled(bool) override {}
};

class TMainAudioHost : public IAudioSettingsHost {
public:
    explicit TMainAudioHost(TMainForm &F) : FForm(F) {}
    QStringList OutputDevices() override { return AudioEngine().OutputNames(); }
    QStringList InputDevices() override { return AudioEngine().InputNames(); }
    bool StartRecording(const QString &Device) override {
        const QList<TAudioDeviceInfo> ins = AudioEngine().Inputs();
        if (ins.isEmpty())
            return false;
        return ChooseDevice(ins, Device, TDeviceMatch::ExactLastWins,
                            Device.isEmpty() ? TMissingDevice::UseDefault : TMissingDevice::None) != KvDeviceNone;
    }
    void SetRecordEnabled(bool On) override {
        // A recording that runs keeps its button, whatever the dialog tries.
        if (FForm.bRecord)
            FForm.bRecord->setEnabled(On || ::Recording);
    }
    void SetRecFormat(int Format) override { RecFormat = Format; }
    void SetRecVolume(int Volume) override { RecVolume = Volume; }
    void SetRecDevice(const QString &Device) override { RecDevice = Device; }
    void SetOutDevice(const QString &Device) override { OutDevice = Device; }
    IPreviewPlayer &Player() override {
        IPreviewPlayer *p = PreviewPlayer();
        return p ? *p : FPlayer;
    }
    QString StationLive() override { return ::StationLive; }

private:
    TMainForm &FForm;
    TMainPreviewPlayer FPlayer;
};
} // namespace

bool ShowSettingsDialog(TMainForm &Form, const QString &Name) {
    if (!Form.ServersIni || !Form.IniDatei)
        return false;
    TMainVoiceHost voice(Form);
    TMainAudioHost audio(Form);
    TSettingsState::TInUse inUse;
    inUse.LangId = LangId;
    inUse.RecFormat = RecFormat;
    TFormSettings dlg(*Form.ServersIni, *Form.IniDatei, ProfileSectionName(Name), inUse, &voice, &audio, &Form);
    return Dialogs().ShowModal(QStringLiteral("Settings"), [&dlg] { return dlg.exec() == QDialog::Accepted; });
}

void TMainForm::Settings1Execute() {
    // 1. The dialog edits the active profile.
    EditServer = ActiveServer;
    const QString sec = ProfileSection();
    const TBossInstance oldMain{BOSS_Site, BOSS_User, BOSS_Pass};
    const TBossInstance oldLocal{BOSS_L_Site, BOSS_L_User, BOSS_L_Pass};
    const auto outputName = [this] {
        return IniDatei ? IniDatei->ReadString(kInit, QStringLiteral("Audioausgabe"), QStringLiteral("Default"))
                        : QString();
    };
    const QString oldOutput = outputName();
    const bool ok = ShowSettingsDialog(*this, ActiveServer);

    // 2. After OK everything the dialog may have changed is applied. The
    // dialog has saved them: that is said first, before the focus that comes
    // back (applying may let the event loop run, where the focus returns).
    if (ok && !Terminating()) {
        StatusAdd(Tr(QStringLiteral("Set-Saved-Msg")), true);
        LangId = IniDatei->ReadString(kInit, QStringLiteral("Language"), QStringLiteral("de"));
        LoadTrans(); // also restarts the online help index fetch
        EnsureSettingsMenuItem();
        ReloadHelpIndex();
        if (FTPIsConnected())
            FTPDisconnect();
        LoadServerProfile(sec);
        ConnectSqlProfile(sec, true);
        ShowVU = IniDatei->ReadBool(kInit, QStringLiteral("Show-VU"), true);
        MouseMoveHints = IniDatei->ReadBool(kInit, QStringLiteral("Mouse-Move"), true);
        SetSpellLevel(IniDatei->ReadInteger(kInit, QStringLiteral("Spell-Level"), 0));
        OpenFtpFolderOnEnter = IniDatei->ReadBool(kInit, QStringLiteral("OpenFtpFolderOnEnter"), false);
        ApplyProfileTabs(sec);
        // A newly chosen main output is opened by its name now, not at the next start.
        if (outputName() != oldOutput)
            ApplyMainOutput();
        if (!PnlTopVisible() && OnAirPos >= 0)
            OnAirPos = -1;
        // Another playout system: what the list shows belongs to the old one.
        const bool instanceChanged = oldMain.Site != BOSS_Site || oldMain.User != BOSS_User ||
                                     oldMain.Pass != BOSS_Pass || oldLocal.Site != BOSS_L_Site ||
                                     oldLocal.User != BOSS_L_User || oldLocal.Pass != BOSS_L_Pass;
        if (instanceChanged) {
            ResetNowPlaying();
            if (TabOnAirPLVisible())
                OnAir_RefreshList(OnAirList, OnAirLocal);
        }
        StopNowPlaying();
        StartNowPlaying();
    }

    // 3. The control that has the focus again is announced again.
    if (QWidget *w = QApplication::focusWidget(); w && w->window() == this)
        FieldEnter(w);
}
