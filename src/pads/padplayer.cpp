/*
 * Keeps one run per pad key in FRun and turns presses, releases and ticks into engine calls.
 * PadDown stops, pauses or resumes an existing run, or opens the file for a new one; StartRun then
 * starts it at once, or TickOpening does when the engine has the file ready. Lock groups are
 * checked before a pad starts or resumes, and the stop rule acts only when it really does. A run
 * leaves FRun before its handle is stopped or released, so a pad that is still fading no longer
 * counts as running.
 */
#include "pads/padplayer.h"

#include "core/clock.h"

#include <algorithm>

namespace {
bool SameText(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}
TPadResult NoDevice(TPadOutput Target)
{
    return Target == poPreview ? prNoPreviewDevice : prNoLiveDevice;
}
} // namespace

TPadPlayer::TPadPlayer(std::shared_ptr<IPadEngine> AEngine) : FEngine(std::move(AEngine))
{
    // A pad whose file was being opened starts the moment it is ready.
    FEngine->SetOnOpenAnswered([this] { TickOpening(); });
}

TPadPlayer::~TPadPlayer()
{
    // The engine is shared and may outlive the player, while its callback holds this. It is
    // removed first, so stopping the pads cannot call back into a player being destroyed.
    FEngine->SetOnOpenAnswered({});
    StopAll(0);
}

// Running pads go on untouched. Rules are looked up at each check, so the new table counts from
// the next press.
void TPadPlayer::SetGroups(const QList<TPadGroupSpec> &AGroups)
{
    FGroups.clear();
    for (const TPadGroupSpec &G : AGroups)
        FGroups.insert(G.Name.toLower(), G);
}

TPadGroupSpec TPadPlayer::GroupSpecOf(const QString &AName) const
{
    const auto It = FGroups.constFind(AName.toLower());
    if (It != FGroups.constEnd())
        return *It;
    TPadGroupSpec G;
    G.Name = AName;
    return G; // stop rule, no fade
}

// Pad volume 80 with master 50 gives 0.4. There is no upper limit here: 150 with 100 gives 1.5.
double TPadPlayer::RunVolume(const TPadSpec &ASpec, TPadOutput AOutput) const
{
    const int Out = AOutput == poPreview ? FPreviewVolume : FMasterLive;
    return double(ASpec.Volume) / 100.0 * double(Out) / 100.0;
}

// Paused and opening runs get the new volume too. Fading ones have left FRun, so their fade is not
// disturbed.
void TPadPlayer::ApplyVolumes(TPadOutput AOutput)
{
    for (auto It = FRun.cbegin(); It != FRun.cend(); ++It)
        if (It->Output == AOutput)
            FEngine->SetVolume(It->Handle, RunVolume(It->Spec, AOutput));
}

void TPadPlayer::SetMasterLive(int A)
{
    FMasterLive = std::max(0, A);
    ApplyVolumes(poLive);
}

void TPadPlayer::SetPreviewVolume(int A)
{
    FPreviewVolume = std::max(0, A);
    ApplyVolumes(poPreview);
}

// A key without a run is ignored, so callers need not check first.
void TPadPlayer::StopRun(const QString &AKey, int AFadeMs)
{
    const auto It = FRun.find(AKey);
    if (It == FRun.end())
        return;
    const int Handle = It->Handle;
    // Gone for us from now on, although it may still be fading.
    FRun.erase(It);
    FEngine->Stop(Handle, AFadeMs);
}

// Paused and opening pads do not hold the lock, and a pad never blocks itself. With several
// players in the group, ABy gets the first in key order.
bool TPadPlayer::OtherPlaysInLockGroup(const TPadSpec &ASpec, QString *ABy) const
{
    if (ASpec.Group.isEmpty() || GroupSpecOf(ASpec.Group).Rule != grLock)
        return false;
    for (auto It = FRun.cbegin(); It != FRun.cend(); ++It)
        if (It.key() != ASpec.Key && !It->Paused && !It->Opening && SameText(It->Spec.Group, ASpec.Group)) {
            if (ABy)
                *ABy = It.key();
            return true;
        }
    return false;
}

