/*
 * Exercises the connection object over an in-process link whose ports, failures and stalls are set
 * by hand. Poll finds the ports by name, opens them, notices when they vanish and passes waiting
 * input to OnMessage; OnConnection tells of changes, and the fixture records both. A failed send
 * breaks the connection, and later polls restore it. Reconnecting follows the fixture's clock Now,
 * while the send timeout runs in real time, so the tests with a stalled device also need threads
 * and bounded waits.
 */
#include "pads/midi/inprocesslink.h"
#include "pads/midi/launchpadmidi.h"
#include "support/qtprint.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

const QString InA = QStringLiteral("Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI 20:0");
const QString OutA = QStringLiteral("Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI 20:0");
// The same device plugged in again: ALSA gives it other client numbers.
const QString InB = QStringLiteral("Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI 24:0");
const QString OutB = QStringLiteral("Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI 24:0");
// Has no client and port number at its end, so that it fits the device both as 20:0 and as 24:0.
const QString Wanted = QStringLiteral("Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI");

// Velocity 0 stands for a release: it is sent as a note-on but reaches OnMessage as mkNoteOff.
TMidiShort NoteOn(int ANote, int AVel = 127) { return EncodeShort(mkNoteOn, 1, ANote, AVel); }

// The link lists the device from the start, but nothing is open until a test calls Poll. The
// fixture shares ownership of the link, so a test can still look at it after freeing Midi.
class LaunchpadMidiTest : public testing::Test {
protected:
    LaunchpadMidiTest() {
        // Another port stands first in both lists, so picking the first entry instead of matching
        // the name would open the wrong one.
        Link = std::make_shared<TInProcessMidiLink>(QStringList{QStringLiteral("Midi Through Port-0 14:0"), InA},
                                                    QStringList{QStringLiteral("Midi Through Port-0 14:0"), OutA});
        Midi = std::make_unique<TLaunchpadMidi>(Link, Wanted, Wanted);
        Midi->SetClock([this] { return Now; });
        Midi->OnMessage = [this](TLaunchpadMidi *, const TMidiMsg &M) { Got << M; };
        Midi->OnConnection = [this](TLaunchpadMidi *, bool C) { Changes << C; };
    }
    // Polls as the host's 15 ms timer would, up to AUntil.
    void RunUntil(quint64 AUntil) {
        while (Now < AUntil) {
            // The last step is cut short, so a run of 1000 ms ends with a poll exactly when the
            // next look at the ports is due.
            Now = qMin(Now + 15, AUntil);
            Midi->Poll();
        }
    }
    QList<int> Notes() const {
        QList<int> r;
        for (const TMidiMsg &M : Got)
            r << M.Number;
        return r;
    }

    quint64 Now = 50000;
    QList<TMidiMsg> Got;
    QList<bool> Changes;
    std::shared_ptr<TInProcessMidiLink> Link;
    // Declared last and so destroyed first, while the clock and the lists its callbacks use still
    // exist.
    std::unique_ptr<TLaunchpadMidi> Midi;
};

} // namespace

TEST_F(LaunchpadMidiTest, ConnectsAtTheFirstPollAndHandsInputOverOnPoll) {
    EXPECT_FALSE(Link->InOpen());
    // Sending does not open the ports by itself; before the first Poll it is simply refused.
    EXPECT_FALSE(Midi->SendNote(1, 11, 5));
    Midi->Poll();
    ASSERT_TRUE(Midi->Connected());
    EXPECT_EQ(Changes, QList<bool>{true});
    EXPECT_TRUE(Link->InOpen() && Link->OutOpen());

    ASSERT_TRUE(Link->Inject(NoteOn(81), 50010));
    ASSERT_TRUE(Link->Inject(NoteOn(81, 0), 50020));
    ASSERT_TRUE(Link->Inject(EncodeShort(mkControl, 1, 91, 127), 50030));
    EXPECT_TRUE(Got.isEmpty()) << "input reaches the main thread only through Poll";
    Midi->Poll();
    ASSERT_EQ(Got.size(), 3);
    EXPECT_EQ(Got[0].Kind, mkNoteOn);
    // The tick is the one given at injection, not the time of the poll, so press times stay exact
    // however late Poll runs.
    EXPECT_EQ(Got[0].Tick, 50010u);
    EXPECT_EQ(Got[1].Kind, mkNoteOff);
    EXPECT_EQ(Got[2].Kind, mkControl);
    EXPECT_EQ(Got[2].Number, 91);

    // The port lists are read once per ReconnectMs, not at every poll.
    const int lists = Link->ListCalls();
    // The lists were read at 50000. 66 steps of 15 ms reach 50990, still too early; the next step,
    // at 51005, is past the 1000 ms.
    RunUntil(Now + 990);
    EXPECT_EQ(Link->ListCalls(), lists);
    RunUntil(Now + 15);
    EXPECT_EQ(Link->ListCalls(), lists + 1);
    EXPECT_TRUE(Midi->Connected());
    EXPECT_EQ(Changes.size(), 1);
}

