// What the host does with the controller's gestures and the second control
// port: pads, levels, the preview switch, the playout keys (cue mark, play,
// pause, fade out, stop after the title, break mode, stop) and the listener
// messages played as a pad. Requests to the playout system and message
// downloads run in the background; the keys never wait for them.
#include "launchpadhost.h"

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "launchpadhostenv.h"
#include "library/msgwatch/msgwatch.h"
#include "lpmsgfetch.h"
#include "padplayoutcommand.h"
#include "pads/padtexts.h"
#include "pads/ui/launchpadpadform.h"
#include "widgets/programend.h"

#include <QTimer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <atomic>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace {
const QString Unit = QStringLiteral("LaunchpadHost");
// Every listener message plays under this one player key. InputTopKey asks the player about it,
// and PadOpened uses it to tell a message from a pad of the set.
const QString VoiceKey = QStringLiteral("voice-message");
// Shared by the level keys and the message keys. The comparison is strict: after a press at 1000
// ms, one at 1399 is dropped and one at 1400 counts.
constexpr quint64 RepeatMs = 400;

// Unsigned, so the differences taken below rely on a later reading not being smaller than an
// earlier one. Use it for intervals, not for a time of day.
quint64 NowMs() { return quint64(Clock().MonotonicMs()); }
bool IsBoss() { return ActiveKind() == bkRadioBOSS; }
} // namespace

// ---------------------------------------------------------------- pads and levels

void TLaunchpadHost::InputPad(int ARow, int ACol, bool APressed, bool APreview) {
    TPadPage *Page = PageOfLevel(FLevel);
    if (!Page)
        return;
    if (APressed)
        PadPressed(Page, ARow, ACol, APreview);
    else
        PadReleased(Page, ARow, ACol);
}

// A position without a pad, or a host without a player, ends here before anything is said or any
// lamp changes.
void TLaunchpadHost::PadPressed(TPadPage *APage, int ARow, int ACol, bool APreview) {
    TPadDef D;
    if (!FPlayer || !APage->Find(ARow, ACol, D))
        return;
    const TPadResult R = FPlayer->PadDown(FStore->PadSpec(APage, D), APreview);
    // Says what is known right after the press. A pad whose file is still being opened gets its
    // outcome later, through PadOpened.
    Announce(ResultText(*FStore, *FPlayer, APage, ARow, ACol, R));
    RefreshLamps();
}

void TLaunchpadHost::PadReleased(TPadPage *APage, int ARow, int ACol) {
    TPadDef D;
    if (!FPlayer || !APage->Find(ARow, ACol, D))
        return;
    FPlayer->PadUp(FStore->PadSpec(APage, D));
    RefreshLamps();
}

void TLaunchpadHost::InputLevel(int ALevel) {
    TPadPage *Page = PageOfLevel(ALevel);
    if (!Page)
        return;
    const quint64 Now = NowMs();
    // A tick of 0 means no level was chosen yet. An ignored repeat does not renew the tick, so
    // with level 2 taken at 1000 ms, a repeat at 1300 is dropped and one at 1600 is taken. A
    // different level passes at once.
    if (ALevel == FLastLevel && FLastLevelTick != 0 && Now - FLastLevelTick < RepeatMs) {
        WriteLog(true, Unit, QStringLiteral("InputLevel"),
                 QStringLiteral("repeated message of level %1 ignored").arg(ALevel));
        return;
    }
    FLastLevel = ALevel;
    FLastLevelTick = Now;
    // From here on InputPad looks up presses on the new level's page. It is set before the
    // refreshes so that they run with the new level in place.
    FLevel = ALevel;
    RefreshLamps();
    ShowPads();
    ShowLevelKeys();
    WindowLevelChosen(ALevel);
    Announce(QStringLiteral("%1 %2, %3").arg(TextOr(QStringLiteral("Lp-level"), QStringLiteral("Ebene"))).arg(ALevel).arg(Page->Name));
}