bool TPadPlayer::LockAllows(const TPadSpec &ASpec)
{
    QString By;
    if (!OtherPlaysInLockGroup(ASpec, &By))
        return true;
    FLastBlockedBy = By;
    return false;
}

void TPadPlayer::StopGroupMembers(const TPadSpec &ASpec)
{
    if (ASpec.Group.isEmpty())
        return;
    const TPadGroupSpec G = GroupSpecOf(ASpec.Group);
    if (G.Rule != grStop)
        return;
    // The keys are collected first because StopRun erases from the map being walked. Unlike the
    // lock check, this takes in paused and opening pads.
    QStringList Keys;
    for (auto It = FRun.cbegin(); It != FRun.cend(); ++It)
        if (It.key() != ASpec.Key && SameText(It->Spec.Group, ASpec.Group))
            Keys << It.key();
    for (const QString &K : Keys) {
        StopRun(K, G.FadeMs);
        FLastGroupStopped << K;
    }
}

// Acts across all groups and with the general stop fade. Callers run StopGroupMembers first, so
// previews of the same stop group have already gone with their group's fade.
void TPadPlayer::StopOtherPreviews(const TPadSpec &ASpec)
{
    QStringList Keys;
    for (auto It = FRun.cbegin(); It != FRun.cend(); ++It)
        if (It->Output == poPreview && It.key() != ASpec.Key)
            Keys << It.key();
    for (const QString &K : Keys)
        StopRun(K, FStopFadeMs);
}

TPadResult TPadPlayer::PadDown(const TPadSpec &ASpec, bool APreviewHold)
{
    FLastGroupStopped.clear();
    FLastBlockedBy.clear();
    const TPadOutput Target = APreviewHold || FOutputMode == poPreview ? poPreview : poLive;

    auto Run = FRun.find(ASpec.Key);
    // A press while the file is being opened changes nothing, whatever the mode; the first press
    // still counts.
    if (Run != FRun.end() && Run->Opening)
        return prStillOpening;
    if (Run != FRun.end()) {
        // The mode given now counts, not the one the run started with.
        switch (ASpec.Mode) {
        case pmOnceFromStart:
        case pmLoopFromStart:
            StopRun(ASpec.Key, FStopFadeMs);
            return prStopped;
        case pmHold:
            // The pad is already held; PadUp ends it.
            return prNothing;
        case pmOnceResume:
        case pmLoopResume:
            break;
        }
        if (!Run->Paused) {
            Run->Paused = true;
            FEngine->Pause(Run->Handle);
            return prPaused;
        }
        // A stream belongs to the output it was opened on, so a paused pad cannot simply resume on
        // another one.
        if (Target != Run->Output) {
            if (!FEngine->HasOutput(Target))
                return NoDevice(Target); // stays paused
            // Moving to the other output starts the file anew there.
            StopRun(ASpec.Key, 0);
            // The run is gone now, so this call takes the path of a new start below and cannot
            // recurse again.
            return PadDown(ASpec, APreviewHold);
        }
        // A paused pad holds no lock, so another of its group may have started since. On refusal
        // it stays paused.
        if (!LockAllows(ASpec))
            return prLocked;
        StopGroupMembers(ASpec);
        // Stopping others erases from FRun, so the iterator is looked up anew. The pad's own key
        // is never among those stopped, so it is found.
        Run = FRun.find(ASpec.Key);
        if (FExclusivePreview && Run->Output == poPreview)
            StopOtherPreviews(ASpec);
        Run = FRun.find(ASpec.Key);
        Run->Paused = false;
        FEngine->Start(Run->Handle, IsLoopMode(ASpec.Mode), RunVolume(ASpec, Run->Output), false);
        return prResumed;
    }

    // Output and lock are checked before the open, so a refused press does not touch the file.
    if (!FEngine->HasOutput(Target))
        return NoDevice(Target);
    if (!LockAllows(ASpec))
        return prLocked;
    // Open before the stop rule acts: a pad whose file is missing must not
    // silence the others of its group.
    const int Handle = FEngine->Open(ASpec.FileName, Target);
    if (Handle == 0)
        return prMissing;
    const TEngineState State = FEngine->State(Handle);
    if (State == esFailed) {
        // A handle was given out although the open failed, so it is handed back here; no run was
        // entered for it.
        FEngine->Stop(Handle, 0);
        return prMissing;
    }
    TRun R;
    R.Handle = Handle;
    R.Output = Target;
    R.Spec = ASpec;
    R.Opening = State == esOpening;
    R.OpeningSince = Clock().MonotonicMs();
    // StartRun finds the run by its key, so it must be in the map first.
    FRun.insert(ASpec.Key, R);
    if (R.Opening)
        return prOpening; // started as soon as its file is ready
    StartRun(ASpec.Key);
    return prStarted;
}

