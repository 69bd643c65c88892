#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "EngineReplay.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"
#include "engine/time/SampleClock.h"

namespace {

// The frames at which a run's generations sound, stepping the engine as the
// audio stream does, one 512-frame buffer at a time, from frame start on.
std::vector<uint64_t> onsets(Engine& engine, uint64_t start, uint64_t frames)
{
    NoteRecorder recorder;
    engine.start();
    for (uint64_t horizon = start; horizon <= start + frames; horizon += 512) {
        while (engine.stepTo(horizon, recorder)) {
        }
    }
    std::vector<uint64_t> frameOf;
    for (const NoteEvent& note : recorder.notes) {
        if (frameOf.empty() || frameOf.back() != note.frame)
            frameOf.push_back(note.frame);
    }
    return frameOf;
}

// A blinker whose middle cell, alive in both phases, carries a kick: one
// click a generation.
Engine clickSong()
{
    Engine engine(testStart(), shippedPalette());
    for (uint32_t column = 9; column <= 11; ++column)
        engine.setCell(10, column, 1);
    engine.setSound(10, 10, 1);
    engine.setLoopMode(0);
    return engine;
}

// At 128 beats a minute in sixteenths a generation lasts 2583.984375 frames:
// every click over a minute and more lies within half a frame of its ideal
// place, and the clock alone keeps that over ten hours.
TEST(MusicalTime, BeatsKeepEveryGenerationWithinHalfAFrame)
{
    Engine engine = clickSong();
    engine.setBpm(1280);
    const uint64_t start = 100000;
    const std::vector<uint64_t> frames = onsets(engine, start, 61 * 22050);
    ASSERT_GE(frames.size(), 520u);
    for (size_t n = 0; n < frames.size(); ++n)
        ASSERT_LE(std::fabs(static_cast<double>(frames[n]) - (start + n * 2583.984375)), 0.5) << n;

    SampleClock clock;
    clock.start(0);
    const SampleClock::Pace pace = SampleClock::Pace::beats(1280, 4, 22050);
    for (uint64_t n = 1; n <= 10 * 3600 * 22050 / 2584; ++n)
        clock.advance(pace);
    const uint64_t n = 10 * 3600 * 22050 / 2584;
    EXPECT_LE(std::fabs(static_cast<long double>(clock.last()) - n * 2583.984375L), 0.5L);
}

// Beats, steps per beat and the old milliseconds give the generation's
// length, and the menu's bounds hold at either end.
TEST(MusicalTime, GenerationLengthFollowsBeatsAndSteps)
{
    struct Case {
        int32_t tenths;
        int32_t steps;
        uint64_t generations;
        uint32_t rate;
        uint64_t frames;
    };
    const Case cases[] = {
        {1200, 4, 32, 22050, 88200},      // two bars at 120
        {1200, 3, 24, 22050, 88200},      // two bars in triplets
        {750, 4, 1, 22050, 4410},         // a new song's tempo 200
        {200, 1, 1, 22050, 66150},        // the slowest
        {3000, 8, 1, 22050, 551},         // the fastest, 551.25 rounded
        {1280, 4, 1000, 22050, 2583984},  // 2583984.375
        {1280, 4, 1, 48000, 5625},        // exactly
        {1330, 4, 3, 48000, 16241},       // 16240.6
        {3000, 8, 1, 44100, 1103},        // 1102.5, halves up
        {1200, 4, 32, 48000, 192000},     // two bars at 120
    };
    for (const Case& test : cases)
        EXPECT_EQ(SampleClock::framesOf(test.generations, SampleClock::Pace::beats(test.tenths, test.steps, test.rate)),
                  test.frames)
            << test.tenths << " tenths, " << test.steps << " steps at " << test.rate << " Hz";

    Engine engine(testStart(), shippedPalette());
    engine.setBpm(5);
    EXPECT_EQ(engine.bpm(), 200);
    engine.setBpm(99999);
    EXPECT_EQ(engine.bpm(), 3000);
    EXPECT_EQ(engine.tempo(), 50);  // rounded for older readers
    engine.setStepsPerBeat(0);
    EXPECT_EQ(engine.stepsPerBeat(), 1);
    engine.setStepsPerBeat(9);
    EXPECT_EQ(engine.stepsPerBeat(), 8);
    EXPECT_EQ(engine.bpm(), 3000);
}

// Swing 66 at 120 beats a minute: the pair of 5512.5 frames splits 66:34,
// so intervals alternate 3638.25 and 1874.25 frames, each within a frame;
// in a loop of three the pairs start again with the loop.
TEST(MusicalTime, SwingHoldsBackEverySecondGeneration)
{
    Engine engine = clickSong();
    engine.setBpm(1200);
    engine.setSwing(66);
    std::vector<uint64_t> frames = onsets(engine, 0, 10 * 22050);
    ASSERT_GE(frames.size(), 60u);
    for (size_t n = 1; n < frames.size(); ++n) {
        const double interval = static_cast<double>(frames[n] - frames[n - 1]);
        ASSERT_LE(std::fabs(interval - (n % 2 == 1 ? 3638.25 : 1874.25)), 1.0) << n;
    }

    Engine looped = clickSong();
    looped.setPatternFirst(true);
    looped.setLoopMode(1);
    looped.setLoopLength(3);
    looped.setBpm(1200);
    looped.setSwing(66);
    frames = onsets(looped, 0, 22050);
    ASSERT_GE(frames.size(), 6u);
    const double expected[] = {3638.25, 1874.25, 2756.25};
    for (size_t n = 1; n < frames.size(); ++n)
        ASSERT_LE(std::fabs(static_cast<double>(frames[n] - frames[n - 1]) - expected[(n - 1) % 3]), 1.0) << n;
}

// A kick painted alone, loop length 4: with the pattern first it sounds at
// the run's first frame and on every fourth step after; in the older order
// the first generation (the kick gone) comes first and the kick only on the
// fourth step.
TEST(MusicalTime, PaintedPatternSoundsOnTheDownbeat)
{
    for (bool patternFirst : {true, false}) {
        SCOPED_TRACE(patternFirst ? "pattern first" : "evolved first");
        Engine engine(testStart(), shippedPalette());
        engine.setPatternFirst(patternFirst);
        engine.setCell(5, 5, 1);
        engine.setSound(5, 5, 1);
        engine.setLoopLength(4);
        engine.setBpm(1200);
        const std::vector<uint64_t> frames = onsets(engine, 1000, 22050);
        ASSERT_GE(frames.size(), 2u);
        const uint64_t first = patternFirst ? 1000 : 1000 + SampleClock::framesOf(3, engine.pace());
        for (size_t n = 0; n < frames.size(); ++n)
            EXPECT_EQ(frames[n], first + SampleClock::framesOf(4 * n, engine.pace())) << n;
        EXPECT_EQ(engine.cells()[5][5], engine.transport().generation() == 0 ? 1 : 0);
    }
}

// The tempo entry: plus and minus step a beat a minute; with button 10 or
// 11 held a tenth; a held key walks by five (or five tenths) after 24
// steps; a release starts the count again.
TEST(MusicalTime, TheTempoEntryStepsByBeatsTenthsAndFasterWhenHeld)
{
    Engine engine(testStart(), shippedPalette());
    engine.setBpm(1280);
    engine.press(ButtonMenu);
    engine.setMenuItem(4);
    ASSERT_EQ(engine.menuLabel(4), "tempo: 128.0 bpm");
    engine.press(ButtonSoundPen);
    engine.release(ButtonSoundPen);
    EXPECT_EQ(engine.bpm(), 1290);
    engine.press(ButtonNextSound);
    engine.press(ButtonCellPen);
    engine.release(ButtonCellPen);
    EXPECT_EQ(engine.bpm(), 1289);
    EXPECT_EQ(engine.menuLabel(4), "tempo: 128.9 bpm");
    engine.release(ButtonNextSound);
    for (int k = 0; k < 26; ++k)
        engine.press(ButtonSoundPen);
    EXPECT_EQ(engine.bpm(), 1289 + 24 * 10 + 2 * 50);
    engine.release(ButtonSoundPen);
    engine.press(ButtonSoundPen);
    EXPECT_EQ(engine.bpm(), 1289 + 24 * 10 + 2 * 50 + 10);
}

}  // namespace
