#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EngineModes.h"
#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "TemporaryDirectory.h"
#include "engine/Engine.h"
#include "engine/song/Pattern.h"
#include "engine/song/Song.h"
#include "preset/PresetFolder.h"

namespace fs = std::filesystem;

namespace {

using Cells = std::set<std::pair<uint32_t, uint32_t>>;  // (row, column) of living cells

Cells living(const Grid<int32_t>& grid)
{
    Cells result;
    for (uint32_t r = 0; r < grid.rows; ++r)
        for (uint32_t c = 0; c < grid.cols; ++c)
            if (grid[r][c] != 0)
                result.insert({r, c});
    return result;
}

Pattern glider()
{
    return Pattern{3, 3, {0, 1, 0, 0, 0, 1, 1, 1, 1}};
}

// A sound that only songs bring, never the palette.
const SoundCell foreign{"color05", "gone.wav"};

class PresetsTest : public testing::Test {
protected:
    // Every field a song or a stamp touches, to compare before and after.
    struct State {
        std::vector<int32_t> cells;
        std::vector<int32_t> savedCells;
        std::vector<SoundNumber> sounds;
        std::vector<SoundCell> soundTable;
        int32_t tempo;
        uint8_t loopMode;
        uint32_t loopLength;
        uint32_t generation;
        int32_t mode;
        int32_t previousMode;

        auto fields() const
        {
            return std::tie(cells, savedCells, sounds, soundTable, tempo, loopMode, loopLength, generation, mode,
                            previousMode);
        }
        bool operator==(const State& other) const { return fields() == other.fields(); }
    };

    State state() const
    {
        const Engine& e = engine;
        return State{e.cells().data, e.startPattern().data, e.sounds().data, e.soundTable(), e.tempo(),
                     e.loopMode(),   e.loopLength(),      e.transport().generation(),  modeOf(e),       transportMode(e)};
    }

    // The sound each cell plays, by value, or none.
    std::vector<SoundCell> resolvedSounds() const
    {
        std::vector<SoundCell> result;
        for (SoundNumber number : engine.sounds().data) {
            const SoundCell* sound = engine.sound(number);
            result.push_back(sound != nullptr ? *sound : SoundCell{});
        }
        return result;
    }

    // Cells and start pattern apart, palette sounds and one an earlier song
    // brought, and every setting at an edge.
    void compose()
    {
        Song earlier;
        earlier.table.push_back(foreign);
        // Stopped, so that the song comes at once.
        setMode(engine, Stopped);
        engine.applySong(earlier);
        Engine& e = engine;
        e.setCell(0, 0, 1);
        e.setCell(25, 39, 1);
        e.setCell(10, 20, 1);
        e.setStartCell(3, 4, 1);
        e.setSound(10, 20, 3);
        e.setSound(0, 39, 8);
        e.setSound(5, 5, 9);  // the earlier song's sound
        e.setTempo(-7);
        e.setLoopMode(0);
        e.setLoopLength(4294967295u);
    }

    void setModes(int32_t mode, int32_t previousMode)
    {
        setMode(engine, previousMode);
        setMode(engine, mode);
    }