// Does not set the mode of FInput: DawMessage does that before it calls here. Without a player,
// only the display and the announcement change.
void TLaunchpadHost::InputPreview(bool AActive) {
    if (FPlayer)
        FPlayer->SetOutputMode(AActive ? poPreview : poLive);
    WindowPreviewOutput(AActive);
    ShowLogo();
    Announce(AActive ? TextOr(QStringLiteral("Lp-previewon"), QStringLiteral("Vorhoeren an"))
                     : TextOr(QStringLiteral("Lp-previewoff"), QStringLiteral("Vorhoeren aus, Pads spielen live")));
    RefreshLamps();
}

void TLaunchpadHost::PlayerEnded() { RefreshLamps(); }

void TLaunchpadHost::PadOpened(const TPadOpened &AAnswer) {
    RefreshLamps();
    if (AAnswer.Key == VoiceKey) {
        // Taking the key out clears it for every result. Only prStillOpening puts it back, so a
        // finished or failed opening leaves no key marked as opening.
        const int Key = std::exchange(FMsgOpeningKey, 0);
        switch (AAnswer.Result) {
        case prStarted:
            // The key counts as the playing one only once the player reports the start.
            // PlayMessage does the same when the start succeeds at once.
            FMsgKey = Key;
            Announce(TextOr(QStringLiteral("Lp-msg-playing"), QStringLiteral("Message from %s"), {FMsgOpeningWhen}));
            break;
        case prStillOpening:
            FMsgOpeningKey = Key;
            Announce(LpFormat(QStringLiteral("s.opening"), {FMsgOpeningWhen}));
            break;
        default:
            Announce(TextOr(QStringLiteral("Lp-msg-loaderr"), QStringLiteral("The message could not be loaded")));
            break;
        }
        ShowMsgKeys();
        return;
    }
    if (!FPlayer || !FStore)
        return;
    const QString Text = OpenedText(*FStore, *FPlayer, AAnswer);
    if (Text.isEmpty())
        return;
    // Said where the press was said: in the window's status when it is open.
    if (FForm)
        FForm->SetStatus(Text);
    else
        Announce(Text);
}

// ---------------------------------------------------------------- the right keys

void TLaunchpadHost::InputFunction(int AKey) {
    // Keys 5, 6 and 8 are dealt with here completely, and 1 and 2 only when RadioBOSS is the
    // active playout. Everything else, such as 3, 4 and 7, goes on to PlayoutCommand.
    switch (AKey) {
    case 5:
        ToggleStopAfterTitle();
        RefreshNudge(0);
        return;
    case 6:
        ToggleBreak();
        RefreshNudge(0);
        return;
    case 8:
        // A short press of 8 stops pads only. The playout itself is stopped by InputLongPress, and
        // with no pad running this press does nothing.
        if (FPlayer && FPlayer->AnyRunning()) {
            FPlayer->StopAll(FPlayer->StopFadeMs());
            Announce(TextOr(QStringLiteral("Lp-stoppads"), QStringLiteral("Alle Pads gestoppt")));
            RefreshLamps();
        }
        return;
    case 1:
    case 2:
        if (IsBoss()) {
            FEnv->MoveMark(AKey == 1 ? -1 : 1, true);
            RefreshLamps();
            return;
        }
        break;
    default: break;
    }
    PlayoutCommand(AKey);
}

