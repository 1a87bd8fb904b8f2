// The pad player against a scripted engine: what each press and release
// does in each mode, groups, the preview output, and volumes.

#include "fakepadengine.h"
#include "pads/padplayer.h"
#include "support/testsupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives a TPadPlayer through a fake engine and checks both the result of a press or release and
// what reached the engine's streams. Tests build a pad with Pad, send it to PadDown or PadUp, then
// look the stream up by file name or by a saved handle. Time moves by Tick: that is where a file's
// end is noticed and where a slowly opened file is started. PadOpeningTest adds a clock the test
// advances itself and a list of the notices told. The player keeps its runs by pad key, so a pad
// spec may be rebuilt between calls as long as its key stays the same.
TPadSpec Pad(const QString &Key, TPadMode Mode = pmOnceFromStart, const QString &Group = QString(), int Volume = 100)
{
    TPadSpec S;
    S.Key = Key;
    S.FileName = QStringLiteral("/store/") + Key + QStringLiteral(".mp3");
    S.Mode = Mode;
    S.Group = Group;
    S.Volume = Volume;
    return S;
}

// Gives a test its own engine and player. Engine has to stay declared before Player, because
// members are initialised in declaration order and Player is built from it.
struct PadPlayerTest : ::testing::Test {
    std::shared_ptr<TFakePadEngine> Engine = std::make_shared<TFakePadEngine>();
    TPadPlayer Player{Engine};
};

// Actions: D press, U release, E the file plays to its end (then a tick).
struct TModeCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char *Name;
    TPadMode Mode;
    const char *Actions;
    std::vector<TPadResult> Expected; // one per D or U
    // A paused pad counts as running too: OnceResumeAfterEnd finishes with prPaused and still
    // expects true here.
    bool RunningAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TModeCase. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const TModeCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class PadModeTable : public PadPlayerTest, public ::testing::WithParamInterface<TModeCase> {};

// Plays one action string against one pad. For "DEU" in hold mode, D gives prStarted, E lets Tick
// clear the ended run away, and U then finds nothing to stop and gives prNothing.
TEST_P(PadModeTable, PressAndRelease)
{
    const TModeCase &C = GetParam();
    const TPadSpec P = Pad(QStringLiteral("p:1:1"), C.Mode);
    // Counts presses and releases, not characters: E has no result of its own, so "DEDD" needs
    // three expected values.
    size_t I = 0;
    for (const char *A = C.Actions; *A; ++A) {
        if (*A == 'E') {
            Engine->S(P.FileName).Ended = true;
            // Setting Ended changes nothing in the player by itself; the tick makes it notice the
            // end, so the next press is a fresh start.
            Player.Tick();
            continue;
        }
        const TPadResult R = *A == 'D' ? Player.PadDown(P, false) : Player.PadUp(P);
        // Has to be fatal and come before the lookup, as a case with too few expected results
        // would otherwise read past the vector.
        ASSERT_LT(I, C.Expected.size());
        EXPECT_EQ(R, C.Expected[I]) << "action " << I << " (" << *A << ")";
        ++I;
    }
    // Catches the opposite mistake, a case that lists more results than its string has presses and
    // releases.
    EXPECT_EQ(I, C.Expected.size());
    EXPECT_EQ(Player.Running(P.Key), C.RunningAfter);
}

