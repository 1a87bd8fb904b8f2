/*
 * Keeps one controller's settings in plain fields and answers lookups from them. The load
 * functions take the settings as text; Classify, QuadrantKey and ClassifyDaw then turn a MIDI
 * message into an event, an index or an action, handed back through reference parameters. The lamp
 * and palette functions go the other way, from grid positions and colours to the numbers to send.
 * Pads and keys count from 1, quadrant keys from 0, and the inline key number lookups answer -1
 * outside their range.
 */
#pragma once
// A controller's device profile: its ports, the numbers its pads and keys
// send, how its lamps are lit, its layout message, lamp colours and an
// optional second control port. Reads the profile file (one per device in
// "Launchpad/Geraete"), turns incoming messages into pad and key events and
// lamp updates into what the device understands.

#include "pads/padtypes.h"
#include "pads/midi/midimessages.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

// The casts keep the low eight bits and do not clamp: 300 becomes 44 and -1 becomes 255. Bring
// values into the lamp range of 0 to 127 before calling.
inline TLpColor LpColor(int AR, int AG, int AB) { return TLpColor{quint8(AR), quint8(AG), quint8(AB)}; }

enum TLpKeyGroup { kgTop, kgRight };
enum TLpEventKind { ekPadDown, ekPadUp, ekKeyDown, ekKeyUp, ekKeyTap };

// Row and Col belong to the pad kinds, Group and Index to the key kinds. The position defaults of
// 0 lie outside 1 to 8, so a position that was not filled in cannot pass for a real one.
struct TLpEvent {
    TLpEventKind Kind = ekPadDown;
    int Row = 0, Col = 0;   // pads: 1 to 8, row 1 on top
    TLpKeyGroup Group = kgTop;
    int Index = 0;          // keys: 1 to 8, from the left or from the top
};

// The order matters: DawKey uses the value less one as an index into FDawKey, which has one slot
// for each action after daNone. A new action needs a larger array, and DawKey's upper bound has to
// name the last action.
enum TLpDawAction { daNone, daStart, daPause, daMsgChosen, daMsgNewest, daStop, daFadeout, daStopAfter,
                    daSingle, daPreview, daMark, daPage };

struct TLpPaletteMsg {
    TMidiKind Kind = mkNoteOn; // mkNoteOn or mkControl
    quint8 Number = 0;
    quint8 Value = 0;
    // Kind takes part because notes and controllers are numbered separately: note 20 and
    // controller 20 with the same value are two different messages.
    bool operator==(const TLpPaletteMsg &O) const { return Kind == O.Kind && Number == O.Number && Value == O.Value; }
};

class TLaunchpadProfile {
public:
    // Lies above the 7-bit range of 0 to 127, so it cannot be mistaken for a number that fits in a
    // MIDI message.
    static constexpr int NoLamp = 255;

    TLaunchpadProfile();

    bool LoadFromFile(const QString &APath);
    bool LoadFromStrings(const QStringList &ALines);

    // Not const, unlike QuadrantKey and ClassifyDaw: a call may change the profile, so it cannot
    // be made on a const one.
    bool Classify(const TMidiMsg &AMsg, TLpEvent &AEvent);
    bool QuadrantKey(const TMidiMsg &AMsg, int &AIndex) const;
    bool ClassifyDaw(const TMidiMsg &AMsg, TLpDawAction &AAction, int &ADir) const;

    // Lamp numbers of the programming layout; NoLamp outside 1 to 8.
    static int PadLamp(int ARow, int ACol);
    static int KeyLamp(TLpKeyGroup AGroup, int AIndex);

    QList<TLpPaletteMsg> PaletteMessages(const TLamps &ALamps) const;
    TMidiBytes LayoutSysex() const;
    bool LayoutShort(int &ANumber, int &AValue) const;
    TLpColor Correct(int AR, int AG, int AB) const;
    TLpColor ModeColor(int AIndex) const;
    TLpColor NamedColor(const QString &AName) const;
    QString QuadrantName(int AIndex) const;
    QString PadNoteName(int ARow, int ACol) const;
    int PadNote(int ARow, int ACol) const;

    // Palette index (0-127) and two-colour velocity of a colour.
    static int PaletteIndex(const TLpColor &AColor);
    static int TwoColorVelocity(const TLpColor &AColor);