void TLaunchpadHost::PlayoutCommand(int AKey) {
    // A marked title starts as an on-air change of the window's, found again
    // where it stands and its outcome said there.
    if (AKey == 3 && FEnv->StartMarkedEntry()) {
        RefreshNudge(AKey);
        return;
    }
    // Keys that have no command yield an empty optional and end here. The fade time is handed over
    // because the command is built from the current setting.
    const std::optional<TPadPlayoutCommand> Command = TPadPlayoutCommand::OfKey(AKey, FFadeoutMs);
    if (!Command)
        return;
    const QString Line = Command->Line();
    // Read once before sending and captured below, so the answer's handler knows whether the
    // silence was already announced and does not report the same trouble twice.
    const bool Silent = PlayoutSilent();
    if (Silent)
        Announce(TextOr(QStringLiteral("Lp-noboss"), QStringLiteral("Keine Antwort vom Playout, Befehl wird trotzdem gesendet")));
    SendPlayout(*Command, [this, AKey, Line, Silent](TPlayoutAnswer AAnswer) {
        const bool accepted = AAnswer == TPlayoutAnswer::Accepted;
        WriteLog(true, Unit, QStringLiteral("InputFunction"),
                 QStringLiteral("key %1: command \"%2\" %3")
                     .arg(AKey)
                     .arg(Line, accepted ? QStringLiteral("accepted") : QStringLiteral("NOT accepted")),
                 QStringLiteral("no answer from the playout: ") + (Silent ? QStringLiteral("True") : QStringLiteral("False")));
        // A playout known to be silent was told before the command went.
        if (!Silent)
            SayPlayoutFailure(AAnswer, Line);
        // Refreshed for every answer, accepted or not, so the lamps do not stay as they were at
        // the press.
        RefreshLamps();
    });
    // Runs as soon as the command is handed to the background, not when its answer arrives.
    RefreshNudge(AKey);
}

void TLaunchpadHost::RefreshNudge(int AKey) {
    if (!IsBoss())
        return;
    // Keys 7 and 8 make the tick value cover the whole fade: 3000 ms gives 3000 / 100 + 5 = 35.
    // Any other key cuts a value above 10 down to 5, so pressing play during that fade turns 35
    // into 5, while a value of 10 or less stays.
    if (AKey == 7 || AKey == 8)
        FEnv->SetRefreshTicks(FFadeoutMs / 100 + 5);
    else if (FEnv->RefreshTicks() > 10)
        FEnv->SetRefreshTicks(5);
}

void TLaunchpadHost::InputLongPress(int AKey) {
    if (AKey != 8)
        return;
    const TPadPlayoutCommand stop = TPadPlayoutCommand::Of(TPadPlayoutCommand::Stop);
    // The command's text is captured as a copy, because the local command is gone when the answer
    // comes. Unlike PlayoutCommand, this handler also announces the success.
    SendPlayout(stop, [this, line = stop.Line()](TPlayoutAnswer AAnswer) {
        if (AAnswer == TPlayoutAnswer::Accepted)
            Announce(TextOr(QStringLiteral("Lp-stopped"), QStringLiteral("Playout gestoppt")));
        else
            SayPlayoutFailure(AAnswer, line);
    });
    RefreshNudge(8);
    // Fade time plus 8000 ms: with a fade of 3000 the wait ends 11000 ms from now. A negative
    // setting counts as 0, as converting it to unsigned would give a huge number.
    if (IsBoss())
        FStopWaitUntil = NowMs() + quint64(qMax(0, FFadeoutMs)) + 8000;
    // Said at once as "being stopped". The text that it has stopped follows only when the playout
    // accepts the command.
    Announce(TextOr(QStringLiteral("Lp-stopall"), QStringLiteral("Playout wird gestoppt")));
    RefreshLamps();
}

namespace {
// Runs Then once: when it is called, or with False when every copy of it
// went uncalled (a read or a change dropped unanswered).
template <typename... TArgs> class TOnce {
public:
    // The fallback arguments are stored up front, because the destructor that may have to make the
    // call has no caller to supply them.
    explicit TOnce(std::function<void(TArgs...)> Then, TArgs... IfDropped)
        : FState(std::make_shared<TState>(std::move(Then), std::make_tuple(IfDropped...))) {}
    void operator()(TArgs... Args) const {
        // The function is moved out before it is called, so a second call, even one made from
        // inside the first, finds it empty, and the destructor then has nothing left to do.
        if (auto Then = std::exchange(FState->Then, {}))
            Then(Args...);
    }

private:
    struct TState {
        TState(std::function<void(TArgs...)> T, std::tuple<TArgs...> D) : Then(std::move(T)), Dropped(std::move(D)) {}
        // Runs when the last copy is let go, on whichever thread does that. A function still
        // present was never called, so it gets the fallback arguments now.
        ~TState() {
            if (Then)
                std::apply(Then, Dropped);
        }
        std::function<void(TArgs...)> Then;
        std::tuple<TArgs...> Dropped;
    };
    // Copies share this state, so a call through one of them uses up the call for all.
    std::shared_ptr<TState> FState;
};
} // namespace

