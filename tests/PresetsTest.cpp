#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SequencerWorld.h"
#include "engine/Pattern.h"
#include "preset/PresetFile.h"
#include "engine/Song.h"

namespace fs = std::filesystem;

namespace {

using Cells = std::set<std::pair<uint32_t, uint32_t>>;  // (row, column) of living cells

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A preset file of 26 rows of 40 cells with the given legend lines and
// cells marked by their characters.
std::string presetText(const std::string& legend,
                       const std::vector<std::tuple<int, int, char>>& marks)
{
    std::vector<std::string> grid(26, std::string(40, '.'));
    for (const auto& [row, column, mark] : marks)
        grid[row][column] = mark;
    std::string text = "gliderbeat preset 1\ntempo = [150]\nloop.mode = [0]\nloop.length = [12]\n" + legend +
                       "grid = [\n";
    for (const std::string& line : grid)
        text += line + "\n";
    return text + "]\n";
}

Cells living(const Grid<int32_t>& grid, uint32_t rows, uint32_t cols)
{
    Cells result;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            if (grid[r][c] != 0)
                result.insert({r, c});
    return result;
}

Pattern glider()
{
    return Pattern{3, 3, {0, 1, 0, 0, 0, 1, 1, 1, 1}};
}

class PresetsTest : public SequencerWorld {
protected:
    // Every field a song or a stamp touches, to compare before and after.
    struct State {
        std::vector<int32_t> cells;
        std::vector<int32_t> savedCells;
        std::vector<std::tuple<uint8_t, std::string, std::string>> sounds;
        int32_t tempo;
        uint8_t loopMode;
        uint32_t loopLength;
        uint32_t generation;
        int32_t mode;
        int32_t previousMode;

        bool operator==(const State& o) const
        {
            return cells == o.cells && savedCells == o.savedCells && sounds == o.sounds && tempo == o.tempo &&
                   loopMode == o.loopMode && loopLength == o.loopLength && generation == o.generation &&
                   mode == o.mode && previousMode == o.previousMode;
        }
    };

    State state() const
    {
        const Sequencer& s = *sequencer;
        State result{s.cells.data, s.savedCells.data, {}, s.tempo, s.loopMode, s.loopLength,
                     s.generation, s.mode, s.previousMode};
        for (const SoundCell& sound : s.sounds.data)
            result.sounds.emplace_back(sound.active, sound.color, sound.sample);
        return result;
    }

    // Cells and start pattern apart, sounds of two kinds, a removed sound
    // that keeps its names, and every setting at an edge.
    void compose()
    {
        Sequencer& s = *sequencer;
        s.cells[0][0] = 1;
        s.cells[25][39] = 1;
        s.cells[10][20] = 1;
        s.savedCells[3][4] = 1;
        s.sounds[10][20] = s.palette[2];
        s.sounds[10][20].active = 1;
        s.sounds[0][39] = s.palette[7];
        s.sounds[0][39].active = 1;
        s.sounds[5][5] = s.palette[4];  // removed: the names stay behind, inactive
        s.setTempo(-7);
        s.setLoopMode(0);
        s.setLoopLength(4294967295u);
    }

    void setModes(int32_t mode, int32_t previousMode)
    {
        sequencer->mode = mode;
        sequencer->previousMode = previousMode;
    }
};

// Saving stores the start pattern while running (also behind the menu),
// the cells otherwise; loading gives both grids that pattern, the placed
// sounds only, and every setting, whatever mode it happens in.
TEST_F(PresetsTest, SaveThenLoadGivesBackTheSong)
{
    struct Case {
        int32_t mode;
        int32_t previousMode;
        bool savesStartPattern;
    };
    const Case cases[] = {
        {Stopped, Stopped, false}, {Running, Stopped, true}, {Menu, Running, true}, {Menu, Stopped, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << test.mode << " over " << test.previousMode);
        sequencer->applySong(Song(26, 40));
        compose();
        setModes(test.mode, test.previousMode);
        const Cells composed = living(test.savesStartPattern ? sequencer->savedCells : sequencer->cells, 26, 40);
        const State before = state();
        ASSERT_EQ(sequencer->saveFile("presets/song.preset"), "");

        sequencer->clearCells();
        sequencer->clearSounds();
        sequencer->setTempo(200);
        sequencer->setLoopMode(1);
        sequencer->setLoopLength(8);
        sequencer->setGeneration(33);
        size_t missing = 99;
        ASSERT_EQ(sequencer->loadFile("presets/song.preset", missing), "");

        EXPECT_EQ(missing, 0u);
        EXPECT_EQ(living(sequencer->cells, 26, 40), composed);
        EXPECT_EQ(sequencer->savedCells.data, sequencer->cells.data);
        for (size_t i = 0; i < before.sounds.size(); ++i) {
            const auto& [active, color, sample] = before.sounds[i];
            const SoundCell& loaded = sequencer->sounds.data[i];
            EXPECT_EQ(loaded.active, active) << "cell " << i;
            EXPECT_EQ(loaded.color, active ? color : "") << "cell " << i;
            EXPECT_EQ(loaded.sample, active ? sample : "") << "cell " << i;
        }
        EXPECT_EQ(sequencer->tempo, -7);
        EXPECT_EQ(sequencer->loopMode, 0);
        EXPECT_EQ(sequencer->loopLength, 4294967295u);
        EXPECT_EQ(sequencer->generation, 0u);
        EXPECT_EQ(sequencer->mode, test.mode);
        EXPECT_EQ(sequencer->previousMode, test.previousMode);
    }
}

TEST_F(PresetsTest, FailedLoadOrSaveChangesNothing)
{
    std::string shortRow = presetText("", {});
    shortRow.erase(shortRow.find("grid = [\n") + 9, 1);
    writeFile("presets/short-row.preset", shortRow);
    writeFile("presets/wide.cells", std::string(41, 'O') + "\n");
    std::string tall = "x = 1, y = 27\n";
    for (int row = 0; row < 26; ++row)
        tall += "o$";
    writeFile("presets/tall.rle", tall + "o!\n");
    fs::create_directory("presets/folder.preset");
    compose();
    setModes(Menu, Running);
    const State before = state();

    for (const char* path : {"presets/short-row.preset", "presets/wide.cells", "presets/tall.rle",
                             "presets/folder.preset", "presets/none.preset", "presets/notes.txt"}) {
        size_t missing = 0;
        EXPECT_NE(sequencer->loadFile(path, missing), "") << path;
        EXPECT_TRUE(state() == before) << path;
    }

    // Where the folder should be stands a file.
    fs::remove_all("presets");
    writeFile("presets", "in the way");
    EXPECT_NE(sequencer->saveFile("presets/song.preset"), "");
    EXPECT_EQ(readFile("presets"), "in the way");
    EXPECT_TRUE(state() == before);
}

TEST_F(PresetsTest, AutosaveWritesTheSongEvenWithoutTheFolder)
{
    fs::remove_all("presets");
    compose();
    ASSERT_EQ(sequencer->autosave(), "");
    Song song(26, 40);
    ASSERT_EQ(PresetFile::load("presets/autosave.preset", song), "");
    EXPECT_EQ(song.tempo, -7);
    EXPECT_EQ(living(song.cells, 26, 40), living(sequencer->cells, 26, 40));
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
        sequencer->clearCells();
        sequencer->cells[13][13] = 1;
        sequencer->cursor.row = test.row;
        sequencer->cursor.column = test.column;
        ASSERT_EQ(sequencer->stampPattern(glider()), "");
        Cells expected = test.expected;
        expected.insert({13, 13});
        EXPECT_EQ(living(sequencer->cells, 26, 40), expected);
        EXPECT_TRUE(living(sequencer->savedCells, 26, 40).empty()) << "stopped: the start pattern stays";
    }
}