    QString Name() const { return FName; }
    QString InName() const { return FInName; }
    QString OutName() const { return FOutName; }
    QString Layout() const { return FLayout; }
    QString Error() const { return FError; }
    int Channel() const { return FChannel; }
    int Threshold() const { return FThreshold; }
    void SetThreshold(int AValue) { FThreshold = AValue; }
    int SysexId() const { return FSysexId; }
    bool LedPalette() const { return FLedPalette; }
    bool LedNone() const { return FLedNone; }
    bool LedIndex() const { return FLedIndex; }
    bool RightIsNote() const { return FRightIsNote; }
    bool HasQuadrants() const;
    int Quadrant() const { return FQuadrant; }
    void SetQuadrant(int AValue);
    // Both names are needed: a profile that gives just one of them counts as having no second
    // port.
    bool HasDaw() const { return !FDawInName.isEmpty() && !FDawOutName.isEmpty(); }
    QString DawInName() const { return FDawInName; }
    QString DawOutName() const { return FDawOutName; }
    int DawChannel() const { return FDawChannel; }
    QList<TMidiBytes> DawOpen() const { return FDawOpen; }
    QList<TMidiBytes> DawClose() const { return FDawClose; }
    // Turns the 1-based key position into an array index: 1 reads FTop[0], 8 reads FTop[7], while
    // 0 and 9 give -1, which equals no MIDI number.
    int TopKey(int AIndex) const { return AIndex >= 1 && AIndex <= 8 ? FTop[AIndex - 1] : -1; }
    int RightKey(int AIndex) const { return AIndex >= 1 && AIndex <= 8 ? FRight[AIndex - 1] : -1; }
    bool TapOnly(int AIndex) const { return AIndex >= 1 && AIndex <= 8 && FTapOnly[AIndex - 1]; }
    int QuadKey(int AIndex) const { return AIndex >= 0 && AIndex <= 3 ? FQuadKey[AIndex] : -1; }
    // daStart (1) reads slot 0 and daPage (11) reads slot 10. daNone has no slot and gives -1.
    int DawKey(TLpDawAction AAction) const { return AAction >= daStart && AAction <= daPage ? FDawKey[AAction - 1] : -1; }
    int KeyLitFrom() const { return FKeyLitFrom; }
    // An unknown channel gives 1.0, which leaves a value unchanged when multiplied.
    double Factor(int AChannel) const { return AChannel >= 0 && AChannel <= 2 ? FFactor[AChannel] : 1.0; }
    int MiddleC() const { return FMiddleC; }
    int PulseMinPercent() const { return FPulseMinPercent; }
    int PulsePeriodMs() const { return FPulsePeriodMs; }
    int PulseSteps() const { return FPulseSteps; }
    int Dim() const { return FDim; }
    int DimEmpty() const { return FDimEmpty; }
    int PadsLoaded() const { return FPadsLoaded; }

private:
    void Reset();
    void ApplyLine(const QString &ASection, const QString &AKey, const QString &AValue);
    bool InQuadrant(int ARow, int ACol, int AQuadrant) const;

    QString FName, FInName, FOutName, FLayout, FError;
    int FChannel = 1, FThreshold = 1, FSysexId = 13;
    bool FLedPalette = false, FLedNone = false, FLedIndex = false;
    bool FRightIsNote = false;
    QString FDawInName, FDawOutName;
    int FDawChannel = 16;
    int FKeyLitFrom = 70;
    std::array<int, 4> FQuadKey{};
    std::array<QString, 4> FQuadName;
    int FQuadrant = 0;
    // Has 128 slots, one for each 7-bit MIDI number, so an index must stay within 0 to 127.
    std::array<int, 128> FHeldQuad{};
    int FMiddleC = -100;
    std::array<int, 11> FDawKey{};
    QList<TMidiBytes> FDawOpen, FDawClose;
    // Has no initializer, unlike the fields around it, so all 64 entries must be assigned before
    // PadNote reads them.
    int FPadNote[8][8];
    std::array<int, 8> FTop{}, FRight{};
    std::array<bool, 8> FTapOnly{};
    std::array<double, 3> FFactor{};
    std::array<TLpColor, 3> FMode;
    int FPulseMinPercent = 10, FPulsePeriodMs = 1800, FPulseSteps = 30, FDim = 12, FDimEmpty = 3;
    int FPadsLoaded = 0;
    QHash<QString, TLpColor> FNamed;
};