void TLaunchpadHost::ToggleStopAfterTitle() {
    // Without a title on air there is no position to put a stop behind, so the key does nothing.
    if (!IsBoss() || FEnv->OnAirPos() <= 0)
        return;
    // Decided on the list as its read answered, one press at a time: a press
    // while the list is read, or while the stop decided on is on its way,
    // changes nothing.
    if (FStopDeciding) {
        WriteLog(true, Unit, QStringLiteral("ToggleStopAfterTitle"), QStringLiteral("pressed again while deciding: ignored"));
        return;
    }
    // Set before the read is requested, so that an answer arriving at once is followed by a free
    // key and not by a flag that stays set.
    FStopDeciding = true;
    // The callbacks hold this shared flag by value and test it first, so they can tell that the
    // host is gone without touching any of its members.
    auto Alive = FAlive;
    // Answered: the lamps show what the list now holds. Dropped unanswered
    // (the window going): the key is free again, nothing else is touched.
    const std::function<void(bool)> Decided = [this, Alive](bool Answered) {
        if (!*Alive)
            return;
        FStopDeciding = false;
        if (Answered)
            RefreshLamps();
    };
    FEnv->RefreshOnAirList(TOnce<bool>(
        [this, Alive, Decided](bool Read) {
            if (!*Alive)
                return;
            // Not known what follows the playing title: nothing is changed.
            if (!Read || FEnv->OnAirPos() <= 0) {
                Decided(false);
                return;
            }
            // Read again, because the list may have moved on since the key was pressed.
            const int Pos = FEnv->OnAirPos();
            // Carries the key's release into the change: the answer calls it with true, and a
            // change dropped unanswered calls it with false. Either way FStopDeciding is cleared.
            const TOnce<bool> Done(Decided, false);
            if (StopAfterTitleSet()) {
                // The stop stands directly behind the playing title: with the title at position 4,
                // entry 5 is deleted.
                FEnv->DeleteStopEntry(Pos + 1, [Done] { Done(true); });
                Announce(TextOr(QStringLiteral("Lp-stopafteroff"), QStringLiteral("Stopp nach dem Titel aufgehoben")));
            } else {
                FEnv->InsertStopEntry([Done] { Done(true); });
                Announce(TextOr(QStringLiteral("Lp-stopafteron"), QStringLiteral("Stopp nach dem Titel")));
            }
            // Shows the decision at once. Decided refreshes the lamps again when the change has
            // been answered.
            RefreshLamps();
        },
        false));
}

void TLaunchpadHost::ToggleBreak() {
    if (!IsBoss())
        return;
    // The mode is said, and its lamp lit, once the playout took it.
    const bool on = !FSingleOn;
    // The wanted mode is fixed at the press and FSingleOn changes only on acceptance. Two presses
    // before the first answer therefore both send the same command instead of cancelling each
    // other.
    const TPadPlayoutCommand command = TPadPlayoutCommand::Of(on ? TPadPlayoutCommand::BreakOn : TPadPlayoutCommand::BreakOff);
    SendPlayout(command, [this, on, line = command.Line()](TPlayoutAnswer AAnswer) {
        if (AAnswer != TPlayoutAnswer::Accepted) {
            SayPlayoutFailure(AAnswer, line);
            return;
        }
        FSingleOn = on;
        FSingleKnown = true;
        Announce(on ? TextOr(QStringLiteral("Lp-singleon"), QStringLiteral("Pause nach jedem Titel an"))
                    : TextOr(QStringLiteral("Lp-singleoff"), QStringLiteral("Pause nach jedem Titel aus")));
        RefreshLamps();
    });
}

