#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "SequencerWorld.h"
#include "app/StartSong.h"
#include "preset/Autosave.h"
#include "preset/PresetFile.h"
#include "preset/PresetFolder.h"

namespace {

class StartSongTest : public SequencerWorld {
protected:
    // The living cells of a song file, as this grid holds them.
    std::vector<int32_t> cellsOf(const std::string& path)
    {
        Song song(sequencer->engine.rows(), sequencer->engine.cols());
        EXPECT_EQ(PresetFile::load(path, song).error(), "");
        return song.cells.data;
    }

    bool gridEmpty() const
    {
        const std::vector<int32_t>& cells = sequencer->engine.cells().data;
        return std::count(cells.begin(), cells.end(), 1) == 0;
    }

    // Opened stopped, with nothing to undo before it.
    void expectFreshStart()
    {
        EXPECT_FALSE(sequencer->engine.isRunning());
        EXPECT_FALSE(sequencer->engine.stepped());
        sequencer->engine.undo();
        EXPECT_EQ(sequencer->status.text(), "nothing to undo");
    }
};

}  // namespace

// The very first start has no autosave: the shipped song, which plays at
// once, stands ready.
TEST_F(StartSongTest, TheFirstStartOpensTheShippedSong)
{
    ASSERT_FALSE(std::filesystem::exists(Autosave::latestPath(presetFolder)));
    EXPECT_EQ(StartSong::open(*sequencer, "last"), "");
    const std::vector<int32_t> shipped = cellsOf(StartSong::firstSong);
    EXPECT_GT(std::count(shipped.begin(), shipped.end(), 1), 0);
    EXPECT_EQ(sequencer->engine.cells().data, shipped);
    expectFreshStart();
}

// A later start reopens the song left at the last quit, with the cursor
// where it stood; a cursor the grid cannot hold, or none kept, leaves it
// in the corner.
TEST_F(StartSongTest, ALaterStartReopensTheSongLeftWithItsCursor)
{
    Song left(sequencer->engine.rows(), sequencer->engine.cols());
    ASSERT_EQ(PresetFile::load("presets/heartbeat.preset", left).error(), "");
    ASSERT_EQ(Autosave::save(presetFolder, left).error(), "");
    const struct {
        int row;
        int column;
        bool kept;
        int expectedRow;
        int expectedColumn;
    } cases[] = {
        {12, 31, true, 12, 31},
        {25, 39, true, 25, 39},
        {26, 3, true, 0, 0},
        {4, 4, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        std::filesystem::remove(Autosave::cursorPath(presetFolder));
        if (c.kept) {
            Cursor cursor;
            cursor.setRow(static_cast<uint8_t>(c.row));
            cursor.setColumn(static_cast<uint8_t>(c.column));
            ASSERT_EQ(Autosave::saveCursor(presetFolder, cursor).error(), "");
        }
        sequencer->engine.setCursor(0, 0);
        EXPECT_EQ(StartSong::open(*sequencer, "last"), "");
        EXPECT_EQ(sequencer->engine.cells().data, left.cells.data);
        EXPECT_EQ(sequencer->engine.cursor().row, c.expectedRow);
        EXPECT_EQ(sequencer->engine.cursor().column, c.expectedColumn);
        expectFreshStart();
    }
}

TEST_F(StartSongTest, EmptyKeepsTheEmptyGridAndAFileNamesItsSong)
{
    EXPECT_EQ(StartSong::open(*sequencer, "empty"), "");
    EXPECT_TRUE(gridEmpty());
    EXPECT_EQ(StartSong::open(*sequencer, "presets/pulsar-hats.preset"), "");
    EXPECT_EQ(sequencer->engine.cells().data, cellsOf("presets/pulsar-hats.preset"));
    expectFreshStart();
}

// A song that cannot be read is one line, and the grid stays empty.
TEST_F(StartSongTest, ASongThatCannotBeReadGivesOneLineAndTheEmptyGrid)
{
    const std::string missing = StartSong::open(*sequencer, "presets/gone.preset");
    EXPECT_EQ(missing.rfind("error: ", 0), 0u) << missing;
    EXPECT_NE(missing.find("presets/gone.preset"), std::string::npos) << missing;
    EXPECT_TRUE(gridEmpty());

    std::ofstream(Autosave::latestPath(presetFolder)) << "gliderbeat preset 1\ngrid = [\nOO?\n]\n";
    const std::string garbled = StartSong::open(*sequencer, "last");
    EXPECT_EQ(garbled.rfind("error: couldn't load 'presets/autosave.preset': line ", 0), 0u) << garbled;
    EXPECT_EQ(garbled.find('\n'), std::string::npos);
    EXPECT_TRUE(gridEmpty());
}
