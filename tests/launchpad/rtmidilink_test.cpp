#include "pads/midi/launchpadmidi.h"
#include "pads/midi/rtmidilink.h"
#include "support/qtprint.h"

#include <QFile>
#include <RtMidi.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

namespace {

// Whether this machine has an ALSA sequencer (/dev/snd/seq); containers often do not.
bool SequencerPresent() {
    if (!QFile::exists(QStringLiteral("/dev/snd/seq")))
        return false;
    try {
        RtMidiOut probe(RtMidi::LINUX_ALSA, "Kalvora probe");
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Without a sequencer the link must fail cleanly and keep trying, never throw.
void CheckWithoutSequencer() {
    auto link = std::make_shared<TRtMidiLink>([] { return quint64(1); });
    EXPECT_TRUE(link->ListInputs().isEmpty());
    EXPECT_TRUE(link->ListOutputs().isEmpty());
    EXPECT_TRUE(link->LastError().startsWith(QStringLiteral("ALSA sequencer: "))) << link->LastError().toStdString();
    EXPECT_FALSE(link->OpenIn(QStringLiteral("Launchpad"), [](TMidiShort, quint64) {}));
    EXPECT_FALSE(link->OpenOut(QStringLiteral("Launchpad")));
    EXPECT_FALSE(link->SendShort(0x7F3C90));
    EXPECT_EQ(link->LastError(), QStringLiteral("output not open"));
    EXPECT_FALSE(link->SendSysex({0xF0, 0xF7}));
    link->CloseAll();

    TLaunchpadMidi midi(link, QStringLiteral("Launchpad"), QStringLiteral("Launchpad"));
    quint64 now = 1000;
    midi.SetClock([&] { return now; });
    midi.Poll();
    now += 1000;
    midi.Poll();
    EXPECT_FALSE(midi.Connected());
}

// With a sequencer: a virtual port of another client is listed under ALSA's
// "client:port client-number:port-number" name, found without the numbers,
// and opened; a name that is not listed fails.
void CheckWithSequencer() {
    RtMidiOut source(RtMidi::LINUX_ALSA, "KvTestSource");
    source.openVirtualPort("KvTestPort");
    RtMidiIn sink(RtMidi::LINUX_ALSA, "KvTestSink");
    sink.openVirtualPort("KvTestPort");

    TRtMidiLink link;
    const QStringList ins = link.ListInputs();
    const QStringList outs = link.ListOutputs();
    const int i = FindPort(QStringLiteral("KvTestSource:KvTestPort"), ins);
    const int o = FindPort(QStringLiteral("KvTestSink:KvTestPort"), outs);
    ASSERT_GE(i, 0) << ins.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(o, 0) << outs.join(QStringLiteral(" | ")).toStdString();
    EXPECT_NE(ins[i], QStringLiteral("KvTestSource:KvTestPort")) << "ALSA adds the client numbers";

    EXPECT_TRUE(link.OpenIn(ins[i], [](TMidiShort, quint64) {}));
    EXPECT_TRUE(link.OpenOut(outs[o]));
    EXPECT_TRUE(link.SendShort(EncodeShort(mkNoteOn, 1, 60, 100)));
    EXPECT_TRUE(link.SendSysex(BuildRgbSysex({TLamp{11, 1, 2, 3}}, 13)));
    link.CloseAll();
    EXPECT_FALSE(link.SendShort(EncodeShort(mkNoteOn, 1, 60, 100)));
    EXPECT_FALSE(link.OpenIn(QStringLiteral("KvNoSuchClient:Port 99:0"), [](TMidiShort, quint64) {}));
}

} // namespace

// Which half runs depends on the machine: containers usually have no
// /dev/snd/seq, and then the failure path is what can be checked.
TEST(RtMidiLink, AlsaSequencerPortsOrACleanFailureWithoutOne) {
    if (SequencerPresent()) {
        CheckWithSequencer();
    } else {
        std::printf("no ALSA sequencer on this machine: checking the failure path\n");
        CheckWithoutSequencer();
    }
}

TEST(RtMidiLink, OnlyShortDataMessagesReachTheRing) {
    struct Case {
        std::vector<unsigned char> Msg;
        bool Ok;
        TMidiShort Want;
    } cases[] = {
        {{0x90, 81, 127}, true, 0x7F5190},
        {{0xB0, 19, 0}, true, 0x0013B0},
        {{0xC2, 5}, true, 0x05C2},       // program change: two bytes
        {{0xF2, 1, 2}, true, 0x0201F2},  // song position
        {{0xF8}, false, 0},               // clock
        {{0xFE}, false, 0},               // active sensing
        {{0xF0, 0x7E, 0xF7}, false, 0},   // SysEx
        {{0x90, 81, 127, 0}, false, 0},
        {{}, false, 0},
        {{0x51, 127}, false, 0},           // no status byte
    };
    for (const Case &c : cases) {
        TMidiShort s = 0;
        EXPECT_EQ(PackIncoming(c.Msg, s), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(s, c.Want);
        }
    }
}