void TPadPlayer::StartRun(const QString &AKey)
{
    const auto It = FRun.find(AKey);
    if (It == FRun.end())
        return;
    It->Opening = false;
    // Spec is a copy because the stops below erase from the map. The pad itself is spared by its
    // key.
    const TPadSpec Spec = It->Spec;
    StopGroupMembers(Spec);
    if (FExclusivePreview && FRun.value(AKey).Output == poPreview)
        StopOtherPreviews(Spec);
    const TRun R = FRun.value(AKey);
    FEngine->Start(R.Handle, IsLoopMode(Spec.Mode), RunVolume(Spec, R.Output), true);
}

// Settles the runs whose file is being opened. It is called from Tick and by the engine's notice,
// whichever comes first; a settled run is no longer Opening, so it is not answered twice.
void TPadPlayer::TickOpening()
{
    QList<TPadOpened> Answers;
    const qint64 Now = Clock().MonotonicMs();
    // Walks a copy of the keys, since runs are erased on the way; starting one pad can stop
    // another that is still to come, hence the new lookup.
    for (const QString &Key : FRun.keys()) {
        auto It = FRun.find(Key);
        if (It == FRun.end() || !It->Opening)
            continue;
        TPadOpened A{Key, It->Spec.FileName, prNothing, TOpenFailure::None};
        switch (FEngine->State(It->Handle)) {
        case esOpening:
            // A pad opening since 1000 ms is reported on the first call at 1500 ms or later, and
            // only once. It goes on waiting.
            if (!It->OpeningSaid && Now - It->OpeningSince >= PadOpeningSaidMs) {
                It->OpeningSaid = true;
                A.Result = prStillOpening;
            }
            break;
        case esFailed: {
            A.Result = prOpenFailed;
            // The reason is asked while the handle is still held, before Stop gives it up.
            A.Why = FEngine->OpenError(It->Handle);
            const int Handle = It->Handle;
            FRun.erase(It);
            FEngine->Stop(Handle, 0);
            break;
        }
        default:
            FLastGroupStopped.clear();
            FLastBlockedBy.clear();
            // A pad of its lock group may have started meanwhile.
            if (!LockAllows(It->Spec)) {
                A.Result = prLocked;
                StopRun(Key, 0);
            } else {
                // When pads "a" and "b" of one lock group become ready together, "a" starts first
                // in key order and "b" is then refused.
                StartRun(Key);
                A.Result = prStarted;
            }
            break;
        }
        if (A.Result != prNothing)
            Answers.append(A);
    }
    // Told only after the loop, so a handler may press or stop pads without disturbing the walk.
    if (FOnOpened)
        for (const TPadOpened &A : Answers)
            FOnOpened(this, A);
}

// A hold pad released while its file is still opening is stopped too, so it never starts late.
TPadResult TPadPlayer::PadUp(const TPadSpec &ASpec)
{
    if (ASpec.Mode != pmHold || !FRun.contains(ASpec.Key))
        return prNothing;
    StopRun(ASpec.Key, FStopFadeMs);
    return prStopped;
}