// Starts the command in the background and returns at once. AAnswer is called with the outcome,
// but not when the job is given up at the end of the program, so callers must not rely on it for
// cleanup.
void TLaunchpadHost::SendPlayout(const TPadPlayoutCommand &ACommand, std::function<void(TPlayoutAnswer)> AAnswer) {
    const TPlayoutSideCommand Side = ACommand.Side();
    const QString ALine = Side.Line();
    // Sent on a control of its own, made on its worker.
    const bool Backend = GetBackend() != nullptr;
    // Target and backend are determined here, before the job starts, so the worker uses only its
    // own copies and does not reach into the host.
    const TTarget Target = TargetOf(HostTarget());
    // Each increment is matched by one decrement, made either when the job is done or when it is
    // given up. A new way out of the job has to keep this balance.
    ++FPendingCommands;
    const quint64 Id = ++FCommandSeq;
    // The numbers of waiting commands are kept, not just their count, so the timer below can tell
    // whether its own command is still open. One answered within 600 ms is no longer in the set
    // and nothing is said.
    FCommandsWaiting.insert(Id);
    // A command the playout holds says its waiting after a moment, once.
    QTimer::singleShot(600, this, [this, Id, ALine] {
        if (FCommandsWaiting.contains(Id))
            Announce(TextOr(QStringLiteral("Lp-cmdwait"), QStringLiteral("Warte auf das Playout: %s"), {ALine}));
    });
    // A write: the end waits for its answer within its bound, saying so; the
    // answer reaches the host only while it holds the job's handle.
    auto Answer = std::make_shared<TPlayoutAnswer>(TPlayoutAnswer::NoAnswer);
    auto Alive = FAlive;
    // The worker writes the result through the shared pointer and the completion step reads it
    // there. Without a backend nothing is sent and the result is Refused.
    FCommandJobs.Hold(TEndJobs::Start(
        TEndJobCaption(QStringLiteral("Lp-Cmd-Close-Wait-Spk"), {ALine}),
        {QStringLiteral("Launchpad playout command"),
         [Side, Backend, Target, Answer] {
             *Answer = Backend ? Side.Send(bkRadioBOSS, Target) : TPlayoutAnswer::Refused;
         },
         [this, Id, ALine, Answer, AAnswer = std::move(AAnswer)] {
             // Counter and set are updated before the handler runs, so a lamp refresh made by the
             // handler already sees this command as finished.
             --FPendingCommands;
             FCommandsWaiting.remove(Id);
             if (AAnswer)
                 AAnswer(*Answer);
             emit CommandAnswered(ALine, *Answer == TPlayoutAnswer::Accepted);
         },
         [this, Alive, Id] {
             // Given up by the end: nothing of it is said.
             if (!*Alive)
                 return;
             --FPendingCommands;
             FCommandsWaiting.remove(Id);
         }}));
}

// Accepted produces no text here; callers announce success themselves where they want it.
void TLaunchpadHost::SayPlayoutFailure(TPlayoutAnswer AAnswer, const QString &ALine) {
    if (AAnswer == TPlayoutAnswer::NoAnswer)
        Announce(TextOr(QStringLiteral("Lp-cmdnoanswer"), QStringLiteral("Das Playout antwortet nicht: %s"), {ALine}));
    else if (AAnswer == TPlayoutAnswer::Refused)
        Announce(TextOr(QStringLiteral("Lp-cmdfail"), QStringLiteral("Das Playout hat den Befehl nicht angenommen")));
}

// ---------------------------------------------------------------- listener messages

