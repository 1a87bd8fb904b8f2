#pragma once
// The one object that ties the jingle pads together: it owns the pad store,
// the device profile, the controller's MIDI ports (and an optional second
// control port), the input gestures, the lamps and the pad player with its
// audio engine, and (while it is open) the pad window. Its 15 ms tick drives
// all of them; it keeps the lamps in step with the pads and the playout
// system and turns keys into pad starts, playout commands and
// announcements. Main thread only, and the tick never waits: playout
// commands and message downloads run in the background and answer with
// queued calls (an answer for a host or a request that is gone is dropped),
// and timed steps (the layout's settling time, the second port's opening
// sequence) are timers, never sleeps.

#include "core/endjoblist.h"
#include "pads/host/padplayoutcommand.h"
#include "pads/launchpadinput.h"
#include "pads/launchpadleds.h"
#include "pads/launchpadprofile.h"
#include "pads/midi/launchpadmidi.h"
#include "pads/padplayer.h"
#include "pads/padstore.h"

#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class ILaunchpadHostEnv;
class IPadEngine;
class QTimer;
class TLaunchpadPadForm;
struct TPadWindowView;
struct TPadWindowSlot;
class TLpMsgFetch;

enum TLpVariant { lvOwn, lvRemote, lvLocal };

class TLaunchpadHost : public QObject {
    Q_OBJECT
public:
    // The fetch folders ("pad/<pid>-<n>" in TempDir) of programs that are no
    // longer running: removed (the host does it as it starts).
    static void ClearStaleFetchFolders(const QString &TempDir);
    // The seams: the controller's ports (default: the ALSA sequencer) and
    // the pads' audio (default: the audio layer's outputs by name).
    using TLinkFactory = std::function<TMidiLinkPtr()>;
    using TEngineFactory =
        std::function<std::shared_ptr<IPadEngine>(const QString &ALive, const QString &APreview)>;
    static void SetLinkFactory(TLinkFactory AFactory);
    static void SetEngineFactory(TEngineFactory AFactory);

    static constexpr int TickMs = 15;
    static constexpr int MaxTickFails = 50;

    // ARoot: the pad folder ("Launchpad" in the program folder).
    TLaunchpadHost(ILaunchpadHostEnv *AEnv, const QString &ARoot);
    ~TLaunchpadHost() override;
    TLaunchpadHost(const TLaunchpadHost &) = delete;
    TLaunchpadHost &operator=(const TLaunchpadHost &) = delete;

    // Life cycle (launchpadhost.cpp).
    void ServerChanged();
    // The pads' profile or location was switched: as ServerChanged, and a
    // fetch for the old profile's pads is dropped and said.
    void ProfileSwitched();
    // The host goes with a switch to a profile without the Launchpad: a
    // fetch for the old profile's pads is dropped and said, before it goes.
    void ProfileLeft();
    void InstanceChanged();
    void RebuildDevice();
    void TimerTick();
    bool TickRunning() const;
    int TickFails() const { return FTickFails; }

    // The pad window and the shows (launchpadhost_window.cpp).
    void ToggleWindow();
    QString CurrentShowName() const;
    bool SwitchToShow(const QString &AShow, QString &ACanonical);
    void SaveWindowPlace();
    // Frees an open pad window (its place saved by the caller first).
    void CloseWindow();
    // Opens the window again where the presenter worked in it (edit mode,
    // view, level and pad), after a dialog closed it.
    void ReopenWindow(const TPadWindowView &AView);
    // The same, or once a running end of the program is refused.
    void ReopenUnlessEnding(const TPadWindowView &AView);
    // An open window follows a level chosen on the device, and the output switch.
    void WindowLevelChosen(int ALevel);
    void WindowPreviewOutput(bool APreview);

    // What the other host parts and the pad window use.
    ILaunchpadHostEnv *Env() const { return FEnv; }
    TLaunchpadStore *Store() const { return FStore.get(); }
    TLaunchpadProfile *Profile() const { return FProfile.get(); }
    TLaunchpadMidi *Midi() const { return FMidi.get(); }
    TLaunchpadMidi *Daw() const { return FDaw.get(); }
    TLaunchpadInput *Input() const { return FInput.get(); }
    TLaunchpadLeds *Leds() const { return FLeds.get(); }
    TPadPlayer *Player() const { return FPlayer.get(); }
    TLpVariant Variant() const { return FVariant; }
    QString Root() const { return FRoot; }
    int SetIndex() const { return FSetIndex; }
    int Level() const { return FLevel; }
    int FadeoutMs() const { return FFadeoutMs; }
    void SetFadeoutMs(int AMs) { FFadeoutMs = AMs; }
    bool SingleKnown() const { return FSingleKnown; }
    bool SingleOn() const { return FSingleOn; }
    // Playout requests sent and not answered yet; a message download runs.
    int PendingCommands() const { return FPendingCommands; }
    bool MessageLoading() const;

    const TLevelSet *CurrentSet() const;
    TPadPage *PageOfLevel(int ALevel) const;
    int LevelOfPadKey(const QString &AKey) const;
    void SetCurrentSet(int AIndex);

    void Announce(const QString &AText);
    bool HostTarget() const; // the local instance is addressed
    bool PlayoutSilent() const;
    bool StopAfterTitleSet() const;
    QString TextOr(const QString &AKey, const QString &ABuiltin, const QVariantList &AArgs = {}) const;

    // Lamps: clearing the signature makes the next tick repaint.
    void RefreshLamps() { FLastStates.clear(); }
    bool DeviceReady() const;
    void ShowPads();
    void ShowLevelKeys();
    void ShowQuadrantKeys();
    void ShowPlayer();
    void ShowMsgKeys();
    void ShowLogo();
    QString StateSignature() const;

