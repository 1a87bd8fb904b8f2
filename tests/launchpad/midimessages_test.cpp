/*
 * Checks, mostly with tables of rows, how short messages are unpacked into a record and packed
 * again, how lamp lists become sysex bytes, and how a wanted port name is matched against the
 * listed ports. Pack builds the packed form on its own, so the decoder is not checked against the
 * encoder; one round trip at the end of the encoding test joins the two. The loops use EXPECT with
 * a trace per row, so a failing row is named and the rows after it still run.
 */
#include "pads/midi/midimessages.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace {

// The status sits in the lowest byte, then the two data bytes: Pack(0x90, 60, 100) is 0x643C90.
// Nothing is masked here, so a row can hand over a data byte with its top bit set, such as 0xFF.
TMidiShort Pack(int AStatus, int AData1, int AData2) { return TMidiShort(AStatus | (AData1 << 8) | (AData2 << 16)); }

} // namespace

// The channel is the low half of the status plus 1, so 0x90 gives 1, 0x83 gives 4 and 0x9F gives
// 16.
TEST(MidiMessages, DecodeShortTable) {
    struct Case {
        TMidiShort Short;
        TMidiKind Kind;
        int Channel, Number, Value;
    } cases[] = {
        {Pack(0x90, 60, 100), mkNoteOn, 1, 60, 100},
        {Pack(0x9F, 11, 127), mkNoteOn, 16, 11, 127},
        {Pack(0x90, 60, 0), mkNoteOff, 1, 60, 0},     // note-on with velocity 0 is a release
        {Pack(0x83, 64, 64), mkNoteOff, 4, 64, 64},
        {Pack(0xB0, 91, 127), mkControl, 1, 91, 127},
        {Pack(0xBF, 19, 0), mkControl, 16, 19, 0},
        {Pack(0xA2, 45, 33), mkOther, 3, 45, 33},     // polyphonic aftertouch keeps its fields
        {Pack(0xE0, 0x7F, 0x40), mkOther, 1, 127, 64},
        {Pack(0x90, 0xFF, 0xFF), mkNoteOn, 1, 127, 127}, // data bytes lose their top bit
    };
    for (const Case &c : cases) {
        // The tick does not come from the packed message; 4711 must arrive in the record
        // unchanged.
        const TMidiMsg m = DecodeShort(c.Short, 4711);
        SCOPED_TRACE(testing::Message() << std::hex << c.Short);
        EXPECT_EQ(m.Kind, c.Kind);
        EXPECT_EQ(m.Channel, c.Channel);
        EXPECT_EQ(m.Number, c.Number);
        EXPECT_EQ(m.Value, c.Value);
        EXPECT_EQ(m.Tick, 4711u);
    }
}

// The channel is brought into 1 to 16 and goes out less 1, so channel 20 ends as 0xBF. The number
// is masked instead: 200 becomes 72, not 127.
TEST(MidiMessages, EncodeShortTable) {
    struct Case {
        TMidiKind Kind;
        int Channel, Number, Value;
        TMidiShort Want;
    } cases[] = {
        {mkNoteOn, 1, 60, 100, Pack(0x90, 60, 100)},
        {mkNoteOff, 2, 60, 0, Pack(0x81, 60, 0)},
        {mkControl, 16, 91, 127, Pack(0xBF, 91, 127)},
        {mkOther, 3, 1, 2, Pack(0x92, 1, 2)},          // any other kind is a note-on
        {mkNoteOn, 0, 11, 5, Pack(0x90, 11, 5)},       // channel 0 counts as 1
        {mkControl, 20, 11, 5, Pack(0xBF, 11, 5)},     // above 16 counts as 16
        {mkNoteOn, 1, 200, 255, Pack(0x90, 200 & 0x7F, 127)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Kind << " ch " << c.Channel);
        EXPECT_EQ(EncodeShort(c.Kind, c.Channel, c.Number, c.Value), c.Want);
    }
    // What goes out comes back the same.
    const TMidiMsg m = DecodeShort(EncodeShort(mkControl, 5, 42, 99), 0);
    EXPECT_EQ(m.Kind, mkControl);
    EXPECT_EQ(m.Channel, 5);
    EXPECT_EQ(m.Number, 42);
    EXPECT_EQ(m.Value, 99);
}

