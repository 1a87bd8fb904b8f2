// The host's life cycle, its tick, the device connection and the lamps.
#include "launchpadhost.h"

#include "backend/backendtypes.h"
#include "backend/bossadapter.h"
#include "backend/bossinstances.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/delphiformat.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "launchpadhostenv.h"
#include "library/msgwatch/msgwatch.h"
#include "lpmsgfetch.h"
#include "pads/api/remoteapi.h"
#include "pads/midi/rtmidilink.h"
#include "pads/paddescriptions.h"
#include "pads/padengine.h"
#include "pads/padtexts.h"
#include "pads/ui/launchpadpadform.h"
#include "platform/appdirs.h"
#include "platform/audio/audioengine.h"
#include "platform/inifile.h"
#include "widgets/programend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <utility>

namespace {
const QString Unit = QStringLiteral("LaunchpadHost");
const QString Sec = QStringLiteral("Launchpad");

// Kept in a function-local static, so it is built on first use. While it is empty, BuildDevice
// falls back to CreateRtMidiLink. A factory set later takes effect at the next BuildDevice; a port
// that is already open keeps its link.
TLaunchpadHost::TLinkFactory &LinkFactory() {
    static TLaunchpadHost::TLinkFactory F;
    return F;
}
TLaunchpadHost::TEngineFactory &EngineFactory() {
    static TLaunchpadHost::TEngineFactory F;
    return F;
}

// The one time base of the host: the MIDI ports get it as their clock, and the input, the lamps
// and the host's deadlines are compared with it. It is monotonic, so a change of the system time
// moves no deadline.
quint64 NowMs() { return quint64(Clock().MonotonicMs()); }

// The demangled name comes in a malloc buffer, hence std::free instead of delete. When demangling
// fails the buffer is null, which std::free accepts, and the raw type name is returned.
QString ClassName(const std::type_info &Type) {
    int Status = 0;
    char *Name = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
    const QString R = Status == 0 && Name ? QString::fromLatin1(Name) : QString::fromLatin1(Type.name());
    std::free(Name);
    return R;
}

// To be called from within a catch block: the bare throw raises the current exception again to
// find its type, and without one it would end the program.
QString CurrentExceptionText() {
    try {
        throw;
    } catch (const EPadStoreError &E) {
        return QStringLiteral("EPadStoreError: ") + E.Text;
    } catch (const std::exception &E) {
        return ClassName(typeid(E)) + QStringLiteral(": ") + QString::fromUtf8(E.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
} // namespace

void TLaunchpadHost::SetLinkFactory(TLinkFactory AFactory) { LinkFactory() = std::move(AFactory); }
void TLaunchpadHost::SetEngineFactory(TEngineFactory AFactory) { EngineFactory() = std::move(AFactory); }

// AEnv must not be null, as the steps below use it unchecked. Their order matters: BuildPlayer,
// reached through ServerChanged, reads the pad groups from the store, and ServerChanged sets the
// preview mode on the input that BuildDevice made.
TLaunchpadHost::TLaunchpadHost(ILaunchpadHostEnv *AEnv, const QString &ARoot) : FEnv(AEnv), FRoot(ARoot) {
    ResetPaletteSent();
    FSlot = std::make_shared<TPadWindowSlot>();
    // Slots of switched-away profiles may outlive the host.
    FSlot->Say = [this, Alive = FAlive](const QString &AText) {
        // Alive is a shared copy of the flag, so it can be read after the host is gone; this is
        // touched only once the flag has been found true.
        if (*Alive)
            Announce(AText);
    };
    FTimer = new QTimer(this);
    FTimer->setTimerType(Qt::PreciseTimer);
    FTimer->setInterval(TickMs);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    FDawTimer = new QTimer(this);
    FDawTimer->setSingleShot(true);
    connect(FDawTimer, &QTimer::timeout, this, [this] { SendDawStep(); });
    ClearStaleFetchFolders(AppDirs::KalvoraTempDir());
    // 1. The pad folder and its sub-folders.
    for (const char *Sub : {"Geraete", "Seiten", "Dateien"})
        QDir().mkpath(QDir(FRoot).filePath(QLatin1String(Sub)));
    // 2. The pad module's texts, log and focus announcements.
    SetLpTextHook(PadTextLookup);
    SetLpLogHook(PadLogWriter);
    // Captures the environment's pointer and not the host, so the hook itself needs no host
    // member. The destructor takes it out again.
    SetLpFocusHook([Env = FEnv](QObject *AControl, const QString &ADescription) {
        if (Env)
            Env->FieldEnter(AControl, ADescription);
    });
    // 3. The file tab's rows can be dragged onto pads.
    FEnv->AllowFileListDrag();
    // 4. Fade time and level.
    FFadeoutMs = FEnv->MainIni()->ReadInteger(Sec, QStringLiteral("AusblendenMs"), 3000);
    FLevel = 1;
    FFetch = std::make_unique<TLpMsgFetch>(
        this, [this](quint64 AGen, bool AOk, const QString &ALocal) { MessageFetched(AGen, AOk, ALocal); });
    // 5. Store, device, player.
    BuildStore();
    BuildDevice();
    ServerChanged();
    // 6. The tick.
    FTimer->start();
    // 7. The JSON API's show paths.
    SetApiShowHandlers(
        [this](QString &Current, QStringList &Shows) {
            // Both handlers hold this, which is why the destructor clears them before it takes
            // anything apart.
            if (!FStore)
                return false;
            Current = CurrentShowName();
            Shows = FStore->ShowNames();
            return true;
        },
        [this](const QString &Show, QString &Canonical) { return FStore && SwitchToShow(Show, Canonical); });
}

// Takes the host apart from the outside in: first what could still call into it (background
// answers, the slot, the API, the timers), then the window, then the player and the fetch, and
// last the device and the store. The lamps can still be switched off in DropDevice because the
// port and the profile exist until then.
TLaunchpadHost::~TLaunchpadHost() {
    *FAlive = false;
    // Others may still hold the slot, so it is emptied here and not just released with the host.
    FSlot->Say = nullptr;
    FSlot->Taking = false;
    SetApiShowHandlers(nullptr, nullptr);
    if (FTimer)
        FTimer->stop();
    FDawTimer->stop();
    if (FForm) {
        SaveWindowPlace();
        CloseWindow();
    }
    if (FPlayer)
        FPlayer->StopAll(0);
    FPlayer.reset();
    FFetch.reset();
    // Lamps off, ports detached and closed, device parts freed.
    DropDevice();
    FStore.reset();
    SetLpTextHook(nullptr);
    SetLpLogHook(nullptr);
    SetLpFocusHook(nullptr);
}

bool TLaunchpadHost::TickRunning() const { return FTimer && FTimer->isActive(); }

bool TLaunchpadHost::MessageLoading() const { return FFetch && FFetch->Busy(); }

// ---------------------------------------------------------------- building

void TLaunchpadHost::BuildStore() {
    // Loads the store and picks the set whose Id equals the setting "Satz", in any letter case.
    // With the Ids A, B and C, "b" gives index 1; an unknown or missing Id gives 0, the first set.
    // Without any set the index is -1, which CurrentSet answers with nullptr.
    FStore.reset();
    FStore = std::make_shared<TLaunchpadStore>(FRoot);
    FStore->LoadSourceColors(FEnv->MainIni()->FileName());
    FStore->Load();
    const QString Want = FEnv->MainIni()->ReadString(Sec, QStringLiteral("Satz"), QString());
    FSetIndex = FStore->Sets().isEmpty() ? -1 : 0;
    for (int i = 0; i < FStore->Sets().size(); ++i)
        if (FStore->Sets()[i].Id.compare(Want, Qt::CaseInsensitive) == 0) {
            FSetIndex = i;
            break;
        }
}

void TLaunchpadHost::BuildDevice() {
    const QString Name = FEnv->MainIni()->ReadString(Sec, QStringLiteral("Geraet"), QStringLiteral("Novation-Mini-MK3"));
    const QString Path = QDir(FRoot).filePath(QStringLiteral("Geraete/") + Name + QStringLiteral(".ini"));
    // Loaded into a local first: if the file is missing or unreadable, FProfile, FMidi, FInput and
    // FLeds stay null after the early return, and the rest of the host has to cope with that. This
    // is why so many methods here test them.
    auto Prof = std::make_unique<TLaunchpadProfile>();
    if (!QFileInfo(Path).isFile() || !Prof->LoadFromFile(Path)) {
        WriteLog(false, Unit, QStringLiteral("BuildDevice"),
                 QStringLiteral("Geraeteprofil nicht lesbar: ") + Path + QLatin1Char(' ') + Prof->Error());
        return;
    }
    FProfile = std::move(Prof);
    ResetPaletteSent();
    const TLinkFactory &Make = LinkFactory();
    FMidi = std::make_unique<TLaunchpadMidi>(Make ? Make() : CreateRtMidiLink(), FProfile->InName(), FProfile->OutName());
    FMidi->SetSysexId(FProfile->SysexId());
    FMidi->SetClock([] { return NowMs(); });
    FMidi->OnMessage = [this](TLaunchpadMidi *, const TMidiMsg &M) { MidiMessage(M); };
    FMidi->OnConnection = [this](TLaunchpadMidi *, bool C) { MidiConnection(C); };
    ApplyThreshold();
    FInput = std::make_unique<TLaunchpadInput>(FProfile.get());
    // The lower bound is applied before the cast: a setting of -5 becomes 1 ms, where the bare
    // cast to an unsigned number would give a wait of weeks.
    FInput->SetTapMs(quint32(qMax(1, FEnv->MainIni()->ReadInteger(Sec, QStringLiteral("TippzeitMs"), 400))));
    ConnectInput();
    // The lamps hold a bare pointer to the profile, as the input does, and send through SendLamps.
    // Both must therefore go before the profile does, an order DropDevice keeps.
    FLeds = std::make_unique<TLaunchpadLeds>(FProfile.get(), [this](const TLamps &L) { return SendLamps(L); });
    // A profile without a second port leaves FDaw null; MidiMessage then looks for these button
    // messages on the first port.
    if (FProfile->HasDaw()) {
        FDaw = std::make_unique<TLaunchpadMidi>(Make ? Make() : CreateRtMidiLink(), FProfile->DawInName(),
                                                FProfile->DawOutName());
        FDaw->SetClock([] { return NowMs(); });
        FDaw->OnMessage = [this](TLaunchpadMidi *, const TMidiMsg &M) { DawMessage(M); };
        FDaw->OnConnection = [this](TLaunchpadMidi *, bool C) { DawConnection(C); };
    }
}

void TLaunchpadHost::ConnectInput() {
    // Once the program ends, the controller's keys do nothing: a pad or a
    // playout command started now would outlive what the end waits for.
    FInput->OnPad = [this](TLaunchpadInput *, int R, int C, bool P, bool Pv) {
        if (!ProgramEnding())
            InputPad(R, C, P, Pv);
    };
    FInput->OnLevel = [this](TLaunchpadInput *, int L) {
        if (!ProgramEnding())
            InputLevel(L);
    };
    FInput->OnPreview = [this](TLaunchpadInput *, bool A) {
        if (!ProgramEnding())
            InputPreview(A);
    };
    FInput->OnFunction = [this](TLaunchpadInput *, int K) {
        if (!ProgramEnding())
            InputFunction(K);
    };
    FInput->OnLongPress = [this](TLaunchpadInput *, int K) {
        if (!ProgramEnding())
            InputLongPress(K);
    };
    FInput->OnTopKey = [this](TLaunchpadInput *, int K) {
        if (!ProgramEnding())
            InputTopKey(K);
    };
    // Not held back while the program ends: it starts no pad and sends no playout command, it just
    // repaints the lamps and announces.
    FInput->OnLayoutReady = [this](TLaunchpadInput *) { InputLayoutReady(); };
}

void TLaunchpadHost::DropDevice() {
    // Makes a layout wait that is still running (see MidiConnection) find another generation and
    // do nothing, even if a new device has been built by then.
    ++FConnGen;
    // Needs the port connected and the profile alive, since the lamps go off through SendLamps; so
    // it comes before anything is freed.
    if (FMidi && FMidi->Connected() && FLeds)
        FLeds->Shutdown(NowMs());
    if (FMidi) {
        FMidi->OnMessage = nullptr;
        FMidi->OnConnection = nullptr;
    }
    // Before the profile is freed, because the closing sequence is read from it.
    CloseDaw();
    FLeds.reset();
    FInput.reset();
    FMidi.reset();
    FProfile.reset();
}

void TLaunchpadHost::RebuildDevice() {
    DropDevice();
    BuildDevice();
}

void TLaunchpadHost::ApplyThreshold() {
    const int T = FEnv->MainIni()->ReadInteger(Sec, QStringLiteral("Schwelle"), 0);
    // 0 or below leaves the threshold of the device profile as it is. Larger values are capped at
    // 127, the highest velocity MIDI knows: 200 becomes 127.
    if (FProfile && T > 0)
        FProfile->SetThreshold(qBound(1, T, 127));
}

// Stops and replaces the player. After it FPlayer is null unless the variant is lvOwn, so callers
// must test it. The store must be built already, as the groups come from it.
void TLaunchpadHost::BuildPlayer() {
    if (FPlayer) {
        FPlayer->StopAll(0);
        FPlayer.reset();
    }
    TIniFile *Servers = FEnv->ServersIni();
    const QString Section = FEnv->ProfileSection();
    // Without a servers file the default is used, so the variant then reads as "Eigenwiedergabe"
    // and the host plays the pads itself.
    auto Profile = [&](const QString &Key, const QString &Default) {
        return Servers ? Servers->ReadString(Section, Key, Default) : Default;
    };
    // With RadioBOSS this text has no say and the variant is lvOwn. Otherwise "lokal" gives
    // lvLocal, and a text that is neither of the two known words gives lvRemote.
    const QString VariantText = Profile(QStringLiteral("Launchpad-Variante"), QStringLiteral("Eigenwiedergabe"));
    // In any letter case, as the settings dialog reads it.
    if (ActiveKind() == bkRadioBOSS || VariantText.compare(QLatin1String("Eigenwiedergabe"), Qt::CaseInsensitive) == 0)
        FVariant = lvOwn;
    else if (VariantText.compare(QLatin1String("Lokal"), Qt::CaseInsensitive) == 0)
        FVariant = lvLocal;
    else
        FVariant = lvRemote;
    if (FVariant != lvOwn)
        return;

    TStandortIni *Ini = FEnv->MainIni();
    const QString Live = Ini->ReadLocation(QStringLiteral("Launchpad.Ausgang"), Profile(QStringLiteral("Launchpad-Ausgang"), QString()));
    const QString Preview = Ini->ReadLocation(QStringLiteral("Launchpad.AusgangVorhoeren"),
                                              Profile(QStringLiteral("Launchpad-AusgangVorhoeren"), QString()));
    // Read as text, so that a missing number can be told from a zero: " 80 " gives 80 and "0"
    // gives 0, while an empty or unreadable text gives 100.
    bool VolOk = false;
    int Vol = Ini->ReadLocation(QStringLiteral("Launchpad.LautstaerkeVorhoeren"),
                                Profile(QStringLiteral("Launchpad-LautstaerkeVorhoeren"), QStringLiteral("100")))
                  .trimmed()
                  .toInt(&VolOk);
    if (!VolOk)
        Vol = 100;

    const TEngineFactory &Make = EngineFactory();
    std::shared_ptr<IPadEngine> Engine =
        Make ? Make(Live, Preview) : std::shared_ptr<IPadEngine>(TAudioPadEngine::ByNames(AudioEngine(), Live, Preview));
    FPlayer = std::make_unique<TPadPlayer>(Engine);
    FPlayer->SetExclusivePreview(Ini->ReadBool(Sec, QStringLiteral("VorhoerenExklusiv"), false));
    FPlayer->SetPreviewVolume(Vol);
    // Just "Live", in any letter case, starts on the live output. Any other text, a typing error
    // included, starts in preview, so a wrong setting does not put pads on air.
    FPlayer->SetOutputMode(
        Ini->ReadString(Sec, QStringLiteral("Startmodus"), QStringLiteral("Vorhoeren")).compare(QLatin1String("Live"), Qt::CaseInsensitive) == 0
            ? poLive
            : poPreview);
    FPlayer->SetOnEnded([this](TPadPlayer *, const QString &) { PlayerEnded(); });
    FPlayer->SetOnOpened([this](TPadPlayer *, const TPadOpened &A) { PadOpened(A); });
    QList<TPadGroupSpec> Groups;
    for (const TGroupDef &G : FStore->Groups())
        Groups.append({G.Name, G.Rule, G.FadeMs});
    FPlayer->SetGroups(Groups);
}

// Closes the window before the player it works with is replaced. If the device is ready, the pads
// and level keys are painted at once; the remaining keys follow with the next tick, because
// RefreshLamps has cleared the signature.
void TLaunchpadHost::ServerChanged() {
    if (FForm) {
        SaveWindowPlace();
        CloseWindow();
    }
    BuildPlayer();
    RefreshLamps();
    if (FInput)
        FInput->SetPreviewMode(FPlayer && FPlayer->OutputMode() == poPreview);
    if (DeviceReady()) {
        FLeds->Repaint();
        ShowPads();
        ShowLevelKeys();
    }
}

void TLaunchpadHost::ProfileSwitched() {
    // The old profile's fetches keep the old slot and are dropped there; the
    // windows of the new profile take only their own.
    const std::shared_ptr<TPadWindowSlot> Old = std::exchange(FSlot, std::make_shared<TPadWindowSlot>());
    // Copied, not moved: the old slot still needs its voice when it is retired below, after the
    // window has been closed and the new player built.
    FSlot->Say = Old->Say;
    ServerChanged();
    Old->Retire();
}

void TLaunchpadHost::ProfileLeft() { FSlot->Retire(); }

void TLaunchpadHost::InstanceChanged() {
    // What was known of the single mode belongs to the instance left behind. Until it is learned
    // anew, ShowPlayer passes it on as unknown, not as off.
    FSingleKnown = FSingleOn = false;
    RefreshLamps();
    if (DeviceReady())
        ShowLevelKeys();
}

// ---------------------------------------------------------------- the tick

void TLaunchpadHost::TimerTick() {
    // No exception may leave a slot called by Qt's event loop, so everything is caught here. One
    // good tick sets the count back to 0, so just failures in a row add up. The first five are
    // logged; at 50, which is 750 ms of ticks at the earliest, the timer stops and the failure is
    // announced.
    try {
        HostTick();
        FTickFails = 0;
        return;
    } catch (...) {
        FLastTickError = CurrentExceptionText();
    }
    ++FTickFails;
    if (FTickFails <= 5)
        WriteLog(false, Unit, QStringLiteral("TimerTick"), FLastTickError);
    if (FTickFails >= MaxTickFails) {
        FTimer->stop();
        WriteLog(false, Unit, QStringLiteral("TimerTick"), QStringLiteral("stopped after 50 errors in a row"),
                 FLastTickError);
        Announce(TextOr(QStringLiteral("Lp-timer.fail"),
                        QStringLiteral("Launchpad angehalten nach 50 Fehlern in Folge: %s"), {FLastTickError}));
    }
}

void TLaunchpadHost::HostTick() {
    const quint64 Now = NowMs();
    // 1. A stop of the playout is awaited: the header is read often meanwhile.
    if (FStopWaitUntil != 0) {
        // The wait ends when the playout no longer plays or when its deadline has passed; 0 means
        // no wait. Until then a refresh that is far off is drawn near: 250 ticks left become 10,
        // while 60 are left alone.
        if (FEnv->PlayState() != QLatin1String("play") || Now >= FStopWaitUntil)
            FStopWaitUntil = 0;
        else if (FEnv->RefreshTicks() > 100)
            FEnv->SetRefreshTicks(10);
    }
    // 2. The pads.
    if (FPlayer)
        FPlayer->Tick();
    // 3. The device's input, then the second port's.
    if (FMidi) {
        FMidi->Poll();
        if (FInput)
            FInput->Poll(Now);
        if (FDaw)
            FDaw->Poll();
        if (FMarkSayAt != 0 && Now >= FMarkSayAt) {
            // Cleared before the call, so that one request is spoken once, even if speaking sets a
            // new time or throws.
            FMarkSayAt = 0;
            FEnv->SpeakPending();
        }
    }
    // 4. The lamps.
    if (DeviceReady()) {
        // The signature is costly, as it asks the player about each pad of the page, so it is
        // built at most about every 100 ms: with 15 ms ticks that is every seventh one. An empty
        // FLastStates skips the wait, and since a signature holds its separators at least, it
        // differs from the empty one and forces a repaint.
        if (FLastStates.isEmpty() || Now - FLastFast >= 100) {
            FLastFast = Now;
            const QString Sig = StateSignature();
            if (Sig != FLastStates) {
                FLastStates = Sig;
                ShowPads();
                ShowLevelKeys();
                ShowPlayer();
                ShowQuadrantKeys();
            }
        }
        // Outside the 100 ms limit, so the lamps get their time on each tick even when no state
        // has changed.
        FLeds->Tick(Now);
    }
}

// ---------------------------------------------------------------- the device

bool TLaunchpadHost::DeviceReady() const { return FMidi && FMidi->Connected() && FInput && FInput->LayoutSeen() && FLeds; }

void TLaunchpadHost::ResetPaletteSent() {
    // -1 is no value a MIDI message can carry, so after this SendLamps skips nothing and each
    // number is sent anew.
    for (auto &Kind : FPaletteSent)
        for (int &V : Kind)
            V = -1;
}

// Sorts a message in a fixed order: quadrant keys first, then button messages if there is no
// second port, and the rest to the input. The first two return early, so the input does not see
// them.
void TLaunchpadHost::MidiMessage(const TMidiMsg &AMsg) {
    if (!FProfile || !FInput)
        return;
    int Quad = 0;
    if (FProfile->QuadrantKey(AMsg, Quad)) {
        if (Quad >= 0) // -1: the release
            SelectQuadrant(Quad);
        return;
    }
    TLpDawAction Action = daNone;
    int Dir = 0;
    if (!FProfile->HasDaw() && FProfile->ClassifyDaw(AMsg, Action, Dir)) {
        DawMessage(AMsg);
        return;
    }
    TLpEvent Ev;
    const bool IsKey = FProfile->Classify(AMsg, Ev);
    // A press sends the lamps right away instead of at the next tick, but not before the layout
    // has been seen. The message is classified here for the lamps' sake; the input gets the raw
    // message below.
    if (IsKey && (Ev.Kind == ekKeyDown || Ev.Kind == ekKeyTap) && FInput->LayoutSeen() && FLeds) {
        FLeds->Repaint();
        FLeds->Tick(NowMs());
    }
    FInput->HandleMessage(AMsg);
    if (!FLeds)
        return;
    FLeds->ForceModes();
    // A release counts here too, unlike above. Clearing the signature makes the next tick read the
    // pad states that the key has just changed.
    if (IsKey && (Ev.Kind == ekKeyDown || Ev.Kind == ekKeyUp || Ev.Kind == ekKeyTap)) {
        RefreshLamps();
        FLeds->Repaint();
    }
}

void TLaunchpadHost::MidiConnection(bool AConnected) {
    WriteLog(true, Unit, QStringLiteral("MidiConnection"),
             AConnected ? QStringLiteral("device connected") : QStringLiteral("device disconnected"),
             QStringLiteral("Last error: ") + (FMidi ? FMidi->LastError() : QString()));
    // Counted up on disconnecting as well, so a layout wait of the lost connection ends without
    // effect.
    ++FConnGen;
    if (FInput)
        FInput->Reset();
    if (!AConnected) {
        Announce(TextOr(QStringLiteral("Lp-disconnected"), QStringLiteral("Launchpad getrennt")));
        return;
    }
    // What a newly connected device shows is unknown, so both records of sent lamps are dropped:
    // the values per number here and the lamps' own below.
    ResetPaletteSent();
    if (FLeds)
        FLeds->ForgetSent();
    bool LayoutSent = false;
    if (FEnv->MainIni()->ReadBool(Sec, QStringLiteral("LayoutWaehlen"), true)) {
        // A layout SysEx comes before the short form, which is a control change on channel 1. If
        // the profile has neither, or sending fails, LayoutSent stays false and the layout is not
        // waited for.
        const TMidiBytes Sysex = FProfile->LayoutSysex();
        int Number = 0, Value = 0;
        if (!Sysex.empty())
            LayoutSent = FMidi->SendSysex(Sysex);
        else if (FProfile->LayoutShort(Number, Value))
            LayoutSent = FMidi->SendControl(1, Number, Value);
    }
    bool Assumed = false;
    if (LayoutSent) {
        // The device takes a moment to switch; the layout is assumed after it.
        const quint64 Gen = FConnGen;
        // The generation is captured by value. If the device is unplugged and back within the 100
        // ms, the count has moved on, say from 3 to 5, and this older wait does nothing; the new
        // connection has its own.
        QTimer::singleShot(100, this, [this, Gen] {
            if (Gen == FConnGen && FInput && FMidi && FMidi->Connected())
                FInput->AssumeLayout();
        });
        Assumed = true;
    } else if (FProfile->LedNone() || FProfile->LedIndex()) {
        // Without a layout message the layout can be assumed at once for these two lamp kinds. Any
        // other device waits until its layout is seen, and the announcement asks the user to
        // choose it.
        FInput->AssumeLayout();
        Assumed = true;
    }
    Announce(Assumed ? TextOr(QStringLiteral("Lp-connected"), QStringLiteral("Launchpad verbunden"))
                     : TextOr(QStringLiteral("Lp-connected.user"),
                              QStringLiteral("Launchpad verbunden, bitte am Geraet das Layout User waehlen")));
}

void TLaunchpadHost::InputLayoutReady() {
    if (!FLeds)
        return;
    if (FProfile->LedIndex()) {
        // Whatever was sent before the layout was ready no longer counts, so the painting below
        // goes out in full, even where a number already had the same value.
        ResetPaletteSent();
        FLeds->ForgetSent();
    }
    FLeds->Repaint();
    RefreshLamps();
    ShowPads();
    ShowLevelKeys();
    ShowPlayer();
    ShowQuadrantKeys();
    if (FInput)
        FInput->SetPreviewMode(FPlayer && FPlayer->OutputMode() == poPreview);
    ShowLogo();
    Announce(TextOr(QStringLiteral("Lp-layoutready"), QStringLiteral("Launchpad bereit")));
}

// Sends the lamps in the way the profile asks for: nothing, single note and control messages, or
// one RGB message. The result tells whether the port is still connected, not whether each message
// went out.
bool TLaunchpadHost::SendLamps(const TLamps &ALamps) {
    if (!FMidi || !FProfile)
        return false;
    if (FProfile->LedNone())
        return FMidi->Connected();
    if (FProfile->LedPalette() || FProfile->LedIndex()) {
        const QList<TLpPaletteMsg> Msgs = FProfile->PaletteMessages(ALamps);
        QElapsedTimer T;
        T.start();
        int Sent = 0;
        bool Complete = true;
        for (const TLpPaletteMsg &M : Msgs) {
            const int Kind = M.Kind == mkControl ? 1 : 0;
            // Notes and controls have separate rows, as the same number can occur in both; the
            // mask keeps the index within 0 to 127. If note 60 already has value 5, sending 5
            // again is skipped. An entry is written after a successful send, so a failed value is
            // not mistaken for one the device has.
            if (FPaletteSent[Kind][M.Number & 0x7F] == M.Value)
                continue;
            const bool Ok = Kind == 1 ? FMidi->SendControl(FProfile->Channel(), M.Number, M.Value)
                                      : FMidi->SendNote(FProfile->Channel(), M.Number, M.Value);
            if (!Ok) {
                Complete = false;
                break;
            }
            FPaletteSent[Kind][M.Number & 0x7F] = M.Value;
            ++Sent;
        }
        // Ordinary small updates stay out of the log; a complete batch is noted from 16 messages
        // on, or when it took more than 50 ms.
        if (Complete && (Sent >= 16 || T.elapsed() > 50))
            WriteLog(true, Unit, QStringLiteral("SendLamps"),
                     QStringLiteral("%1 of %2 messages, %3 ms").arg(Sent).arg(Msgs.size()).arg(T.elapsed()));
        return FMidi->Connected();
    }
    FMidi->SendRgb(ALamps);
    return FMidi->Connected();
}

void TLaunchpadHost::SelectQuadrant(int AQuadrant) {
    if (!FProfile || !FLeds)
        return;
    FProfile->SetQuadrant(AQuadrant);
    // The same keys now stand for another quarter of the page, so what the lamps remember per pad
    // no longer holds. FPaletteSent stays: it records values by message number, whichever pad that
    // is.
    FLeds->ForgetSent();
    RefreshLamps();
    ShowPads();
    ShowQuadrantKeys();
    Announce(QStringLiteral("%1 %2").arg(TextOr(QStringLiteral("Lp-quadrant"), QStringLiteral("Viertel")),
                                         FProfile->QuadrantName(AQuadrant)));
}

// ---------------------------------------------------------------- the second port

void TLaunchpadHost::DawConnection(bool AConnected) {
    WriteLog(true, Unit, QStringLiteral("DawConnection"),
             AConnected ? QStringLiteral("button port connected") : QStringLiteral("button port disconnected"),
             QStringLiteral("Last error: ") + (FDaw ? FDaw->LastError() : QString()));
    ++FDawGen;
    // Steps left over from an earlier connection must not run into the new opening sequence.
    FDawQueue.clear();
    if (AConnected && FProfile)
        SendDawSequence(FProfile->DawOpen());
}

void TLaunchpadHost::SendDawSequence(const QList<TMidiBytes> &AMessages) {
    FDawQueue.append(AMessages);
    // With the timer idle the first message goes out at once; otherwise the running timer will
    // fetch it, which keeps the gap to the message before. Three messages leave at about 0, 50 and
    // 100 ms.
    if (!FDawTimer->isActive())
        SendDawStep();
}

void TLaunchpadHost::SendDawStep() {
    // A port lost halfway drops the rest of the sequence; the next connection queues it from the
    // start.
    if (FDawQueue.isEmpty() || !FDaw || !FDaw->Connected()) {
        FDawQueue.clear();
        return;
    }
    SendDawMessage(FDawQueue.takeFirst());
    if (!FDawQueue.isEmpty())
        FDawTimer->start(50);
}

bool TLaunchpadHost::SendDawMessage(const TMidiBytes &AMsg) {
    if (!FDaw || !FDaw->Connected() || AMsg.empty())
        return false;
    // 0xF0 starts a SysEx, which goes out whole. Otherwise the low half of the status byte is the
    // channel, 0 to 15, and the link counts from 1: 0xB0 is a control on channel 1, 0x9F a note on
    // channel 16. Missing data bytes are sent as 0.
    if (AMsg[0] == 0xF0)
        return FDaw->SendSysex(AMsg);
    const int Status = AMsg[0];
    const int Channel = (Status & 0x0F) + 1;
    const int D1 = AMsg.size() > 1 ? AMsg[1] : 0, D2 = AMsg.size() > 2 ? AMsg[2] : 0;
    if ((Status & 0xF0) == 0xB0)
        return FDaw->SendControl(Channel, D1, D2);
    return FDaw->SendNote(Channel, D1, D2);
}

void TLaunchpadHost::CloseDaw() {
    if (!FDaw)
        return;
    // The handlers go first, so that nothing arriving during the closing sequence reaches the
    // host.
    FDaw->OnMessage = nullptr;
    FDaw->OnConnection = nullptr;
    FDawTimer->stop();
    FDawQueue.clear();
    // The closing sequence goes out at once: the port is freed right after
    // (a send waits at most the link's bound, never for a device that stopped).
    if (FProfile)
        for (const TMidiBytes &M : FProfile->DawClose())
            SendDawMessage(M);
    FDaw.reset();
}

// ---------------------------------------------------------------- state and lamps

void TLaunchpadHost::Announce(const QString &AText) {
    if (!AText.isEmpty())
        StatusAdd(AText, false);
}

bool TLaunchpadHost::HostTarget() const { return OnAirLocal; }

// The pointer leads into the store's own list, so it must not be kept beyond a change of the sets
// or a BuildStore. It is nullptr without a store or with an index outside the list.
const TLevelSet *TLaunchpadHost::CurrentSet() const {
    if (!FStore || FSetIndex < 0 || FSetIndex >= FStore->Sets().size())
        return nullptr;
    return &FStore->Sets()[FSetIndex];
}

// The level goes back to 1 because levels count within a set. The index is not checked here;
// CurrentSet does that on each use.
void TLaunchpadHost::SetCurrentSet(int AIndex) {
    FSetIndex = AIndex;
    FLevel = 1;
    RefreshLamps();
}

// Levels count from 1 and the page list from 0, so level 3 is PageIds[2]. A level outside the set,
// one with an empty Id and one whose page is not in the store give nullptr.
TPadPage *TLaunchpadHost::PageOfLevel(int ALevel) const {
    const TLevelSet *Set = CurrentSet();
    if (!Set || ALevel < 1 || ALevel > Set->PageIds.size())
        return nullptr;
    const QString Id = Set->PageIds[ALevel - 1];
    return Id.isEmpty() ? nullptr : FStore->FindPage(Id);
}

int TLaunchpadHost::LevelOfPadKey(const QString &AKey) const {
    const TLevelSet *Set = CurrentSet();
    if (!Set)
        return 0;
    // The part before the first colon is the page's Id: with page P7 third in the set, a key
    // "P7:..." gives 3. A page listed twice gives its first level. 0 means the page is not in this
    // set, as for a pad still playing from another one.
    const QString Page = AKey.section(QLatin1Char(':'), 0, 0);
    for (int i = 0; i < Set->PageIds.size(); ++i)
        if (Set->PageIds[i].compare(Page, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// Just RadioBOSS can count as silent. An instance that is not configured is silent at once; a
// configured one is so when the header is shown and playback has not answered.
bool TLaunchpadHost::PlayoutSilent() const {
    if (ActiveKind() != bkRadioBOSS)
        return false;
    if (!BOSS_IsConfigured(HostTarget()))
        return true;
    return FEnv->HeaderShown() && !FEnv->PlaybackAnswered();
}

bool TLaunchpadHost::StopAfterTitleSet() const {
    if (ActiveKind() != bkRadioBOSS || FEnv->OnAirPos() <= 0)
        return false;
    return FEnv->StopFollowsPlaying();
}

// Uses the text for the key, or the built-in one if there is none. Without arguments nothing is
// formatted, so a percent sign stays as it is. If a text does not fit its arguments, the built-in
// one is tried with them, and failing that the text is returned unformatted.
QString TLaunchpadHost::TextOr(const QString &AKey, const QString &ABuiltin, const QVariantList &AArgs) const {
    const QString Fmt = HasText(AKey) ? Tr(AKey) : ABuiltin;
    if (AArgs.isEmpty())
        return Fmt;
    TFormatResult R = DelphiFormat(Fmt, AArgs);
    if (R.Ok)
        return R.Text;
    R = DelphiFormat(ABuiltin, AArgs);
    return R.Ok ? R.Text : Fmt;
}

// Puts into one string what HostTick watches for a repaint. Three pads, level 2, playing and just
// the message watch on might give "010|2|play|0001000". Places without a pad add nothing, so two
// pages can have equal digits; the level tells them apart. A change not contained here, such as
// the output mode, needs RefreshLamps to be shown.
QString TLaunchpadHost::StateSignature() const {
    QString S;
    S.reserve(128);
    if (TPadPage *Page = PageOfLevel(FLevel))
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 8; ++c) {
                TPadDef D;
                if (!Page->Find(r, c, D))
                    continue;
                S += QChar(u'0' + (FPlayer ? int(FPlayer->LedState(FStore->PadSpec(Page, D))) : 0));
            }
    const bool VoiceRuns = FPlayer && FPlayer->Running(QStringLiteral("voice-message"));
    S += QLatin1Char('|') + QString::number(FLevel) + QLatin1Char('|') + FEnv->PlayState() + QLatin1Char('|');
    for (bool B : {StopAfterTitleSet(), FSingleOn, PlayoutSilent(), MsgWatchEnabled(),
                   !MsgWatch().SelectedFile().isEmpty(), !MsgWatch().NewestFile().isEmpty(), VoiceRuns})
        S += B ? QLatin1Char('1') : QLatin1Char('0');
    return S;
}

void TLaunchpadHost::ShowPads() {
    if (!FLeds)
        return;
    TPadPage *Page = PageOfLevel(FLevel);
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) {
            TPadDef D;
            // Without a page or a player the whole grid is set to empty, which also clears what an
            // earlier level left on it.
            if (!Page || !FPlayer || !Page->Find(r, c, D)) {
                FLeds->SetPadState(r, c, psEmpty, TLpColor());
                continue;
            }
            TLpPadState St = FPlayer->LedState(FStore->PadSpec(Page, D));
            // Just a ready pad is checked against the disk: if it names no file or the file is
            // gone, it shows as defective. A pad in any other state, a playing one included, keeps
            // that state.
            if (St == psReady) {
                const QString Path = FStore->FilePath(D.FileName);
                if (D.FileName.isEmpty() || Path.isEmpty() || !QFileInfo::exists(Path))
                    St = psDefect;
            }
            FLeds->SetPadState(r, c, St, FStore->PadColor(D));
        }
}

void TLaunchpadHost::ShowLevelKeys() {
    if (!FLeds)
        return;
    // One bit per level, level 1 in bit 0: pages on levels 1 and 3 give 5. Both loops stop at 32
    // levels, since a shift by 32 or more is undefined for these numbers.
    quint32 Used = 0, Playing = 0;
    if (const TLevelSet *Set = CurrentSet())
        for (int i = 0; i < Set->PageIds.size() && i < 32; ++i)
            if (!Set->PageIds[i].isEmpty() && FStore->FindPage(Set->PageIds[i]))
                Used |= 1u << i;
    if (FPlayer)
        for (const QString &K : FPlayer->PlayingKeys()) {
            const int L = LevelOfPadKey(K);
            // LevelOfPadKey gives 0 for pads outside the current set; without the lower bound that
            // would become a shift by -1.
            if (L >= 1 && L <= 32)
                Playing |= 1u << (L - 1);
        }
    FLeds->ShowLevelsMask(FLevel, Used, Playing);
}

void TLaunchpadHost::ShowQuadrantKeys() {
    if (!FLeds || !FProfile || !FProfile->HasQuadrants())
        return;
    TPadPage *Page = PageOfLevel(FLevel);
    for (int q = 0; q < 4; ++q) {
        bool Runs = false;
        if (Page && FPlayer)
            for (int r = 1; r <= 8 && !Runs; ++r)
                for (int c = 1; c <= 8 && !Runs; ++c) {
                    // Skips pads outside quadrant q. q / 2 picks the upper or lower rows and q % 2
                    // the left or right columns: 0 is rows 1 to 4 with columns 1 to 4, and 2 is
                    // rows 5 to 8 with columns 1 to 4.
                    if ((r >= 5) != (q / 2 != 0) || (c >= 5) != (q % 2 != 0))
                        continue;
                    TPadDef D;
                    if (!Page->Find(r, c, D))
                        continue;
                    const TLpPadState St = FPlayer->LedState(FStore->PadSpec(Page, D));
                    Runs = St == psPlaying || St == psPreviewPlaying;
                }
        // A running pad wins over the selection, so sound in a quadrant out of view is still
        // noticed. The lamps count the keys from 1, the profile from 0.
        if (Runs)
            FLeds->SetQuadrantKey(q + 1, lsPulse, FProfile->NamedColor(QStringLiteral("ViertelLaeuft")));
        else
            FLeds->SetQuadrantKey(q + 1, lsSteady,
                                  FProfile->NamedColor(q == FProfile->Quadrant() ? QStringLiteral("ViertelGewaehlt")
                                                                                  : QStringLiteral("ViertelAndere")));
    }
}

void TLaunchpadHost::ShowPlayer() {
    if (!FLeds)
        return;
    TLpPlayerState S;
    const QString State = FEnv->PlayState();
    S.Playing = State == QLatin1String("play");
    S.Paused = State == QLatin1String("pause");
    S.StopAfterTitle = StopAfterTitleSet();
    // Passed beside the value itself, so that a single mode not yet known can be told from one
    // that is off.
    S.SingleKnown = FSingleKnown;
    S.SingleOn = FSingleOn;
    S.AnyPadPlaying = FPlayer && FPlayer->AnyPlaying();
    S.PreviewMode = FPlayer && FPlayer->OutputMode() == poPreview;
    S.NoBackend = PlayoutSilent();
    FLeds->ShowPlayerState(S);
    ShowMsgKeys();
}

void TLaunchpadHost::ShowMsgKeys() {
    if (!FLeds)
        return;
    const bool VoiceRuns = FPlayer && FPlayer->Running(QStringLiteral("voice-message"));
    // FMsgKey may still name the key of a message that has ended, so it is passed on while the
    // voice runs and replaced by 0 otherwise.
    FLeds->ShowMessageKeys(MsgWatchEnabled(), VoiceRuns ? FMsgKey : 0, !MsgWatch().SelectedFile().isEmpty(),
                           !MsgWatch().NewestFile().isEmpty());
}

void TLaunchpadHost::ShowLogo() {
    // Without a player, as in the variants other than lvOwn, the logo shows the plain connected
    // state.
    if (FLeds)
        FLeds->SetLogo(FPlayer && FPlayer->OutputMode() == poPreview ? lkPreview : lkConnected);
}