    Engine engine{testStart(), shippedPalette()};
};

// A song keeps the start pattern while running (also behind the menu), the
// cells otherwise; applied, it gives both grids that pattern, the sounds and
// every setting, whatever mode it happens in.
TEST_F(PresetsTest, MakeSongThenApplySongGivesBackTheSong)
{
    struct Case {
        int32_t mode;
        int32_t previousMode;
        bool keepsStartPattern;
    };
    const Case cases[] = {
        {Stopped, Stopped, false}, {Running, Stopped, true}, {Menu, Running, true}, {Menu, Stopped, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << test.mode << " over " << test.previousMode);
        compose();
        setModes(test.mode, test.previousMode);
        const Cells composed = living(test.keepsStartPattern ? engine.startPattern() : engine.cells());
        const std::vector<SoundCell> sounds = resolvedSounds();
        const Song song = engine.makeSong();
        EXPECT_EQ(living(song.cells), composed);

        engine.clearCells();
        engine.clearSounds();
        engine.setTempo(200);
        engine.setLoopMode(1);
        engine.setLoopLength(8);
        engine.setGeneration(33);
        engine.applySong(song);
        // While running the song waits for the end of the loop.
        const bool running = engine.isRunning();
        EXPECT_EQ(engine.songQueued(), running);
        NoteRecorder notes;
        for (uint64_t frame = 0; engine.songQueued() && frame < 100000; frame += 1000)
            engine.stepTo(frame, notes);

        EXPECT_EQ(living(engine.startPattern()), composed);
        if (!running) {
            EXPECT_EQ(engine.startPattern().data, engine.cells().data);
        }
        EXPECT_EQ(resolvedSounds(), sounds);
        EXPECT_EQ(engine.tempo(), -7);
        EXPECT_EQ(engine.loopMode(), 0);
        EXPECT_EQ(engine.loopLength(), 4294967295u);
        // Its first step is the run's first again.
        EXPECT_EQ(engine.stepInLoop(), 0u);
        EXPECT_EQ(modeOf(engine), test.mode);
        EXPECT_EQ(transportMode(engine), test.mode == Menu ? test.previousMode : test.mode);
    }
}

// The palette's sounds keep their numbers 1 to 8 whatever number a song
// gives them; the song's other sounds follow, once each, and a number the
// song's table does not hold places nothing. The table starts over from the
// palette with every song, so it never grows from one load to the next.
TEST_F(PresetsTest, ApplySongRenumbersTheSongsSoundsAgainstThePalette)
{
    const SoundCell other{"color01", "other.wav"};
    Song song;
    song.table = {foreign, engine.palette()[3], other, engine.palette()[0], foreign};
    for (SoundNumber number = 1; number <= 6; ++number)
        song.sounds[0][number] = number;
    const uint32_t changes = engine.soundTableChanges();

    engine.applySong(song);

    std::vector<SoundCell> table = engine.palette();
    table.push_back(foreign);
    table.push_back(other);
    EXPECT_EQ(engine.soundTable(), table);
    EXPECT_EQ(std::vector<SoundNumber>(engine.sounds()[0] + 1, engine.sounds()[0] + 7),
              (std::vector<SoundNumber>{9, 4, 10, 1, 9, noSound}));
    EXPECT_NE(engine.soundTableChanges(), changes) << "the screen must look its pictures and samples up again";

    Song next;
    next.table = {other};
    next.sounds[1][1] = 1;
    engine.applySong(next);
    table.resize(engine.palette().size());
    table.push_back(other);
    EXPECT_EQ(engine.soundTable(), table);
    EXPECT_EQ(engine.sounds()[1][1], 9);
    EXPECT_EQ(engine.sounds()[0][1], noSound) << "the sounds are the song's, not added to the old ones";
}

// The pattern's top-left corner lands on the cursor and what passes an
// edge comes in at the other; living cells already there stay.
TEST_F(PresetsTest, StampingAddsThePatternAtTheCursorAndWraps)
{
    struct Case {
        uint8_t row;
        uint8_t column;
        Cells expected;
    };
    const Case cases[] = {
        {0, 0, {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}},
        {10, 20, {{10, 21}, {11, 22}, {12, 20}, {12, 21}, {12, 22}}},
        {25, 39, {{25, 0}, {0, 1}, {1, 39}, {1, 0}, {1, 1}}},
        {24, 38, {{24, 39}, {25, 0}, {0, 38}, {0, 39}, {0, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << int{test.row} << "," << int{test.column});
        engine.clearCells();
        engine.setCell(13, 13, 1);
        engine.setCursor(test.row, test.column);
        ASSERT_EQ(engine.stampPattern(glider()).error(), "");
        Cells expected = test.expected;
        expected.insert({13, 13});
        EXPECT_EQ(living(engine.cells()), expected);
        EXPECT_TRUE(living(engine.startPattern()).empty()) << "stopped: the start pattern stays";
    }
}

TEST_F(PresetsTest, StampingWhileRunningAddsToTheStartPatternToo)
{
    setModes(Menu, Running);
    engine.setStartCell(20, 20, 1);
    engine.setCursor(25, 0);
    ASSERT_EQ(engine.stampPattern(glider()).error(), "");
    const Cells stamped = {{25, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(living(engine.cells()), stamped);
    Cells saved = stamped;
    saved.insert({20, 20});
    EXPECT_EQ(living(engine.startPattern()), saved);
}

TEST_F(PresetsTest, StampingRefusesAPatternLargerThanTheGrid)
{
    const State before = state();
    const Pattern refused[] = {
        Pattern{41, 1, std::vector<uint8_t>(41, 1)},
        Pattern{1, 27, std::vector<uint8_t>(27, 1)},
        Pattern{2, 2, {1, 1, 1}},  // fewer cells than its size says
    };
    for (const Pattern& pattern : refused) {
        EXPECT_NE(engine.stampPattern(pattern).error(), "");
        EXPECT_TRUE(state() == before);
    }
    EXPECT_EQ(engine.stampPattern(refused[0]).error(), "pattern is 41 by 1, the grid holds 40 by 26");
    // The whole grid fits from anywhere, wrapped.
    engine.setCursor(7, 30);
    EXPECT_EQ(engine.stampPattern(Pattern{40, 26, std::vector<uint8_t>(40 * 26, 1)}).error(), "");
    EXPECT_EQ(living(engine.cells()).size(), 40u * 26u);
}

TEST(PresetFolder, NewPresetTakesTheLowestFreeNumber)
{
    struct Case {
        std::vector<std::string> existing;  // a trailing "/" makes a directory
        std::string expected;
    };
    std::vector<std::string> all;
    for (int n = 1; n <= 99; ++n)
        all.push_back((n < 10 ? "preset-0" : "preset-") + std::to_string(n) + ".preset");
    const Case cases[] = {
        {{}, "preset-01.preset"},
        {{"preset-01.preset", "preset-02.preset"}, "preset-03.preset"},
        {{"preset-01.preset", "preset-03.preset"}, "preset-02.preset"},
        {{"preset-01.preset/", "preset-1.preset", "preset-02.txt"}, "preset-02.preset"},
        {all, "preset-100.preset"},
    };
    TemporaryDirectory temporary;
    const std::string chosen = (temporary.path / "chosen").string();
    for (const Case& test : cases) {
        fs::remove_all(chosen);
        fs::create_directory(chosen);
        for (const std::string& name : test.existing) {
            if (name.back() == '/')
                fs::create_directory(chosen + "/" + name);
            else
                std::ofstream(chosen + "/" + name);
        }
        EXPECT_EQ(PresetFolder::newPresetPath(chosen), chosen + "/" + test.expected) << test.existing.size();
    }
    const std::string nowhere = (temporary.path / "nowhere").string();
    EXPECT_EQ(PresetFolder::newPresetPath(nowhere), nowhere + "/preset-01.preset");
}

}  // namespace

// Every song, pattern and stamp the program ships stands after the
// musician's own files in the load list: a file added to the shipped
// folder and not to the list would mix with them.
TEST(PresetFolder, EveryShippedFileRanksAsShipped)
{
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(GLIDERBEAT_SOURCE_DIR "/assets/presets")) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = fs::relative(entry.path(), GLIDERBEAT_SOURCE_DIR "/assets/presets").string();
        EXPECT_EQ(PresetFolder::loadRank(name), 1) << name;
        ++files;
    }
    EXPECT_GT(files, 20u);
    EXPECT_EQ(PresetFolder::loadRank("my-song.preset"), 0);
    EXPECT_LT(PresetFolder::loadRank("autosave.preset"), PresetFolder::loadRank("autosave-5.preset"));
    EXPECT_LT(PresetFolder::loadRank("autosave-5.preset"), PresetFolder::loadRank("autosave-1.preset"));
}