TEST_F(LaunchpadMidiTest, AMissingDeviceIsRetriedOncePerReconnectMsWithoutAnError) {
    Link->Unplug(InA, OutA);
    // An absent device is a normal state: the poll looks once, leaves the error text empty and
    // reports no change, as there was no connection to lose.
    Midi->Poll();
    EXPECT_FALSE(Midi->Connected());
    EXPECT_EQ(Midi->LastError(), QString());
    EXPECT_EQ(Link->ListCalls(), 1);
    // 999 ms after the last look is too soon, and exactly 1000 ms is enough.
    Now += 999;
    Midi->Poll();
    EXPECT_EQ(Link->ListCalls(), 1);
    Now += 1;
    Midi->Poll();
    EXPECT_EQ(Link->ListCalls(), 2);
    EXPECT_TRUE(Changes.isEmpty());

    Link->Plug(InB, OutB);
    RunUntil(Now + 1000);
    EXPECT_TRUE(Midi->Connected());
    EXPECT_EQ(Changes, QList<bool>{true});
}

TEST_F(LaunchpadMidiTest, AFailedOpenLeavesNothingOpen) {
    Link->SetFailOpenOut(true);
    Midi->Poll();
    EXPECT_FALSE(Midi->Connected());
    EXPECT_FALSE(Link->InOpen()) << "the input is closed again when the output cannot be opened";
    Link->SetFailOpenOut(false);
    // Now the input side fails, and the output must not stay open either.
    Link->SetFailOpenIn(true);
    RunUntil(Now + 1000);
    EXPECT_FALSE(Midi->Connected());
    EXPECT_FALSE(Link->OutOpen());
    Link->SetFailOpenIn(false);
    RunUntil(Now + 1000);
    EXPECT_TRUE(Midi->Connected());
}