TEST_F(PresetsTest, StampingWhileRunningAddsToTheStartPatternToo)
{
    writeFile("presets/glider.rle", "#C a glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
    setModes(Menu, Running);
    sequencer->savedCells[20][20] = 1;
    sequencer->cursor.row = 25;
    sequencer->cursor.column = 0;
    size_t missing = 0;
    ASSERT_EQ(sequencer->loadFile("presets/glider.rle", missing), "");
    const Cells glider = {{25, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(living(sequencer->cells, 26, 40), glider);
    Cells saved = glider;
    saved.insert({20, 20});
    EXPECT_EQ(living(sequencer->savedCells, 26, 40), saved);
}

TEST_F(PresetsTest, StampingRefusesAPatternLargerThanTheGrid)
{
    const State before = state();
    for (const Pattern& pattern : {Pattern{41, 1, std::vector<uint8_t>(41, 1)},
                                   Pattern{1, 27, std::vector<uint8_t>(27, 1)}}) {
        EXPECT_NE(sequencer->stampPattern(pattern), "");
        EXPECT_TRUE(state() == before);
    }
    // The whole grid fits from anywhere, wrapped.
    sequencer->cursor.row = 7;
    sequencer->cursor.column = 30;
    EXPECT_EQ(sequencer->stampPattern(Pattern{40, 26, std::vector<uint8_t>(40 * 26, 1)}), "");
    EXPECT_EQ(living(sequencer->cells, 26, 40).size(), 40u * 26u);
}

// Each sample that is not in the bank counts once however many cells name
// it; a removed sound does not count.
TEST_F(PresetsTest, LoadReportsHowManySamplesAreNotLoaded)
{
    const std::string loaded = sequencer->palette[0].sample;
    const std::string legend = "sound.a = [color01 " + loaded + "]\nsound.b = [color02 gone.wav]\n"
                               "sound.c = [color03 also gone.wav]\nsound.d = [color04 unused.wav]\n";
    writeFile("presets/missing.preset",
              presetText(legend, {{0, 0, 'A'}, {1, 1, 'b'}, {2, 2, 'B'}, {3, 3, 'c'}}));
    size_t missing = 0;
    ASSERT_EQ(sequencer->loadFile("presets/missing.preset", missing), "");
    EXPECT_EQ(missing, 2u);
    EXPECT_EQ(sequencer->sounds[3][3].sample, "also gone.wav");
    EXPECT_EQ(sequencer->cells[2][2], 1);
    EXPECT_EQ(sequencer->tempo, 150);
}

TEST_F(PresetsTest, NewPresetTakesTheLowestFreeNumber)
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
    for (const Case& test : cases) {
        fs::remove_all("chosen");
        fs::create_directory("chosen");
        for (const std::string& name : test.existing) {
            if (name.back() == '/')
                fs::create_directory("chosen/" + name);
            else
                writeFile("chosen/" + name, "");
        }
        EXPECT_EQ(Sequencer::newPresetPath("chosen"), "chosen/" + test.expected) << test.existing.size();
    }
    EXPECT_EQ(Sequencer::newPresetPath("nowhere"), "nowhere/preset-01.preset");
}

}  // namespace