void TLaunchpadHost::InputTopKey(int AKey) {
    // Key 6 plays the message chosen in the message window, key 7 the newest one.
    if ((AKey != 6 && AKey != 7) || !MsgWatchEnabled() || !FPlayer)
        return;
    const quint64 Now = NowMs();
    // One tick serves both keys, unlike the level keys: key 7 pressed 200 ms after key 6 is
    // ignored too.
    if (FMsgTick != 0 && Now - FMsgTick < RepeatMs) {
        WriteLog(true, Unit, QStringLiteral("InputTopKey"),
                 QStringLiteral("repeated message of key %1 ignored").arg(AKey));
        return;
    }
    FMsgTick = Now;
    // While a message plays, either key only stops it. Pressing the other key does not switch to
    // its message; that takes another press.
    if (FPlayer->Running(VoiceKey)) {
        FPlayer->StopPad(VoiceKey, FPlayer->StopFadeMs());
        Announce(TextOr(QStringLiteral("Lp-msg-stopped"), QStringLiteral("Message stopped")));
        RefreshLamps();
        ShowMsgKeys();
        return;
    }
    const QString Name = AKey == 6 ? MsgWatch().SelectedFile() : MsgWatch().NewestFile();
    if (Name.isEmpty()) {
        Announce(AKey == 6 ? TextOr(QStringLiteral("Lp-msg-nosel"), QStringLiteral("No message chosen in the message window"))
                           : TextOr(QStringLiteral("Lp-msg-none"), QStringLiteral("There are no messages")));
        return;
    }
    const QString Local = TLpMsgFetch::LocalPathOf(Name);
    const QString ServerPath = MsgWatch().PathOf(Name);
    if (!Local.isEmpty() && QFileInfo(Local).isFile()) {
        // An earlier download may still be under way. Retiring it and clearing the number keeps
        // its late result from starting over the message played now.
        FFetch->Retire();
        FFetchGen = 0;
        PlayMessage(AKey, Local, Name);
        return;
    }
    // Key, name and server path are kept in members because MessageFetched receives only the
    // download's number, its success and the local path.
    FFetchKey = AKey;
    FFetchName = Name;
    FFetchPath = ServerPath;
    if (Local.isEmpty() || !MsgWatch().Host()) {
        // With no local path or no message host, the failure takes the same route as a failed
        // download: number 0 matches the 0 passed on, so MessageFetched logs and announces it.
        FFetchGen = 0;
        MessageFetched(0, false, QString());
        return;
    }
    Announce(TextOr(QStringLiteral("Lp-msg-loading"), QStringLiteral("Loading message")));
    // Replaces the number of any earlier download, so only the latest press can lead to playing.
    // It must be stored before the result is delivered, as MessageFetched compares against it.
    FFetchGen = FFetch->Fetch(MsgWatch().Host()->BgSettings(), ServerPath, Name);
    ShowMsgKeys();
}

void TLaunchpadHost::MessageFetched(quint64 AGen, bool AOk, const QString &ALocal) {
    if (AGen != FFetchGen)
        return; // a newer press took over
    FFetchGen = 0;
    // A reported success is not enough: the file must also exist at this moment, or the message
    // counts as not loaded.
    if (!AOk || ALocal.isEmpty() || !QFileInfo(ALocal).isFile()) {
        WriteLog(false, Unit, QStringLiteral("InputTopKey"), QStringLiteral("message could not be loaded"), FFetchPath);
        Announce(TextOr(QStringLiteral("Lp-msg-loaderr"), QStringLiteral("The message could not be loaded")));
        RefreshLamps();
        ShowMsgKeys();
        return;
    }
    PlayMessage(FFetchKey, ALocal, FFetchName);
}

