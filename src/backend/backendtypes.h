#pragma once
// The vocabulary that travels between the program and its playout system:
// kinds, capabilities, targets and the records of the on-air list and the
// playback info.

#include <QList>
#include <QString>

enum TBackendKind { bkRadioBOSS, bkQuorvel };

enum TBackendCap {
    bcPlaylist, bcTransport, bcScheduler, bcSongRequests, bcTagApi, bcGenerator, bcFileOps, bcLibrarySearch, bcRelay
};

// A set of TBackendCap, one bit per member.
class TBackendCaps {
public:
    TBackendCaps() = default;
    TBackendCaps(std::initializer_list<TBackendCap> Caps) {
        for (auto c : Caps)
            include(c);
    }
    void include(TBackendCap C) { FBits |= 1u << C; }
    void exclude(TBackendCap C) { FBits &= ~(1u << C); }
    bool contains(TBackendCap C) const { return (FBits >> C) & 1u; }
    bool isEmpty() const { return FBits == 0; }
    static TBackendCaps All();
    bool operator==(const TBackendCaps &O) const = default;

private:
    unsigned FBits = 0;
};

enum TTarget { tgMain, tgLocal };

enum TGeneralInfoKind { giLibraries, giGenPresets, giSchedPresets, giProfiles };

enum TCtlResult { crOk, crNotConfigured, crNoAnswer, crBadAnswer, crIncomplete };

// The profile key "Backend" and the language layers use these words.
inline const QString BackendKindNames[] = {QStringLiteral("radioboss"), QStringLiteral("quorvel")};

struct TPlayEntry {
    QString FileName, CastTitle, ItemType, Index, StartTime;
};

struct TPlaylistData {
    QString Name;
    QList<TPlayEntry> Entries;
};

struct TPlaybackTrack {
    QString CastTitle, Artist, Title, FileName, Listeners;
    bool HasDuration = false;
    QString Duration;
    bool HasIntro = false;
    QString Intro;
    bool HasOutro = false;
    QString Outro;
};

struct TPlaybackData {
    TPlaybackTrack Prev, Curr, Next;
    bool RelayOn = false, RelayActive = false;
    QString Len, Pos, PlaylistPos, State;
    bool BreakKnown = false, BreakHasTrack = false;
    QString BreakCastTitle, BreakFileName;
};

TBackendKind KindFromText(const QString &S);
TTarget TargetOf(bool Local);
bool IsLocal(TTarget Target);
// [Experimental] "QuorvelOnair" of the given INI (empty: the main INI), read
// directly without location overrides; any error gives false.
bool ExperimentalBackendOn(const QString &IniPath);
TBackendKind EffectiveKind(TBackendKind Kind, const QString &IniPath);
TBackendKind SetActiveKind(TBackendKind Kind);
TBackendKind ActiveKind();
bool LaunchpadOn();
void SetLaunchpadOn(bool Value);
