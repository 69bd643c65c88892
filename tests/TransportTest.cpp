#include <gtest/gtest.h>

#include "engine/time/Transport.h"

// The transport alone, as the engine drives it: a take, then the engine's
// advance of the generation. At tempo 200 ms a step is 4,410 frames.
TEST(Transport, StepsLandOnTheSampleClockWithTheSwingAndTheLoopWraps)
{
    SongSettings settings;
    settings.loopLength = 3;
    settings.swing = SongSettings::mostSwing;
    Transport transport(22050);
    transport.start();
    ASSERT_EQ(transport.take(1000, settings), Transport::Step::First);
    EXPECT_EQ(transport.sampleClock().last(), 1000u);
    EXPECT_EQ(transport.runCount(), 1u);
    EXPECT_EQ(transport.runStartFrame(), 1000u);
    EXPECT_FALSE(transport.advance(settings));

    // The loop's second step comes half a step late at 75 percent, the third on the grid.
    const uint64_t expected[] = {1000 + 6615, 1000 + 2 * 4410};
    for (uint64_t due : expected) {
        EXPECT_EQ(transport.nextDue(settings), due);
        EXPECT_EQ(transport.take(due - 1, settings), Transport::Step::None) << "not yet due";
        ASSERT_EQ(transport.take(due, settings), Transport::Step::Next);
        EXPECT_EQ(transport.sampleClock().last(), due);
        transport.advance(settings);
    }
    EXPECT_EQ(transport.generation(), 0u) << "the third generation closes the loop of 3";

    // A new run counts anew and starts at the horizon it is first taken at.
    transport.stop();
    transport.start();
    ASSERT_EQ(transport.take(50000, settings), Transport::Step::First);
    EXPECT_EQ(transport.runCount(), 2u);
    EXPECT_EQ(transport.runStartFrame(), 50000u);
}

// A run an incoming Start began waits for the clock's pulses, and takes its
// first step on the song's own clock once they have been lost for as long
// as a lost clock is waited for.
TEST(Transport, ARunAnIncomingStartBeganWaitsForThePulses)
{
    SongSettings settings;
    Transport transport(22050);
    ClockFollower follower(22050);
    const uint64_t lostFrames = ClockFollower::lostSeconds * 22050;
    transport.start();
    transport.takeIncoming(follower, 100);
    transport.anchorStart(0, 0, 100, settings);
    transport.follow(follower, 100, settings);
    EXPECT_FALSE(transport.followsClock());
    EXPECT_EQ(transport.take(5000, settings), Transport::Step::None);
    transport.takeIncoming(follower, 100 + lostFrames);
    EXPECT_EQ(transport.take(100 + lostFrames, settings), Transport::Step::None);
    transport.takeIncoming(follower, 101 + lostFrames);
    EXPECT_EQ(transport.take(101 + lostFrames, settings), Transport::Step::First);
}