void TLaunchpadHost::PlayMessage(int AKey, const QString &ALocal, const QString &AName) {
    if (!FPlayer)
        return;
    TPadSpec Spec;
    Spec.Key = VoiceKey;
    Spec.FileName = ALocal;
    Spec.Mode = pmOnceFromStart;
    Spec.Volume = 100;
    // The announcement names the time derived from the file name, or the name itself when no time
    // can be derived.
    QString When = MsgFileTimeText(AName);
    if (When.isEmpty())
        When = AName;
    // Messages start on the live output, whatever the preview switch says, because the preview
    // argument is fixed to false here.
    switch (FPlayer->PadDown(Spec, false)) {
    case prStarted:
        FMsgKey = AKey;
        Announce(TextOr(QStringLiteral("Lp-msg-playing"), QStringLiteral("Message from %s"), {When}));
        break;
    case prOpening:
        // Said when it starts (PadOpened).
        FMsgOpeningKey = AKey;
        FMsgOpeningWhen = When;
        break;
    case prStillOpening:
        // An earlier request is still opening, so the text names that message's time.
        // FMsgOpeningKey and FMsgOpeningWhen stay as they are for PadOpened.
        Announce(LpFormat(QStringLiteral("s.opening"), {FMsgOpeningWhen}));
        break;
    case prStopped: Announce(TextOr(QStringLiteral("Lp-msg-stopped"), QStringLiteral("Message stopped"))); break;
    case prNoPreviewDevice:
        Announce(TextOr(QStringLiteral("Lp-s.nopreview"), QStringLiteral("No preview output set, pad not started")));
        break;
    case prNoLiveDevice:
        Announce(TextOr(QStringLiteral("Lp-s.nolive"),
                        QStringLiteral("The live output is not available or not set, pad not started")));
        break;
    default: Announce(TextOr(QStringLiteral("Lp-msg-loaderr"), QStringLiteral("The message could not be loaded"))); break;
    }
    RefreshLamps();
    ShowMsgKeys();
}

// ---------------------------------------------------------------- the second control port

void TLaunchpadHost::DawMessage(const TMidiMsg &AMsg) {
    TLpDawAction Action = daNone;
    int Dir = 0;
    // Once the program ends, the second port's keys do nothing either.
    if (ProgramEnding() || !FProfile || !FInput || !FProfile->ClassifyDaw(AMsg, Action, Dir) || Action == daNone)
        return;
    switch (Action) {
    case daStart: InputFunction(3); break;
    case daPause: InputFunction(4); break;
    case daMsgChosen: InputTopKey(6); break;
    case daMsgNewest: InputTopKey(7); break;
    case daStop:
        // The first press stops the pads. A press that FDawStop recognises as the second one is
        // treated as a long press of key 8 and stops the playout.
        if (FDawStop.Check(AMsg.Tick, 1000)) {
            InputLongPress(8);
        } else {
            // Read before the stop, which changes the answer. The hint to press again is given
            // only when no pad was running.
            const bool Running = FPlayer && FPlayer->AnyRunning();
            InputFunction(8);
            if (!Running)
                Announce(TextOr(QStringLiteral("Lp-stop.again"),
                                QStringLiteral("Keine Pads laufen, zum Stoppen des Playouts noch einmal druecken")));
        }
        break;
    case daFadeout: InputFunction(7); break;
    case daStopAfter: InputFunction(5); break;
    case daSingle: InputFunction(6); break;
    case daPreview:
        if (FPlayer) {
            // Any mode other than preview switches to preview. The input gets the new mode first,
            // then InputPreview updates player, window and lamps.
            const bool Preview = FPlayer->OutputMode() != poPreview;
            FInput->SetPreviewMode(Preview);
            InputPreview(Preview);
        }
        break;
    case daMark:
        if (IsBoss() && Dir != 0) {
            FEnv->MoveMark(Dir < 0 ? -1 : 1, false);
            // Each further step moves this time on: steps at 0, 200 and 400 ms leave it at 1000
            // ms, so a quick series ends with a single due time.
            FMarkSayAt = NowMs() + 600;
        }
        break;
    case daPage: {
        int L = FLevel;
        const int Step = Dir < 0 ? -1 : 1;
        // Looks for the next level that has a page, without wrapping round: from level 2 upwards
        // with no page on 3, it lands on 4. If none is found, L stays the current level. A
        // direction of 0 counts as upwards.
        for (int Next = FLevel + Step; Next >= 1 && Next <= 5; Next += Step)
            if (PageOfLevel(Next)) {
                L = Next;
                break;
            }
        InputLevel(L);
        break;
    }
    case daNone: break;
    }
    RefreshLamps();
}
