/*
 * Checks Timer's elapsed time with clock values passed in by hand, so no test waits or depends on
 * the real clock.
 */
#include <gtest/gtest.h>

#include "support/Timer.h"

namespace {

TEST(TimerTest, NeverStartedReadsZero)
{
    Timer timer;
    EXPECT_EQ(timer.ticks(100000), 0);
}

TEST(TimerTest, StartRestartsTheMeasurement)
{
    Timer timer;
    timer.start(1000);
    EXPECT_EQ(timer.ticks(1250), 250);
    timer.start(1250);
    EXPECT_EQ(timer.ticks(1250), 0);
    EXPECT_EQ(timer.ticks(1251), 1);
}

TEST(TimerTest, ElapsedTimeHoldsAcrossTheClockWrap)
{
    Timer timer;
    // Started 256 ms before the 32-bit clock wraps to 0.
    timer.start(0xFFFFFF00u);
    // 256 ms up to the wrap plus 44 after it make 300.
    EXPECT_EQ(timer.ticks(44), 300);
}

}  // namespace
