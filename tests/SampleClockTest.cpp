#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/time/SampleClock.h"

namespace {

// tempo milliseconds a generation at 22050 frames a second.
SampleClock::Pace ms(int32_t tempo)
{
    return SampleClock::Pace::milliseconds(tempo, 22050);
}

// k generations at tempo t take round(k * t * rate / 1000) frames, halves up.
TEST(SampleClock, FramesOfGenerationsRoundToTheNearestFrame)
{
    struct Case {
        uint64_t generations;
        int32_t tempo;
        uint32_t rate;
        uint64_t frames;
    };
    const Case cases[] = {
        {1, 200, 22050, 4410},         {1, 137, 22050, 3021},   {2, 137, 22050, 6042},
        {3, 137, 22050, 9063},         {20, 137, 22050, 60417}, {1, 10, 22050, 221},
        {2, 10, 22050, 441},           {1, 1, 22050, 22},       {0, 137, 22050, 0},
        {1000000, 137, 22050, 3020850000}, {1, 2147483647, 22050, 47352014416},
        {1, 137, 44100, 6042},         {3, 137, 44100, 18125},  {1, 1, 44100, 44},
        {1, 137, 48000, 6576},         {1000000, 137, 48000, 6576000000},
        {1, 2147483647, 48000, 103079215056},
    };
    for (const Case& test : cases)
        EXPECT_EQ(SampleClock::framesOf(test.generations, SampleClock::Pace::milliseconds(test.tempo, test.rate)),
                  test.frames)
            << test.generations << " generations at tempo " << test.tempo << " and " << test.rate << " Hz";
}

// A run at tempo 137 for a million generations (38 hours): every generation
// lies within half a frame of first + n * 3020.85, so no error adds up, and
// the intervals are only ever 3020 or 3021 frames.
TEST(SampleClock, LongRunKeepsEveryGenerationOnItsFrame)
{
    SampleClock clock;
    const uint64_t first = 123457;
    clock.start(first);
    uint64_t previous = clock.last();
    for (uint64_t n = 1; n <= 1000000; ++n) {
        const uint64_t due = clock.next(ms(137));
        clock.advance(ms(137));
        ASSERT_EQ(clock.last(), due);
        const long double exact = first + n * 3020.85L;
        ASSERT_LE(std::fabs(static_cast<long double>(due) - exact), 0.5L) << n;
        ASSERT_TRUE(due - previous == 3020 || due - previous == 3021) << n;
        previous = due;
    }
}

// A new tempo counts from the last generation on: the next interval is the
// new tempo's, and later ones stay on the new grid.
TEST(SampleClock, TempoChangeAppliesFromTheNextGeneration)
{
    SampleClock clock;
    clock.start(1000);
    clock.advance(ms(200));
    clock.advance(ms(200));
    ASSERT_EQ(clock.last(), 1000u + 2 * 4410);
    EXPECT_EQ(clock.next(ms(137)), clock.last() + 3021);
    clock.advance(ms(137));
    clock.advance(ms(137));
    clock.advance(ms(137));
    EXPECT_EQ(clock.last(), 1000u + 2 * 4410 + 9063);
    EXPECT_EQ(clock.next(ms(200)), clock.last() + 4410);

    // A new start forgets the old run.
    clock.start(50);
    EXPECT_EQ(clock.last(), 50u);
    EXPECT_EQ(clock.next(ms(137)), 50u + 3021);
}

}  // namespace
