#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/SongRender.h"
#include "engine/edit/Buttons.h"

namespace {

// One step as a sink heard it: its frame and the sounds it played.
struct Heard {
    uint64_t frame;
    std::set<SoundNumber> sounds;

    bool operator==(const Heard& other) const { return frame == other.frame && sounds == other.sounds; }
};

void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << "frame " << heard.frame << ":";
    for (SoundNumber sound : heard.sounds)
        *out << " " << sound;
}

// Groups a recorder's notes by frame.
std::vector<Heard> steps(const std::vector<NoteEvent>& notes)
{
    std::vector<Heard> heard;
    for (const NoteEvent& note : notes) {
        if (heard.empty() || heard.back().frame != note.frame)
            heard.push_back(Heard{note.frame, {}});
        heard.back().sounds.insert(note.sound);
    }
    return heard;
}

// A block, which lives unchanged, of one sound at row, column: each
// pattern of these songs sounds its own number at every step.
void block(Grid<int32_t>& cells, Grid<SoundNumber>& sounds, uint32_t row, uint32_t column, SoundNumber sound)
{
    for (uint32_t r = row; r < row + 2; ++r) {
        for (uint32_t c = column; c < column + 2; ++c) {
            cells[r][c] = 1;
            sounds[r][c] = sound;
        }
    }
}

// Pattern n is a block of sound n with a loop of lengths[n - 1] steps, at
// 120 beats a minute, four steps a beat: a step is 2756.25 frames.
Song patternSong(const std::vector<uint32_t>& lengths, const std::vector<uint32_t>& chain)
{
    const StartValues start;
    Song song(start.rows, start.cols);
    song.table = shippedPalette();
    song.settings.bpm = 1200;
    song.settings.loopLength = lengths[0];
    block(song.cells, song.sounds, 2, 2, 1);
    for (uint32_t n = 2; n <= lengths.size(); ++n) {
        SongPattern pattern{n, Grid<int32_t>(start.rows, start.cols), Grid<SoundNumber>(start.rows, start.cols),
                            lengths[n - 1]};
        block(pattern.cells, pattern.sounds, 5, 5, static_cast<SoundNumber>(n));
        song.patterns.push_back(pattern);
    }
    song.chain = chain;
    return song;
}

Engine engineWith(const Song& song, bool patternFirst)
{
    Engine engine(StartValues(), shippedPalette());
    engine.setPatternFirst(patternFirst);
    engine.applySong(song);
    return engine;
}

// The notes of a render of generations steps, their frames counted from
// the first, where the render's file begins.
std::vector<Heard> rendered(Engine& engine, uint32_t generations)
{
    NoteRecorder notes;
    SongRender::play(engine, {}, generations, [](const int16_t*, uint32_t) { return true; },
                     TrackMixer::defaultMasterDb, &notes);
    std::vector<Heard> heard = steps(notes.notes);
    const uint64_t first = heard.empty() ? 0 : heard.front().frame;
    for (Heard& step : heard)
        step.frame -= first;
    return heard;
}

// The steps expected: sound by sound from frame 0, each on the beat clock.
std::vector<Heard> expected(const std::vector<SoundNumber>& sounds)
{
    const SampleClock::Pace pace = SampleClock::Pace::beats(1200, 4, AudioFormat::defaultRate);
    std::vector<Heard> heard;
    for (size_t k = 0; k < sounds.size(); ++k)
        heard.push_back(Heard{SampleClock::framesOf(k, pace), {sounds[k]}});
    return heard;
}

class SongPatterns : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(RunStart, SongPatterns, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PatternFirst" : "GenerationFirst";
                         });

}  // namespace

// A chain plays each pattern for one pass of its own loop, on the frames
// the beat clock gives every step; once through is the sum of the loops.
TEST_P(SongPatterns, AChainPlaysEachPatternForItsLoop)
{
    Engine engine = engineWith(patternSong({4, 2}, {1, 1, 2}), GetParam());
    ASSERT_EQ(engine.chainSteps(), 10u);
    EXPECT_EQ(rendered(engine, 10), expected({1, 1, 1, 1, 1, 1, 1, 1, 2, 2}));

    // Then over again, or to a stop where the chain says so.
    Engine again = engineWith(patternSong({4, 2}, {1, 1, 2}), GetParam());
    EXPECT_EQ(rendered(again, 12), expected({1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1}));
    Song stopping = patternSong({4, 2}, {2, 1});
    stopping.chainStops = true;
    Engine stops = engineWith(stopping, GetParam());
    EXPECT_EQ(rendered(stops, 12), expected({2, 2, 1, 1, 1, 1}));
    EXPECT_FALSE(stops.isRunning());
}

