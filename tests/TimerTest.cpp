#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include "support/Timer.h"

namespace {

class TimerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(TimerTest, NeverStartedReadsZero)
{
    Timer timer;
    EXPECT_FALSE(timer.started);
    EXPECT_EQ(timer.startTicks, 0u);
    EXPECT_EQ(timer.ticks(), 0);

    // Even a start reading far in the past does not count until start.
    timer.startTicks = SDL_GetTicks() - 100000;
    EXPECT_EQ(timer.ticks(), 0);
}

TEST_F(TimerTest, StartRestartsTheMeasurement)
{
    Timer timer;
    uint32_t before = SDL_GetTicks();
    timer.start();
    EXPECT_TRUE(timer.started);
    EXPECT_GE(timer.startTicks, before);

    timer.startTicks -= 250;  // as if 250 ms had passed
    int32_t elapsed = timer.ticks();
    EXPECT_GE(elapsed, 250);
    EXPECT_LE(elapsed, static_cast<int32_t>(SDL_GetTicks() - before) + 250);

    before = SDL_GetTicks();
    timer.start();
    elapsed = timer.ticks();
    EXPECT_GE(elapsed, 0);
    EXPECT_LE(elapsed, static_cast<int32_t>(SDL_GetTicks() - before));
}

TEST_F(TimerTest, ElapsedTimeHoldsAcrossTheClockWrap)
{
    Timer timer;
    timer.start();
    // Started 256 ms before the 32-bit clock last wrapped to 0.
    timer.startTicks = 0xFFFFFF00u;
    uint32_t before = SDL_GetTicks();
    int32_t elapsed = timer.ticks();
    uint32_t after = SDL_GetTicks();
    EXPECT_GE(elapsed, static_cast<int32_t>(before + 256));
    EXPECT_LE(elapsed, static_cast<int32_t>(after + 256));
}

}  // namespace