    // Keys and commands (launchpadhost_keys.cpp).
    void InputPad(int ARow, int ACol, bool APressed, bool APreview);
    void InputLevel(int ALevel);
    void InputPreview(bool AActive);
    void InputFunction(int AKey);
    void InputLongPress(int AKey);
    void InputTopKey(int AKey);
    void DawMessage(const TMidiMsg &AMsg);
    // The answer for a pad (or the message) whose file was being opened.
    void PadOpened(const TPadOpened &AAnswer);
    void PlayerEnded();

    // The pad window (launchpadhost_window.cpp) fills these.
    TLaunchpadPadForm *FForm = nullptr;
    // Where the presenter was in the window when it last closed: the next
    // opening comes back there.
    std::shared_ptr<TPadWindowView> FLastView;
    QRect FWindowRect;

    // pad window
    // Binds the host's answers to a new window's events.
    void BindWindow(TLaunchpadPadForm *AForm);
    // The window's settings and management buttons.
    void FormSettings();
    void FormManage();

signals:
    // A playout command was answered (tests and the log's readers wait for it).
    void CommandAnswered(const QString &ACommand, bool AAccepted);

private:
    void BuildStore();
    void BuildDevice();
    void DropDevice();
    void BuildPlayer();
    void HostTick();
    void ApplyThreshold();
    void ResetPaletteSent();
    bool SendLamps(const TLamps &ALamps);
    void MidiMessage(const TMidiMsg &AMsg);
    void MidiConnection(bool AConnected);
    void InputLayoutReady();
    void SelectQuadrant(int AQuadrant);
    void DawConnection(bool AConnected);
    // The second port's sequences go out one message per timer step, 50 ms
    // apart (the device needs the gaps; the main thread never sleeps them).
    void SendDawSequence(const QList<TMidiBytes> &AMessages);
    void SendDawStep();
    bool SendDawMessage(const TMidiBytes &AMsg);
    void CloseDaw();
    void ConnectInput();

    // Keys (launchpadhost_keys.cpp).
    void PadPressed(TPadPage *APage, int ARow, int ACol, bool APreview);
    void PadReleased(TPadPage *APage, int ARow, int ACol);
    void ToggleStopAfterTitle();
    void ToggleBreak();
    void RefreshNudge(int AKey);
    // What the playout made of a command.
    using TPlayoutAnswer = TPlayoutSideCommand::TAnswer;
    // Sends a command line to the addressed instance in the background; a
    // command still unanswered after a moment says its waiting. AAnswer runs
    // on the main thread while this host lives.
    // One command of the closed set beside the on-air list, in the background.
    void SendPlayout(const TPadPlayoutCommand &ACommand, std::function<void(TPlayoutAnswer)> AAnswer = {});
    // A refused or unanswered command, said in the playout's words.
    void SayPlayoutFailure(TPlayoutAnswer AAnswer, const QString &ALine);
    void PlayoutCommand(int AKey);
    void MessageFetched(quint64 AGen, bool AOk, const QString &ALocal);
    void PlayMessage(int AKey, const QString &ALocal, const QString &AName);

    ILaunchpadHostEnv *FEnv;
    QString FRoot;
    // Shared with a management dialog that is open: it may outlive the host.
    std::shared_ptr<TLaunchpadStore> FStore;
    std::unique_ptr<TLaunchpadProfile> FProfile;
    std::unique_ptr<TLaunchpadMidi> FMidi;
    std::unique_ptr<TLaunchpadInput> FInput;
    std::unique_ptr<TLaunchpadLeds> FLeds;
    std::unique_ptr<TPadPlayer> FPlayer;
    std::unique_ptr<TLaunchpadMidi> FDaw;
    QTimer *FTimer = nullptr;
    std::unique_ptr<TLpMsgFetch> FFetch;
    int FPaletteSent[2][128];
    TLpVariant FVariant = lvOwn;
    int FSetIndex = -1;
    int FLevel = 1;
    bool FSingleKnown = false, FSingleOn = false;
    int FFadeoutMs = 3000;
    QString FLastStates;
    quint64 FLastFast = 0;
    int FLastLevel = 0;
    quint64 FLastLevelTick = 0;
    int FMsgKey = 0;
    // The message whose file is being opened: its key and how it is said.
    int FMsgOpeningKey = 0;
    QString FMsgOpeningWhen;
    quint64 FMsgTick = 0;
    int FTickFails = 0;
    TLpDoublePress FDawStop;
    quint64 FMarkSayAt = 0;
    quint64 FStopWaitUntil = 0;
    // The stop-after-title key's read or change is on its way.
    bool FStopDeciding = false;
    // Connection generations: a layout wait or a sequence step of an older
    // connection does nothing.
    quint64 FConnGen = 0, FDawGen = 0;
    QList<TMidiBytes> FDawQueue;
    QTimer *FDawTimer = nullptr;
    int FPendingCommands = 0;
    // The playout commands on their way: the end waits for them.
    TEndJobList FCommandJobs;
    // The commands sent and not answered yet, by their number.
    quint64 FCommandSeq = 0;
    QSet<quint64> FCommandsWaiting;
    // The message being fetched: its key, name and server path.
    quint64 FFetchGen = 0;
    int FFetchKey = 0;
    QString FFetchName, FFetchPath;
    QString FLastTickError;
    // False once the host is gone: background answers check it on arrival.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    // The window of now, for fetches of a window that was replaced.
    std::shared_ptr<TPadWindowSlot> FSlot;
};