// Chosen while running, a pattern waits for the end of the loop and comes
// in on its frame, exactly where a chain would have put it; the same
// choice again comes at the next beat instead; a stop chosen ends the run
// at the loop's end.
TEST_P(SongPatterns, AChoiceWhileRunningWaitsForTheLoopsEnd)
{
    struct Case {
        const char* title;
        std::vector<int> presses;  // pattern numbers, 0 for a stop
        std::vector<SoundNumber> heard;
    };
    const Case cases[] = {
        {"at the loop's end", {2}, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
        {"the same twice: at the next beat", {2, 2}, {1, 1, 1, 1, 2, 2, 2, 2, 2, 2}},
        {"the last choice counts", {3, 2}, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
        {"a stop", {0}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        Engine engine = engineWith(patternSong({6, 2, 2}, {}), GetParam());
        NoteRecorder notes;
        engine.start();
        const SampleClock::Pace pace = SampleClock::Pace::beats(1200, 4, AudioFormat::defaultRate);
        uint64_t horizon = 0;
        // The choice is made during the second step, as a press comes
        // between two of them.
        for (uint32_t step = 0; step < 10; ++step) {
            engine.stepTo(horizon, notes);
            if (step == 1) {
                for (int press : test.presses)
                    press == 0 ? engine.chooseStop() : engine.choosePattern(static_cast<uint32_t>(press));
                EXPECT_EQ(engine.pattern(), 1u);
            }
            horizon = SampleClock::framesOf(step + 1, pace);
        }
        EXPECT_EQ(steps(notes.notes), expected(test.heard));
        EXPECT_EQ(engine.queuedPattern(), 0u);
    }
}

// The live program's button makes the same switch the render's chain
// makes, frame for frame.
TEST_P(SongPatterns, ASwitchPressedLiveLandsWhereTheChainPutsIt)
{
    Engine live = engineWith(patternSong({4, 2}, {}), GetParam());
    EngineReplay replay(live);
    // The first step sounds 1 ms in and a step lasts 125 ms: 2 is pressed
    // during the second and waits for the end of the loop at the fifth.
    replay.replay({{0, ButtonStartStop}, {0, ButtonStartStop, false}, {130, ButtonPattern1 + 1},
                   {131, ButtonPattern1 + 1, false}});
    EXPECT_EQ(live.queuedPattern(), 2u);
    replay.runUntil(1600);
    const std::vector<Heard> heard = steps(replay.recorder.notes);
    ASSERT_GE(heard.size(), 12u);

    std::vector<uint32_t> chain{1};
    chain.insert(chain.end(), 10, 2);
    Engine offline = engineWith(patternSong({4, 2}, chain), GetParam());
    std::vector<Heard> want = rendered(offline, 12);
    for (Heard& step : want)
        step.frame += heard.front().frame;
    EXPECT_EQ(std::vector<Heard>(heard.begin(), heard.begin() + 12), want);
}

// A song loaded while running begins at the end of the loop playing, its
// first step and its swing pairs starting over there; with the loop off,
// at the next bar.
TEST_P(SongPatterns, ASongLoadedWhileRunningStartsAtTheLoopsEnd)
{
    for (const uint8_t loopMode : {1, 0}) {
        SCOPED_TRACE(loopMode != 0 ? "loop" : "no loop");
        Song first = patternSong({6}, {});
        first.settings.loopMode = loopMode;
        Engine engine = engineWith(first, GetParam());
        Song next = patternSong({4}, {});
        block(next.cells, next.sounds, 2, 2, 4);
        next.settings.swing = 66;
        NoteRecorder notes;
        engine.start();
        const SampleClock::Pace pace = SampleClock::Pace::beats(1200, 4, AudioFormat::defaultRate);
        uint64_t horizon = 0;
        for (uint32_t step = 0; step < 20; ++step) {
            engine.stepTo(horizon, notes);
            if (step == 2)
                engine.applySong(next);
            horizon = engine.nextDue();
        }
        const std::vector<Heard> heard = steps(notes.notes);
        ASSERT_EQ(heard.size(), 20u);
        const size_t turn = loopMode != 0 ? 6 : 16;
        for (size_t k = 0; k < heard.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(heard[k].sounds, std::set<SoundNumber>{SoundNumber(k < turn ? 1 : 4)});
            // Straight before, and from the turn the first of each pair is
            // on the beat's grid, the second late by 0.32 of a step.
            const uint64_t straight = SampleClock::framesOf(k, pace);
            const uint64_t late = k >= turn && (k - turn) % 2 == 1 ? SampleClock::framesOf(k, pace, 32) : straight;
            EXPECT_EQ(heard[k].frame, late);
        }
    }
}