TEST_F(LaunchpadMidiTest, SendsNotesControllersAndRgbSysex) {
    Midi->Poll();
    Midi->SetSysexId(0x0C);
    // Values out of range are brought into it: channel 0 goes out as channel 1, and velocity 200
    // is masked to 72.
    EXPECT_TRUE(Midi->SendNote(0, 11, 200));
    EXPECT_TRUE(Midi->SendControl(2, 91, 5));
    EXPECT_TRUE(Midi->SendRgb({}));
    // Moving the clock during the send gives SendMaxMs a known duration of 7 ms to measure.
    Link->SetOnSent([this](const TInProcessMidiLink::TSent &S) {
        if (S.IsSysex)
            Now += 7; // the port takes its time with a SysEx
    });
    EXPECT_TRUE(Midi->SendRgb({TLamp{99, 0, 127, 0}}));
    const auto sent = Link->TakeSent();
    ASSERT_EQ(sent.size(), 3) << "an empty lamp list sends nothing";
    EXPECT_EQ(sent[0].Short, EncodeShort(mkNoteOn, 1, 11, 200 & 0x7F));
    // Lowest byte first: B1 is a controller on channel 2, 5B is number 91 and 05 the value.
    EXPECT_EQ(sent[1].Short, 0x0005'5BB1u);
    EXPECT_TRUE(sent[2].IsSysex);
    // 0C is the id set above; after the command byte 03 comes one lamp entry with its type 03,
    // index 99 and the three colour values.
    EXPECT_EQ(sent[2].Data, (TMidiBytes{0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x03, 0x03, 99, 0, 127, 0, 0xF7}));
    // The note, the controller and the empty list are not counted, just the SysEx that went out.
    EXPECT_EQ(Midi->SendCount(), 1u);
    EXPECT_EQ(Midi->SendMaxMs(), 7u);

    Midi->Close();
    EXPECT_FALSE(Midi->SendRgb({})) << "an empty list answers with the connection state";
    EXPECT_FALSE(Midi->SendRgb({TLamp{11, 1, 1, 1}}));
    EXPECT_EQ(Midi->SendCount(), 1u) << "only sends while connected count";
}

TEST_F(LaunchpadMidiTest, AFailedSendDisconnectsAndTheNextPollsReconnect) {
    Midi->Poll();
    Link->SetFailSend(QStringLiteral("port busy"));
    EXPECT_FALSE(Midi->SendNote(1, 11, 1));
    EXPECT_EQ(Midi->LastError(), QStringLiteral("Short: port busy"));
    // The failing send itself disconnects, closes the ports and reports the change; no poll is
    // needed for that.
    EXPECT_FALSE(Midi->Connected());
    EXPECT_FALSE(Link->InOpen());
    EXPECT_EQ(Changes, (QList<bool>{true, false}));

    Link->SetFailSend(QString());
    RunUntil(Now + 1000);
    ASSERT_TRUE(Midi->Connected());
    Link->SetFailSend(QStringLiteral("timeout"));
    EXPECT_FALSE(Midi->SendRgb({TLamp{11, 1, 2, 3}}));
    // The error text names the kind of message, Short or SysEx, before the link's own reason.
    EXPECT_EQ(Midi->LastError(), QStringLiteral("SysEx: timeout"));
    EXPECT_EQ(Changes, (QList<bool>{true, false, true, false}));
}

TEST_F(LaunchpadMidiTest, UnplugAndReplugWithinASecond) {
    Midi->Poll();
    // The time of the first look at the ports, from which the next check is due 1000 ms later.
    const quint64 t0 = Now;
    Link->Inject(NoteOn(81), Now);
    Midi->Poll();
    EXPECT_EQ(Notes(), QList<int>{81});

    Link->Unplug(InA, OutA);
    EXPECT_FALSE(Link->Inject(NoteOn(82), Now)) << "a pulled device sends nothing";
    RunUntil(t0 + 1000);
    EXPECT_FALSE(Midi->Connected()) << "a vanished port is noticed within ReconnectMs";
    EXPECT_EQ(Midi->LastError(), QStringLiteral("port missing in the list"));
    EXPECT_EQ(Changes, (QList<bool>{true, false}));

    Link->Plug(InB, OutB);
    // The look that found the port missing restarted the wait, so the returned device is found at
    // the latest 1000 ms from here.
    const quint64 back = Now;
    RunUntil(back + 1000);
    EXPECT_TRUE(Midi->Connected()) << "a returned device is connected again within ReconnectMs";
    Link->Inject(NoteOn(83), Now);
    Midi->Poll();
    EXPECT_EQ(Notes(), (QList<int>{81, 83}));
}

TEST_F(LaunchpadMidiTest, ADeviceBackUnderNewNumbersBetweenTwoChecksIsOpenedAgain) {
    Midi->Poll();
    const quint64 t0 = Now;
    Link->Unplug(InA, OutA);
    Link->Plug(InB, OutB);
    // Matching by Wanted alone would find port 24:0 and keep a connection to the dead 20:0. The
    // first check therefore has to drop the connection, and the one a second later opens the new
    // port.
    RunUntil(t0 + 1000);
    EXPECT_FALSE(Midi->Connected()) << "the open port is gone even though a port of that name is listed";
    RunUntil(t0 + 2000);
    EXPECT_TRUE(Midi->Connected());
    EXPECT_TRUE(Link->Inject(NoteOn(88), Now));
    Midi->Poll();
    EXPECT_EQ(Notes(), QList<int>{88});
}

TEST_F(LaunchpadMidiTest, PressesFromBeforeADisconnectAreNeverReplayed) {
    Midi->Poll();
    // Two presses wait in the ring when a send finds the device gone.
    Link->Inject(NoteOn(81), Now);
    Link->Inject(NoteOn(82), Now);
    Link->Unplug(InA, OutA);
    // No poll has run since the presses, so this send is the first to meet the missing device,
    // with both presses still waiting.
    EXPECT_FALSE(Midi->SendRgb({TLamp{11, 1, 1, 1}}));
    EXPECT_FALSE(Midi->Connected());

    Link->Plug(InB, OutB);
    RunUntil(Now + 1000);
    ASSERT_TRUE(Midi->Connected());
    // One more poll after reconnecting, so that leftovers would have had their chance to arrive.
    Midi->Poll();
    EXPECT_TRUE(Got.isEmpty()) << "stale presses would start pads seconds later";
    Link->Inject(NoteOn(84), Now);
    Midi->Poll();
    EXPECT_EQ(Notes(), QList<int>{84});
}

TEST_F(LaunchpadMidiTest, OverflowBetweenPollsKeepsTheNewest) {
    Midi->Poll();
    // One more than the 1024 messages that fit. Notes repeat after 128 to stay in the MIDI range,
    // so the ticks tell the messages apart: the one at Now is dropped, and Now + 1 to Now + 1024
    // remain.
    for (int i = 0; i < 1025; ++i)
        Link->Inject(NoteOn(i % 128), Now + i);
    Midi->Poll();
    EXPECT_EQ(Midi->Dropped(), 1u);
    ASSERT_EQ(Got.size(), 1024);
    EXPECT_EQ(Got.front().Tick, Now + 1);
    EXPECT_EQ(Got.back().Tick, Now + 1024);
}

TEST_F(LaunchpadMidiTest, CloseAndDestroyReleaseThePorts) {
    Midi->Poll();
    Midi->Close();
    EXPECT_FALSE(Link->InOpen());
    EXPECT_EQ(Changes, (QList<bool>{true, false}));
    // Close is not final: polls that go on connect again once the wait is over.
    RunUntil(Now + 1000);
    ASSERT_TRUE(Midi->Connected());
    Midi.reset();
    EXPECT_FALSE(Link->InOpen());
    EXPECT_FALSE(Link->Inject(NoteOn(81), Now)) << "the link outlives us and must not feed a freed ring";
}

namespace {
// Runs ASend on a thread of its own and waits (bounded) for it to return, so
// that a send that blocked would fail the test instead of hanging it.
bool ReturnsInTime(const std::function<void()> &ASend) {
    // Written by the thread and read by the waiting loop, hence atomic. What ASend stores through
    // its captures may be read by the caller after the join.
    std::atomic<bool> done{false};
    std::thread t([&] {
        ASend();
        done = true;
    });
    for (int i = 0; i < 10000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool ok = done;
    t.join();
    return ok;
}
} // namespace

TEST_F(LaunchpadMidiTest, ADeviceThatStopsReadingCannotHoldTheMainThread) {
    Midi->Poll();
    ASSERT_TRUE(Midi->Connected());
    // This limit is real time. The fixture's clock stands still during the send, so a timeout
    // measured on Now would not run out.
    Midi->SetSendTimeoutMs(20);
    Link->SetStallSends(true);
    // Starts as true, so that the false checked below must come from SendRgb.
    bool sent = true;
    ASSERT_TRUE(ReturnsInTime([&] { sent = Midi->SendRgb({TLamp{11, 1, 2, 3}}); }))
        << "a SysEx send waited for the device";
    // The message is held on another thread, so the test waits for that state, with a limit,
    // instead of expecting it at once.
    for (int i = 0; i < 10000 && !Link->SendHeld(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(Link->SendHeld()) << "the device holds the message the send gave up on";
    EXPECT_FALSE(sent);
    EXPECT_EQ(Midi->LastError(), QStringLiteral("SysEx: timeout, the port did not take the message within 20 ms"));
    EXPECT_FALSE(Midi->Connected());
    EXPECT_EQ(Changes, (QList<bool>{true, false}));
    EXPECT_TRUE(Midi->SendHanging());

    // While the message hangs the link is left alone: no look at its ports,
    // no reconnection, and further sends are refused at once.
    const int lists = Link->ListCalls();
    // Three reconnect periods pass without a single look at the port lists.
    RunUntil(Now + 3000);
    EXPECT_EQ(Link->ListCalls(), lists);
    EXPECT_FALSE(Midi->SendNote(1, 11, 5));
    EXPECT_TRUE(Link->OutOpen()) << "the ports are closed only once the send has returned";

    // The device reads again: the hanging send returns, the ports are closed,
    // and the next polls connect anew.
    Link->SetStallSends(false);
    // Closing follows in real time when the held send returns, without a poll; the clock Now does
    // not move here.
    for (int i = 0; i < 10000 && Midi->SendHanging(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(Midi->SendHanging());
    EXPECT_FALSE(Link->OutOpen());
    RunUntil(Now + 1000);
    EXPECT_TRUE(Midi->Connected());
    // The loss was reported at the timeout, so the late return of the send adds no second false.
    EXPECT_EQ(Changes, (QList<bool>{true, false, true}));
    EXPECT_TRUE(Midi->SendNote(1, 11, 5));
}

TEST_F(LaunchpadMidiTest, FreedWhileTheDeviceHoldsAMessage) {
    Midi->Poll();
    Midi->SetSendTimeoutMs(20);
    Link->SetStallSends(true);
    ASSERT_TRUE(ReturnsInTime([&] { Midi->SendNote(1, 11, 5); }));
    // Freeing must not wait for the device either. The ports stay open beyond the object's life,
    // until the held send comes back and they can be closed.
    ASSERT_TRUE(ReturnsInTime([&] { Midi.reset(); })) << "freeing waited for the device";
    EXPECT_TRUE(Link->InOpen()) << "closed once the send returns";
    Link->SetStallSends(false);
    for (int i = 0; i < 10000 && Link->InOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(Link->InOpen());
    EXPECT_FALSE(Link->Inject(NoteOn(81), Now)) << "nothing feeds the freed connection's ring";
}