// The modes differ in what a second press does: it stops in the from-start modes, pauses in the
// resume modes and is ignored in hold, where the release stops. Outside hold, a release gives
// prNothing.
INSTANTIATE_TEST_SUITE_P(
    PadModes, PadModeTable,
    ::testing::Values(
        TModeCase{"OnceFromStart", pmOnceFromStart, "DUDD", {prStarted, prNothing, prStopped, prStarted}, true},
        TModeCase{"OnceResume", pmOnceResume, "DDDU", {prStarted, prPaused, prResumed, prNothing}, true},
        TModeCase{"OnceResumeAfterEnd", pmOnceResume, "DEDD", {prStarted, prStarted, prPaused}, true},
        TModeCase{"LoopFromStart", pmLoopFromStart, "DDU", {prStarted, prStopped, prNothing}, false},
        TModeCase{"LoopResume", pmLoopResume, "DDD", {prStarted, prPaused, prResumed}, true},
        TModeCase{"Hold", pmHold, "DDUU", {prStarted, prNothing, prStopped, prNothing}, false},
        TModeCase{"HoldEndsAlone", pmHold, "DEU", {prStarted, prNothing}, false},
        TModeCase{"ReleaseOfIdle", pmOnceFromStart, "U", {prNothing}, false}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(PadPlayerTest, StartsStopsPausesAndResumesTheEngineStream)
{
    const TPadSpec Once = Pad(QStringLiteral("p:1:1"));
    ASSERT_EQ(Player.PadDown(Once, false), prStarted);
    EXPECT_TRUE(Engine->S(Once.FileName).LastFromStart);
    EXPECT_FALSE(Engine->S(Once.FileName).Loop);
    // The handle is saved because the third press opens another stream for the same file name; the
    // first one can then be reached only through its number.
    const int First = Engine->HandleOf(Once.FileName);
    ASSERT_EQ(Player.PadDown(Once, false), prStopped);
    // The second press stops with a short fade of 30, not with a hard cut.
    EXPECT_EQ(Engine->Streams[First].StoppedWithFade, 30);
    ASSERT_EQ(Player.PadDown(Once, false), prStarted);
    EXPECT_NE(Engine->HandleOf(Once.FileName), First) << "a new start opens the file anew";

    const TPadSpec Loop = Pad(QStringLiteral("p:1:2"), pmLoopResume);
    Player.PadDown(Loop, false);
    EXPECT_TRUE(Engine->S(Loop.FileName).Loop);
    Player.PadDown(Loop, false);
    EXPECT_TRUE(Engine->S(Loop.FileName).Paused);
    EXPECT_TRUE(Player.Paused(Loop.Key));
    // The light tells paused from playing, although Running is true for both.
    EXPECT_EQ(Player.LedState(Loop), psPaused);
    Player.PadDown(Loop, false);
    EXPECT_FALSE(Engine->S(Loop.FileName).LastFromStart) << "resume continues at the position";
    EXPECT_EQ(Player.LedState(Loop), psPlaying);

    // A paused pad never ends by itself; the end of a playing one is told once.
    QStringList Ended;
    Player.SetOnEnded([&](TPadPlayer *, const QString &K) { Ended << K; });
    Player.PadDown(Loop, false); // paused
    Engine->S(Loop.FileName).Ended = true;
    // Both streams are marked as ended, but Loop was paused one press earlier and Once is still
    // playing from its third press. So just Once may be reported.
    Engine->S(Once.FileName).Ended = true;
    Player.Tick();
    // The second tick proves that the end is not told again: the first one released the stream and
    // dropped the run.
    Player.Tick();
    EXPECT_EQ(Ended, QStringList{Once.Key});
    EXPECT_TRUE(Engine->S(Once.FileName).Released);
    EXPECT_TRUE(Player.Running(Loop.Key));
    // One engine tick for each player tick; nothing before this point in the test has ticked.
    EXPECT_EQ(Engine->Ticks, 2);
}

TEST_F(PadPlayerTest, LockGroupRefusesWhileAnotherPlaysAndAllowsWhileItIsPaused)
{
    // The group is spelled three ways here, in the table and in the two pads, and they have to be
    // taken as one group.
    Player.SetGroups({{QStringLiteral("Jingles"), grLock, 0}});
    const TPadSpec A = Pad(QStringLiteral("p:1:1"), pmOnceResume, QStringLiteral("jingles"));
    const TPadSpec B = Pad(QStringLiteral("p:1:2"), pmOnceResume, QStringLiteral("JINGLES"));
    ASSERT_EQ(Player.PadDown(A, false), prStarted);
    EXPECT_EQ(Player.LedState(B), psLocked);
    EXPECT_EQ(Player.PadDown(B, false), prLocked);
    // Names the pad that holds the lock, so that the host can say who is in the way.
    EXPECT_EQ(Player.LastBlockedBy(), A.Key);
    EXPECT_FALSE(Player.Running(B.Key));

    ASSERT_EQ(Player.PadDown(A, false), prPaused);
    // The lock is held by a playing member. A is paused now, so B's light turns from locked to
    // ready although A is still running.
    EXPECT_EQ(Player.LedState(B), psReady);
    ASSERT_EQ(Player.PadDown(B, false), prStarted);
    // The start that succeeded clears the name left by the refusal before it.
    EXPECT_TRUE(Player.LastBlockedBy().isEmpty());
    EXPECT_TRUE(Player.Running(A.Key)) << "a lock group stops nothing";
    // The roles have changed: B plays, so A may not resume. The light for this is psPausedLocked,
    // distinct from the psLocked of a pad that is idle.
    EXPECT_TRUE(Player.ResumeBlocked(A));
    EXPECT_EQ(Player.LedState(A), psPausedLocked);
    EXPECT_EQ(Player.PadDown(A, false), prLocked);
    EXPECT_TRUE(Player.Paused(A.Key)) << "a refused resume stays paused";
}

TEST_F(PadPlayerTest, StopGroupFadesTheOthersOut)
{
    // Two members running at once: started while the group still locked.
    Player.SetGroups({{QStringLiteral("Betten"), grLock, 0}});
    const TPadSpec A = Pad(QStringLiteral("p:1:1"), pmOnceResume, QStringLiteral("Betten"));
    const TPadSpec B = Pad(QStringLiteral("p:1:2"), pmOnceFromStart, QStringLiteral("betten"));
    const TPadSpec C = Pad(QStringLiteral("p:1:3"), pmOnceFromStart, QStringLiteral("Betten"));
    Player.PadDown(A, false);
    Player.PadDown(A, false); // paused members are stopped too
    // Works under the lock rule because A is paused, which leaves two running members for the stop
    // rule to act on.
    ASSERT_EQ(Player.PadDown(B, false), prStarted);
    // The group appears twice in different case, with fades of 100 and 500. The later entry
    // counts, hence the 500 expected below for A and B.
    Player.SetGroups({{QStringLiteral("Betten"), grStop, 100}, {QStringLiteral("BETTEN"), grStop, 500},
                      {QStringLiteral("Hart"), grStop, 0}});
    ASSERT_EQ(Player.PadDown(C, false), prStarted);
    EXPECT_EQ(Player.LastGroupStopped(), (QStringList{A.Key, B.Key}));
    EXPECT_EQ(Engine->S(A.FileName).StoppedWithFade, 500);
    EXPECT_EQ(Engine->S(B.FileName).StoppedWithFade, 500);
    // A stopped pad leaves the running keys at once; the player does not wait for its 500 ms fade
    // to finish.
    EXPECT_EQ(Player.RunningKeys(), QStringList{C.Key});

    const TPadSpec D = Pad(QStringLiteral("p:2:1"), pmOnceFromStart, QStringLiteral("Hart"));
    const TPadSpec E = Pad(QStringLiteral("p:2:2"), pmOnceFromStart, QStringLiteral("Hart"));
    Player.PadDown(D, false);
    Player.PadDown(E, false);
    // The fade comes from the group's own entry. A fade of 0 means the older pad is cut when the
    // next one starts.
    EXPECT_EQ(Engine->S(D.FileName).StoppedWithFade, 0);

    // A group that is not in the table: stop rule, no fade.
    const TPadSpec F = Pad(QStringLiteral("p:3:1"), pmOnceFromStart, QStringLiteral("Unbekannt"));
    const TPadSpec G = Pad(QStringLiteral("p:3:2"), pmOnceFromStart, QStringLiteral("unbekannt"));
    Player.PadDown(F, false);
    Player.PadDown(G, false);
    EXPECT_EQ(Engine->S(F.FileName).StoppedWithFade, 0);
    // Holds just what the latest start stopped; the pads from the earlier groups in this test are
    // gone from it.
    EXPECT_EQ(Player.LastGroupStopped(), QStringList{F.Key});
}

// The new file has to be found before the group is stopped. In the other order a missing file
// would silence the pad that plays and put nothing in its place.
TEST_F(PadPlayerTest, PadWithMissingFileDoesNotStopItsGroup)
{
    Player.SetGroups({{QStringLiteral("Betten"), grStop, 500}});
    const TPadSpec A = Pad(QStringLiteral("p:1:1"), pmOnceFromStart, QStringLiteral("Betten"));
    const TPadSpec B = Pad(QStringLiteral("p:1:2"), pmOnceFromStart, QStringLiteral("Betten"));
    Engine->MissingFiles.insert(B.FileName);
    Player.PadDown(A, false);
    EXPECT_EQ(Player.PadDown(B, false), prMissing);
    EXPECT_TRUE(Player.Running(A.Key));
    // A stream nobody has stopped shows -1 here, which differs from 0, a stop without fade.
    EXPECT_EQ(Engine->S(A.FileName).StoppedWithFade, -1);
    EXPECT_TRUE(Player.LastGroupStopped().isEmpty());

    TPadSpec NoFile = Pad(QStringLiteral("p:1:3"));
    // An empty file name gives the same answer as a file that is not there, so a caller can pass a
    // pad without a file.
    NoFile.FileName.clear();
    EXPECT_EQ(Player.PadDown(NoFile, false), prMissing);
}

TEST_F(PadPlayerTest, PreviewWithoutDeviceAndMovingBetweenOutputs)
{
    Engine->Outputs[poPreview] = false;
    const TPadSpec P = Pad(QStringLiteral("p:1:1"), pmOnceResume);
    // The second argument sends the press to the preview output, whatever the output mode is.
    EXPECT_EQ(Player.PadDown(P, true), prNoPreviewDevice);
    // In this mode an ordinary press, with false, goes to the preview as well and fails for the
    // same reason.
    Player.SetOutputMode(poPreview);
    EXPECT_EQ(Player.PadDown(P, false), prNoPreviewDevice);
    Player.SetOutputMode(poLive);
    ASSERT_EQ(Player.PadDown(P, false), prStarted);
    ASSERT_EQ(Player.PadDown(P, false), prPaused);
    // The device is checked before the paused live run is touched, so a refused move does not lose
    // the place in the file.
    EXPECT_EQ(Player.PadDown(P, true), prNoPreviewDevice);
    EXPECT_TRUE(Player.Paused(P.Key)) << "stays paused on live";

    Engine->Outputs[poPreview] = true;
    // Taken before the move, since the file name leads to the new preview stream afterwards.
    const int LiveHandle = Engine->HandleOf(P.FileName);
    // Moving to the other output is a start and not a resume: a new stream is opened there and
    // plays from the beginning.
    ASSERT_EQ(Player.PadDown(P, true), prStarted);
    EXPECT_EQ(Engine->Streams[LiveHandle].StoppedWithFade, 0) << "the paused stream is freed at once";
    EXPECT_EQ(Engine->S(P.FileName).Output, poPreview);
    EXPECT_TRUE(Engine->S(P.FileName).LastFromStart);
    EXPECT_TRUE(Player.RunsOnPreview(P.Key));
    EXPECT_EQ(Player.LedState(P), psPreviewPlaying);

    Engine->Outputs[poLive] = false;
    EXPECT_EQ(Player.PadDown(Pad(QStringLiteral("p:1:2")), false), prNoLiveDevice);
}

TEST_F(PadPlayerTest, ExclusivePreviewStopsOtherPreviewPadsOnly)
{
    const TPadSpec Live = Pad(QStringLiteral("p:1:1"));
    const TPadSpec P1 = Pad(QStringLiteral("p:1:2"));
    const TPadSpec P2 = Pad(QStringLiteral("p:1:3"), pmOnceResume);
    const TPadSpec P3 = Pad(QStringLiteral("p:1:4"));
    Player.PadDown(Live, false);
    Player.PadDown(P1, true);
    Player.PadDown(P2, true);
    Player.PadDown(P2, true); // paused on preview
    // P2 is paused and still counted, next to Live and P1.
    ASSERT_EQ(Player.RunningKeys().size(), 3) << "not exclusive yet: previews play side by side";

    Player.SetExclusivePreview(true);
    ASSERT_EQ(Player.PadDown(P3, true), prStarted);
    // P1 was playing and P2 paused, and both go with the short fade. Live stays because it is on
    // the other output.
    EXPECT_EQ(Player.RunningKeys(), (QStringList{Live.Key, P3.Key}));
    EXPECT_EQ(Engine->S(P1.FileName).StoppedWithFade, 30);
    EXPECT_EQ(Engine->S(P2.FileName).StoppedWithFade, 30);
    EXPECT_EQ(Engine->S(Live.FileName).StoppedWithFade, -1);
    // Pads stopped by the exclusive preview are not listed as stopped by a group.
    EXPECT_TRUE(Player.LastGroupStopped().isEmpty());

    // A live start with exclusive preview leaves the preview alone.
    Player.PadDown(Pad(QStringLiteral("p:2:1")), false);
    EXPECT_TRUE(Player.Running(P3.Key));
}

TEST_F(PadPlayerTest, VolumesOfOutputsApplyAtOnce)
{
    const TPadSpec A = Pad(QStringLiteral("p:1:1"), pmOnceResume, QString(), 80);
    const TPadSpec B = Pad(QStringLiteral("p:1:2"), pmOnceFromStart, QString(), 100);
    Player.SetMasterLive(50);
    Player.PadDown(A, false);
    // Pad volume times output volume, both in percent: 80 * 50 / 10000 = 0.4.
    EXPECT_DOUBLE_EQ(Engine->S(A.FileName).Volume, 0.4);
    Player.PadDown(B, true);
    // B plays on the preview, so the live master of 50 does not reach it.
    EXPECT_DOUBLE_EQ(Engine->S(B.FileName).Volume, 1.0);

    Player.PadDown(A, false); // paused runs get the new volume too
    Player.SetMasterLive(-10);
    // A master below zero is raised to 0.
    EXPECT_EQ(Player.MasterLive(), 0);
    EXPECT_DOUBLE_EQ(Engine->S(A.FileName).Volume, 0.0);
    EXPECT_DOUBLE_EQ(Engine->S(B.FileName).Volume, 1.0) << "preview untouched";
    Player.SetMasterLive(150);
    // Values above 100 do amplify: 80 * 150 / 10000 = 1.2. A is paused meanwhile and its stream
    // still gets the new volume.
    EXPECT_DOUBLE_EQ(Engine->S(A.FileName).Volume, 1.2);
    Player.PadDown(A, false);
    EXPECT_DOUBLE_EQ(Engine->S(A.FileName).Volume, 1.2) << "resume at the run's output volume";
    Player.SetPreviewVolume(25);
    EXPECT_DOUBLE_EQ(Engine->S(B.FileName).Volume, 0.25);
}

TEST_F(PadPlayerTest, PadTimeForRunsAndIdlePads)
{
    double Secs = -1;
    bool Inf = true;
    const TPadSpec Loop = Pad(QStringLiteral("p:1:1"), pmLoopFromStart);
    Player.PadDown(Loop, false);
    // A loop has a time that is endless, so the call returns true and sets the flag instead of
    // giving seconds.
    EXPECT_TRUE(Player.PadTime(Loop, Secs, Inf));
    EXPECT_TRUE(Inf);

    const TPadSpec Once = Pad(QStringLiteral("p:1:2"));
    Player.PadDown(Once, false);
    Engine->S(Once.FileName).Duration = 12.5;
    Engine->S(Once.FileName).Position = 2.0;
    EXPECT_TRUE(Player.PadTime(Once, Secs, Inf));
    EXPECT_FALSE(Inf);
    // What is left, not the length: 12.5 - 2.0 = 10.5.
    EXPECT_DOUBLE_EQ(Secs, 10.5);
    Engine->S(Once.FileName).Duration = -1;
    // A length below zero means it is not known, so there is no time to show even though the pad
    // runs.
    EXPECT_FALSE(Player.PadTime(Once, Secs, Inf));

    // Idle pads: the file's length, no time while it is still counted,
    // then read once per file, failures too.
    const TPadSpec Idle = Pad(QStringLiteral("p:2:1"));
    // An answer of "still counting" must not be remembered, or the pad would show no time even
    // after the length is known.
    Engine->Counting.insert(Idle.FileName);
    EXPECT_FALSE(Player.PadTime(Idle, Secs, Inf));
    Engine->Counting.clear();
    Engine->FileLengths.insert(Idle.FileName, 7.0);
    EXPECT_TRUE(Player.PadTime(Idle, Secs, Inf));
    EXPECT_DOUBLE_EQ(Secs, 7.0);
    const TPadSpec Missing = Pad(QStringLiteral("p:2:2"));
    EXPECT_FALSE(Player.PadTime(Missing, Secs, Inf));
    EXPECT_FALSE(Player.PadTime(Missing, Secs, Inf));
    Player.PadTime(Idle, Secs, Inf);
    // The three reads are Idle while counting, Idle once counted, and Missing the first time. The
    // second question for Missing and the last one for Idle are answered from memory.
    EXPECT_EQ(Engine->FileDurationCalls, 3);
    TPadSpec NoFile = Idle;
    NoFile.FileName.clear();
    EXPECT_FALSE(Player.PadTime(NoFile, Secs, Inf));
}

TEST_F(PadPlayerTest, StopAllAndDestructionFreeEveryStream)
{
    // A separate engine that outlives the player in the inner block, so the streams can still be
    // looked at after the player is destroyed.
    auto E = std::make_shared<TFakePadEngine>();
    {
        TPadPlayer P(E);
        P.PadDown(Pad(QStringLiteral("a:1:1")), false);
        P.PadDown(Pad(QStringLiteral("a:1:2"), pmOnceResume), true);
        // The second press pauses this pad, which is why nothing is playing below while something
        // is still running.
        P.PadDown(Pad(QStringLiteral("a:1:2"), pmOnceResume), true);
        P.StopPad(QStringLiteral("a:1:1"), 200);
        EXPECT_EQ(E->Streams[1].StoppedWithFade, 200);
        EXPECT_FALSE(P.AnyPlaying());
        EXPECT_TRUE(P.AnyRunning());
    }
    // Destroying the player stops the paused stream without a fade. Handles count up from 1 in
    // opening order, so 2 is the second pad.
    EXPECT_EQ(E->Streams[2].StoppedWithFade, 0);
}

} // namespace

// A pad's file is opened off the window's thread: the press answers at once,
// the pad starts when its file is ready, a press meanwhile and a long wait
// are said, a failure is said once with its reason, and an answer for a pad
// stopped (reassigned, the profile switched) meanwhile is dropped.
struct PadOpeningTest : PadPlayerTest {
    // Lets the tests pass the waiting time with Advance instead of sleeping.
    TFakeClock Clock;
    // Collects the notices in the order they come, so a test can check both their content and that
    // none is repeated.
    QList<TPadOpened> Told;
    PadOpeningTest()
    {
        Player.SetOnOpened([this](TPadPlayer *, const TPadOpened &A) { Told.append(A); });
        Player.SetGroups({{QStringLiteral("Betten"), grStop, 0}});
    }
};

// Follows one slow pad from press to stop. The press gives prOpening, ticks watch the wait, and
// the first tick after the file is ready starts the pad and applies the stop rule.
TEST_F(PadOpeningTest, APadStartsOnceItsFileIsReadyAndAPressMeanwhileSaysSo)
{
    const TPadSpec Bed = Pad(QStringLiteral("a:1:1"), pmOnceFromStart, QStringLiteral("Betten"));
    const TPadSpec Slow = Pad(QStringLiteral("a:1:2"), pmOnceFromStart, QStringLiteral("Betten"));
    ASSERT_EQ(Player.PadDown(Bed, false), prStarted);
    Engine->SlowFiles << Slow.FileName;

    EXPECT_EQ(Player.PadDown(Slow, false), prOpening);
    EXPECT_FALSE(Engine->S(Slow.FileName).Playing);
    EXPECT_TRUE(Engine->S(Bed.FileName).Playing) << "its group stops only when it really starts";
    EXPECT_EQ(Player.LedState(Slow), psReady);
    EXPECT_FALSE(Player.PlayingKeys().contains(Slow.Key));
    // Pressed again meanwhile: said at once, and nothing else happens.
    EXPECT_EQ(Player.PadDown(Slow, false), prStillOpening);
    // No time has passed on the clock yet, so this tick must stay quiet.
    Player.Tick();
    EXPECT_TRUE(Told.isEmpty());

    // A wait of more than half a second is said once, well within a second.
    Clock.Advance(PadOpeningSaidMs);
    Player.Tick();
    // Goes far past the limit to show that the notice is not repeated with further ticks.
    Clock.Advance(2000);
    Player.Tick();
    ASSERT_EQ(Told.size(), 1);
    EXPECT_EQ(Told[0].Key, Slow.Key);
    EXPECT_EQ(Told[0].File, Slow.FileName);
    EXPECT_EQ(Told[0].Result, prStillOpening);
    EXPECT_LE(PadOpeningSaidMs, 1000);

    // The file is ready now, but the player acts on it in its next tick; the second tick below
    // must not tell the start again.
    Engine->Opened(Slow.FileName);
    Player.Tick();
    Player.Tick();
    ASSERT_EQ(Told.size(), 2) << "its start is told once";
    EXPECT_EQ(Told[1].Key, Slow.Key);
    EXPECT_EQ(Told[1].Result, prStarted);
    EXPECT_TRUE(Engine->S(Slow.FileName).Playing);
    EXPECT_TRUE(Engine->S(Slow.FileName).LastFromStart);
    EXPECT_EQ(Engine->S(Bed.FileName).StoppedWithFade, 0) << "the stop rule acts as it starts";
    EXPECT_EQ(Player.LastGroupStopped(), QStringList{Bed.Key});
    EXPECT_EQ(Player.LedState(Slow), psPlaying);
    // The player must not ask the engine to start a stream whose file is not open yet.
    EXPECT_EQ(Engine->StartsNotReady, 0);
    // Now a press acts as on any running pad.
    EXPECT_EQ(Player.PadDown(Slow, false), prStopped);
}

TEST_F(PadOpeningTest, AFileThatFailsIsToldOnceWithItsReason)
{
    const TPadSpec Bed = Pad(QStringLiteral("a:1:1"), pmOnceFromStart, QStringLiteral("Betten"));
    const TPadSpec Bad = Pad(QStringLiteral("a:2:2"), pmOnceFromStart, QStringLiteral("Betten"));
    ASSERT_EQ(Player.PadDown(Bed, false), prStarted);
    Engine->SlowFiles << Bad.FileName;
    ASSERT_EQ(Player.PadDown(Bad, false), prOpening);
    // Kept to check that the failed stream is freed, after the player has dropped its run.
    const int Handle = Engine->HandleOf(Bad.FileName);
    Engine->OpenFailed(Bad.FileName, TOpenFailure::NoSound);
    // The first tick tells the failure; the others show that it is told once.
    for (int I = 0; I < 3; ++I)
        Player.Tick();
    ASSERT_EQ(Told.size(), 1);
    EXPECT_EQ(Told[0].Key, Bad.Key);
    EXPECT_EQ(Told[0].File, Bad.FileName);
    EXPECT_EQ(Told[0].Result, prOpenFailed);
    EXPECT_EQ(Told[0].Why, TOpenFailure::NoSound);
    EXPECT_FALSE(Player.Running(Bad.Key));
    EXPECT_TRUE(Engine->Streams[Handle].Released || Engine->Streams[Handle].StoppedWithFade >= 0) << "freed";
    EXPECT_TRUE(Engine->S(Bed.FileName).Playing) << "a file that fails silences nobody";
    EXPECT_EQ(Engine->StartsNotReady, 0);
}

TEST_F(PadOpeningTest, AnAnswerForAPadStoppedMeanwhileIsDropped)
{
    // Stopped by the host (the pad reassigned or deleted), by a hold pad let
    // go, by the whole player going (the profile switched).
    struct TCase {
        const char *Name;
        // What happens between the press and the file being ready. It gets the pad's spec, so it
        // can act on the same key.
        std::function<void(TPadPlayer &, const TPadSpec &)> Meanwhile;
    };
    const std::vector<TCase> Cases = {
        {"pad stopped", [](TPadPlayer &P, const TPadSpec &S) { P.StopPad(S.Key, 30); }},
        {"all stopped", [](TPadPlayer &P, const TPadSpec &) { P.StopAll(0); }},
        {"hold let go", [](TPadPlayer &P, const TPadSpec &S) {
             // The pad was pressed in the once mode; the copy changes just the mode. The release
             // goes by the mode in the spec it is given, and it stops a pad that is still opening.
             TPadSpec H = S;
             H.Mode = pmHold;
             EXPECT_EQ(P.PadUp(H), prStopped);
         }},
    };
    // The rounds share one player, engine and pad key, so a run left over from one round would
    // make the next press answer something other than prOpening.
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPadSpec Slow = Pad(QStringLiteral("a:3:3"));
        Engine->SlowFiles << Slow.FileName;
        ASSERT_EQ(Player.PadDown(Slow, false), prOpening);
        const int Handle = Engine->HandleOf(Slow.FileName);
        C.Meanwhile(Player, Slow);
        EXPECT_FALSE(Player.Running(Slow.Key));
        EXPECT_GE(Engine->Streams[Handle].StoppedWithFade, 0) << "the engine lets the opening go";
        // The late answer arrives after the stop. The tick that follows must neither start the
        // stream nor tell anything.
        Engine->Opened(Slow.FileName);
        Player.Tick();
        EXPECT_TRUE(Told.isEmpty());
        EXPECT_FALSE(Engine->Streams[Handle].Playing);
        Engine->SlowFiles.clear();
    }
    EXPECT_EQ(Engine->StartsNotReady, 0);
}
