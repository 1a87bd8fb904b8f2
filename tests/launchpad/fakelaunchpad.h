#pragma once
// A Launchpad on the far side of the in-process link: it decodes what the
// program sends (RGB SysEx, layout SysEx, palette notes and controllers) into
// the 10 x 10 lamp picture of its programming layout, and presses its pads and
// keys by injecting what the real device would send.

#include "pads/padtypes.h"
#include "pads/midi/inprocesslink.h"

#include <QString>
#include <memory>
#include <ostream>

inline void PrintTo(const TLpColor &C, std::ostream *Os) { *Os << '(' << int(C.R) << ',' << int(C.G) << ',' << int(C.B) << ')'; }

class TFakeLaunchpad {
public:
    static const QString PortName; // the ALSA name under which it is listed

    explicit TFakeLaunchpad(std::shared_ptr<TInProcessMidiLink> ALink);
    ~TFakeLaunchpad();

    void PlugIn(int AClient = 20);
    // Pulling the cable: the device forgets its picture and its layout.
    void Unplug();

    // Lamp at programming-layout row ARow (0 bottom .. 9 top) and column ACol (0 .. 9).
    TLpColor Lamp(int ARow, int ACol) const { return FPicture[ARow][ACol]; }
    TLpColor LampNumber(int ANumber) const { return FPicture[ANumber / 10][ANumber % 10]; }
    // The picture as text: one line per row from the top, "." for dark lamps.
    QString Picture() const;
    bool ProgrammerMode() const { return FProgrammer; }
    int SysexCount() const { return FSysex; }
    int LampUpdates() const { return FUpdates; }
    int LongestSysex() const { return FLongest; }
    int BadMessages() const { return FBad; }

    // What the device sends in programmer mode: pads and keys by lamp number.
    void PressPad(int ARow, int ACol, quint64 ATick);
    void ReleasePad(int ARow, int ACol, quint64 ATick);
    void PressKey(int ALamp, bool ADown, quint64 ATick);

private:
    void Receive(const TInProcessMidiLink::TSent &S);
    void Clear();

    std::shared_ptr<TInProcessMidiLink> FLink;
    QString FIn, FOut;
    TLpColor FPicture[10][10];
    bool FProgrammer = false;
    int FSysex = 0, FUpdates = 0, FLongest = 0, FBad = 0;
};
