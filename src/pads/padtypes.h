#pragma once
// Small types that the pad store, the pad player, the engine, the lamps and
// the pad window share.

#include <QString>
#include <cstdint>

// A 7-bit lamp colour (each component 0..127).
struct TLpColor {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TLpColor &O) const { return R == O.R && G == O.G && B == O.B; }
    bool operator!=(const TLpColor &O) const { return !(*this == O); }
};

// What a pad shows.
enum TLpPadState { psEmpty, psReady, psPlaying, psPaused, psLocked, psDefect, psPreviewPlaying, psPausedLocked };

// How a pad plays; stored in page files by its word.
enum TPadMode { pmOnceFromStart, pmOnceResume, pmLoopFromStart, pmLoopResume, pmHold };

QString PadModeWord(TPadMode Mode);
// Compares ignoring case; false for any other word.
bool PadModeFromWord(const QString &Word, TPadMode &Mode);
bool IsLoopMode(TPadMode Mode);

enum TGroupRule { grStop, grLock };
enum TPadOutput { poLive, poPreview };
// esOpening while the stream's file is still opened (off the caller's
// thread), esFailed once that failed.
enum TEngineState { esPlaying, esPaused, esEnded, esOpening, esFailed };
// Why a pad's file could not be opened, as the presenter is told (the
// decoder's own words go to the log).
enum class TOpenFailure { None, Missing, Unreadable, NoSound };
enum TPadResult {
    prNothing,
    prStarted,
    prStopped,
    prPaused,
    prResumed,
    prLocked,
    prMissing,
    prNoPreviewDevice,
    prNoLiveDevice,
    // The pad's file is being opened: it starts when ready (said then).
    prOpening,
    // Pressed again, or waited long, while its file is being opened.
    prStillOpening,
    // Its file could not be opened (the reason comes with the answer).
    prOpenFailed
};

// What the player needs of a pad.
struct TPadSpec {
    QString Key;      // page id ":" row ":" column
    QString FileName; // full path of the audio file (empty: none)
    TPadMode Mode = pmOnceFromStart;
    int Volume = 100; // percent
    QString Group;
};

struct TPadGroupSpec {
    QString Name;
    TGroupRule Rule = grStop;
    int FadeMs = 0;
};
