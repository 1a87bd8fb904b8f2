#pragma once
// Decides what a pad press does (start, stop, pause, resume, refuse for a
// locked group, report a missing file or output) and drives an IPadEngine.
// It knows nothing of MIDI, windows or files on disk. Main thread only.

#include "pads/ipadengine.h"
#include "pads/padtypes.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

class TPadPlayer;
// Told when a pad ended by itself (not when it was stopped).
using TPadEndedEvent = std::function<void(TPadPlayer *ASender, const QString &AKey)>;
// The answer for a pad whose file was being opened, for that pad and file:
// prStarted, prLocked (a pad of its lock group plays by now), prOpenFailed
// (Why), or prStillOpening once when it waited PadOpeningSaidMs. Never told
// for a pad stopped meanwhile.
struct TPadOpened {
    QString Key;
    QString File;
    TPadResult Result = prNothing;
    TOpenFailure Why = TOpenFailure::None;
};
using TPadOpenedEvent = std::function<void(TPadPlayer *ASender, const TPadOpened &AAnswer)>;
inline constexpr int PadOpeningSaidMs = 500;

class TPadPlayer {
public:
    struct TRun {
        int Handle = 0;
        TPadOutput Output = poLive;
        bool Paused = false;
        TPadSpec Spec; // as it was when the pad started
        // Its file is still being opened; since (monotonic ms), said once.
        bool Opening = false;
        qint64 OpeningSince = 0;
        bool OpeningSaid = false;
    };

    explicit TPadPlayer(std::shared_ptr<IPadEngine> AEngine);
    ~TPadPlayer();
    TPadPlayer(const TPadPlayer &) = delete;
    TPadPlayer &operator=(const TPadPlayer &) = delete;

    // Replaces the group table; a later entry of the same name (ignoring
    // case) wins. A group not in the table stops the others with fade 0.
    void SetGroups(const QList<TPadGroupSpec> &AGroups);
    TPadGroupSpec GroupSpecOf(const QString &AName) const;

    TPadResult PadDown(const TPadSpec &ASpec, bool APreviewHold);
    TPadResult PadUp(const TPadSpec &ASpec);
    void Tick();
    void StopAll(int AFadeMs);
    void StopPad(const QString &AKey, int AFadeMs);

    bool Running(const QString &AKey) const { return FRun.contains(AKey); }
    bool Paused(const QString &AKey) const;
    bool RunsOnPreview(const QString &AKey) const;
    bool AnyRunning() const { return !FRun.isEmpty(); }
    QStringList RunningKeys() const { return FRun.keys(); }
    bool AnyPlaying() const;
    QStringList PlayingKeys() const;

    bool ResumeBlocked(const TPadSpec &ASpec) const;
    bool PadTime(const TPadSpec &ASpec, double &ASeconds, bool &AInfinite);
    TLpPadState LedState(const TPadSpec &ASpec) const;

    QStringList LastGroupStopped() const { return FLastGroupStopped; }
    QString LastBlockedBy() const { return FLastBlockedBy; }
    TPadOutput OutputMode() const { return FOutputMode; }
    void SetOutputMode(TPadOutput A) { FOutputMode = A; }
    bool ExclusivePreview() const { return FExclusivePreview; }
    void SetExclusivePreview(bool A) { FExclusivePreview = A; }
    int StopFadeMs() const { return FStopFadeMs; }
    void SetStopFadeMs(int A) { FStopFadeMs = A; }
    TPadEndedEvent OnEnded() const { return FOnEnded; }
    void SetOnEnded(TPadEndedEvent A) { FOnEnded = std::move(A); }
    void SetOnOpened(TPadOpenedEvent A) { FOnOpened = std::move(A); }
    int MasterLive() const { return FMasterLive; }
    void SetMasterLive(int A);
    int PreviewVolume() const { return FPreviewVolume; }
    void SetPreviewVolume(int A);

    // Pad volume times the output's volume, 1.0 = unchanged.
    double RunVolume(const TPadSpec &ASpec, TPadOutput AOutput) const;

private:
    void StopRun(const QString &AKey, int AFadeMs);
    // False (and LastBlockedBy set) when a lock group refuses the press.
    bool LockAllows(const TPadSpec &ASpec);
    void StopGroupMembers(const TPadSpec &ASpec);
    void StopOtherPreviews(const TPadSpec &ASpec);
    bool OtherPlaysInLockGroup(const TPadSpec &ASpec, QString *ABy) const;
    void ApplyVolumes(TPadOutput AOutput);
    // Starts a run whose stream is ready: the stop rule acts now.
    void StartRun(const QString &AKey);
    void TickOpening();

    std::shared_ptr<IPadEngine> FEngine;
    QMap<QString, TRun> FRun; // key order: the order LastBlockedBy and LastGroupStopped show
    QHash<QString, TPadGroupSpec> FGroups;
    TPadOutput FOutputMode = poLive;
    int FMasterLive = 100;
    int FPreviewVolume = 100;
    int FStopFadeMs = 30;
    bool FExclusivePreview = false;
    TPadEndedEvent FOnEnded;
    TPadOpenedEvent FOnOpened;
    QStringList FLastGroupStopped;
    QString FLastBlockedBy;
    QHash<QString, double> FFileLength;
};