// The frame has 8 fixed bytes, and each lamp adds five: 0x03, index, red, green, blue. An empty
// list still gives a whole frame. The device id is cut to seven bits, so 0x8D goes out as 0x0D.
TEST(MidiMessages, RgbSysexBytes) {
    EXPECT_EQ(BuildRgbSysex({}, 13), (TMidiBytes{0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03, 0xF7}));
    EXPECT_EQ(BuildRgbSysex({}, 0x8D), (TMidiBytes{0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03, 0xF7}));

    const TMidiBytes two = BuildRgbSysex({TLamp{81, 127, 0, 0}, TLamp{11, 1, 2, 3}}, 0x0C);
    EXPECT_EQ(two, (TMidiBytes{0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x03, 0x03, 81, 127, 0, 0, 0x03, 11, 1, 2, 3, 0xF7}));
    EXPECT_EQ(two.size(), 5u * 2 + 8);

    // An index of 100 and more goes out as 99, a colour byte above 127 as 127.
    const TMidiBytes capped = BuildRgbSysex({TLamp{120, 200, 128, 127}, TLamp{100, 0, 0, 255}}, 13);
    // Both indexes end as 99 and both entries stay, in the order given: lamps are not merged.
    EXPECT_EQ(capped, (TMidiBytes{0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03, 0x03, 99, 127, 127, 127, 0x03, 99, 0, 0,
                                  127, 0xF7}));
}

// An equal name wins at once, even when listed twice. The looser rules need a single candidate:
// first the name without a prefix of up to three digits, then first word plus bracket part. The
// bracket rule keeps the prefix, so "1- LPMiniMK3 (MIDI)" has the wrong first word and "LPMiniMK3
// x (MIDI)" is found alone.
TEST(MidiMessages, FindPortRules) {
    struct Case {
        const char *What;
        QString Wanted;
        QStringList Ports;
        // Position in Ports, or -1 when no port fits or the choice is not unique.
        int Want;
    } cases[] = {
        {"equal ignoring case, first wins", "lpminimk3 midi", {"Other", "LPMiniMK3 MIDI", "LPMINIMK3 MIDI"}, 1},
        {"nothing listed", "LPMiniMK3 MIDI", {}, -1},
        {"no such port", "LPMiniMK3 MIDI", {"Midi Through:Midi Through Port-0 14:0"}, -1},
        {"index prefix on the listed port", "LPMiniMK3 MIDI", {"Other", "2- LPMiniMK3 MIDI"}, 1},
        {"index prefix on the wanted name", "3- LPMiniMK3 MIDI", {"LPMiniMK3 MIDI x", "12- LPMiniMK3 MIDI"}, 1},
        {"a prefix must be digits", "LPMiniMK3 MIDI", {"a- LPMiniMK3 MIDI"}, -1},
        {"four digits are no prefix", "LPMiniMK3 MIDI", {"1234- LPMiniMK3 MIDI"}, -1},
        {"two prefixed ports without a bracket part", "LPMiniMK3 MIDI", {"1- LPMiniMK3 MIDI", "2- LPMiniMK3 MIDI"}, -1},
        {"two prefixed ports, the bracket part decides", "LPMiniMK3 (MIDI)",
         {"1- LPMiniMK3 (MIDI)", "2- LPMiniMK3 (MIDI)", "LPMiniMK3 x (MIDI)"}, 2},
        {"two prefixed ports, no bracket match", "MIDIIN2 (LPMiniMK3 MIDI)",
         {"1- MIDIIN2 (LPMiniMK3 MIDI)", "2- MIDIIN2 (LPMiniMK3 MIDI)", "MIDIIN2 (Other)"}, -1},
        {"first word and bracket part", "MIDIIN2 (LPMiniMK3 MIDI)", {"MIDIIN3 (LPMiniMK3 MIDI)", "midiin2 x y (lpminimk3 midi)"}, 1},
        {"bracket part alone is not enough", "MIDIIN2 (LPMiniMK3 MIDI)", {"MIDIOUT2 (LPMiniMK3 MIDI)"}, -1},
        {"bracket match not unique", "MIDIIN2 (LPMiniMK3 MIDI)", {"MIDIIN2 a (LPMiniMK3 MIDI)", "MIDIIN2 b (LPMiniMK3 MIDI)"}, -1},
        // ALSA lists "client:port client-number:port-number"; the numbers change on replug.
        {"ALSA name without the numbers", "Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI",
         {"Midi Through:Midi Through Port-0 14:0", "Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 DA 20:0",
          "Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI 20:1"}, 2},
        {"ALSA name with old numbers", "Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI 20:1",
         {"Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI 24:1"}, 0},
        {"ALSA numbers are not part of the bracket rule", "X (Y)", {"X z (y) 28:0"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(FindPort(c.Wanted, c.Ports), c.Want);
    }
}