void TPadPlayer::Tick()
{
    FEngine->Tick();
    TickOpening();
    // Collected first, because the loop below erases runs and its handler may change others. Each
    // key is therefore looked up again before its handle is used.
    QStringList Ended;
    for (auto It = FRun.cbegin(); It != FRun.cend(); ++It)
        if (!It->Paused && !It->Opening && FEngine->State(It->Handle) == esEnded)
            Ended << It.key();
    for (const QString &K : Ended) {
        const auto It = FRun.find(K);
        if (It != FRun.end()) {
            const int Handle = It->Handle;
            FRun.erase(It);
            // The run is removed before FOnEnded is told, so the handler sees the pad as not
            // running and may start it again.
            FEngine->Release(Handle);
        }
        if (FOnEnded)
            FOnEnded(this, K);
    }
}

void TPadPlayer::StopAll(int AFadeMs)
{
    const QStringList Keys = FRun.keys();
    for (const QString &K : Keys)
        StopRun(K, AFadeMs);
}

void TPadPlayer::StopPad(const QString &AKey, int AFadeMs)
{
    StopRun(AKey, AFadeMs);
}

bool TPadPlayer::Paused(const QString &AKey) const
{
    const auto It = FRun.constFind(AKey);
    return It != FRun.cend() && It->Paused;
}

bool TPadPlayer::RunsOnPreview(const QString &AKey) const
{
    const auto It = FRun.constFind(AKey);
    return It != FRun.cend() && It->Output == poPreview;
}

bool TPadPlayer::AnyPlaying() const
{
    return std::any_of(FRun.cbegin(), FRun.cend(), [](const TRun &R) { return !R.Paused && !R.Opening; });
}

QStringList TPadPlayer::PlayingKeys() const
{
    QStringList Keys;
    for (auto It = FRun.cbegin(); It != FRun.cend(); ++It)
        if (!It->Paused && !It->Opening)
            Keys << It.key();
    return Keys;
}

bool TPadPlayer::ResumeBlocked(const TPadSpec &ASpec) const
{
    return Paused(ASpec.Key) && OtherPlaysInLockGroup(ASpec, nullptr);
}

// Gives the time left for a running pad and the whole length for an idle one; false means no time
// is known. The loop mode is taken from the spec passed in, not from the run.
bool TPadPlayer::PadTime(const TPadSpec &ASpec, double &ASeconds, bool &AInfinite)
{
    ASeconds = 0;
    AInfinite = false;
    const auto It = FRun.constFind(ASpec.Key);
    if (It != FRun.cend()) {
        if (IsLoopMode(ASpec.Mode)) {
            AInfinite = true;
            return true;
        }
        const double D = FEngine->Duration(It->Handle);
        const double P = FEngine->Position(It->Handle);
        if (D < 0 || P < 0)
            return false;
        // At 4 s of 12.5 s this gives 8.5. A position past a length stated too short gives 0
        // rather than a negative time.
        ASeconds = D > P ? D - P : 0;
        return true;
    }
    if (ASpec.FileName.isEmpty())
        return false;
    auto L = FFileLength.constFind(ASpec.FileName);
    // The engine is asked until it has an answer, which is then kept per file name. A failure is
    // kept as a negative length and returns false from then on.
    if (L == FFileLength.cend()) {
        const double Length = FEngine->FileDuration(ASpec.FileName);
        // Still counted: no time until it is known.
        if (Length == IPadEngine::LengthCounting)
            return false;
        L = FFileLength.insert(ASpec.FileName, Length); // failures too
    }
    ASeconds = *L;
    return *L >= 0;
}

// An opening pad makes no sound yet, so it is shown like an idle one, ready or locked.
TLpPadState TPadPlayer::LedState(const TPadSpec &ASpec) const
{
    const auto It = FRun.constFind(ASpec.Key);
    if (It != FRun.cend() && !It->Opening) {
        if (It->Paused)
            return ResumeBlocked(ASpec) ? psPausedLocked : psPaused;
        return It->Output == poPreview ? psPreviewPlaying : psPlaying;
    }
    return OtherPlaysInLockGroup(ASpec, nullptr) ? psLocked : psReady;
}
