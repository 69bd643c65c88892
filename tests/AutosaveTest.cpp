#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SequencerWorld.h"
#include "TemporaryDirectory.h"
#include "engine/Buttons.h"
#include "preset/Autosave.h"
#include "preset/PresetFile.h"
#include "engine/Song.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// What each autosave file holds, oldest first, as "1:text"; the latest last.
Names history(const fs::path& folder)
{
    Names held;
    for (int n = 1; n <= Autosave::kept; ++n) {
        const std::string path = Autosave::previousPath(folder.string(), n);
        if (fs::exists(path))
            held.push_back(std::to_string(n) + ":" + readAll(path));
    }
    held.push_back("latest:" + readAll(Autosave::latestPath(folder.string())));
    return held;
}

// An autosave as the program makes it: the history first, then the latest.
void autosave(const fs::path& folder, const std::string& text)
{
    Autosave::keepPrevious(folder.string());
    writeAll(Autosave::latestPath(folder.string()), text);
}

}  // namespace

TEST(Autosave, KeepsTheLastFiveBeforeTheLatestOldestFirst)
{
    TemporaryDirectory folder;
    const fs::path& dir = folder.path;
    autosave(dir, "a");
    EXPECT_EQ(history(dir), (Names{"latest:a"}));
    autosave(dir, "b");
    EXPECT_EQ(history(dir), (Names{"5:a", "latest:b"}));
    autosave(dir, "c");
    EXPECT_EQ(history(dir), (Names{"4:a", "5:b", "latest:c"}));
    for (const char* text : {"d", "e", "f", "g"})
        autosave(dir, text);
    EXPECT_EQ(history(dir), (Names{"1:b", "2:c", "3:d", "4:e", "5:f", "latest:g"}));

    // Leaving twice with the same song keeps it once; the older ones stay.
    autosave(dir, "g");
    autosave(dir, "g");
    EXPECT_EQ(history(dir), (Names{"1:c", "2:d", "3:e", "4:f", "5:g", "latest:g"}));

    // A file deleted by hand leaves a gap, which the next one closes before
    // the oldest goes.
    fs::remove(Autosave::previousPath(dir.string(), 3));
    autosave(dir, "h");
    EXPECT_EQ(history(dir), (Names{"1:c", "2:d", "4:f", "5:g", "latest:h"}));
    autosave(dir, "i");
    EXPECT_EQ(history(dir), (Names{"1:c", "2:d", "3:f", "4:g", "5:h", "latest:i"}));
    autosave(dir, "j");
    EXPECT_EQ(history(dir), (Names{"1:d", "2:f", "3:g", "4:h", "5:i", "latest:j"}));
}

TEST(Autosave, NothingToKeepChangesNothing)
{
    TemporaryDirectory folder;
    const fs::path& dir = folder.path;
    Autosave::keepPrevious(dir.string());
    EXPECT_TRUE(fs::is_empty(dir));
    Autosave::keepPrevious((dir / "missing").string());
    EXPECT_TRUE(fs::is_empty(dir));
    fs::create_directory(Autosave::latestPath(dir.string()));
    Autosave::keepPrevious(dir.string());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {

class AutosaveOnLeaving : public SequencerWorld {
protected:
    void SetUp() override
    {
        SequencerWorld::SetUp();
        fs::remove_all("presets");
        fs::create_directory("presets");
    }
};

}  // namespace

// A stray "clear sounds" before leaving: the song from before is the
// newest of the kept ones, right before the latest in the load list, and
// loads as it was.
TEST_F(AutosaveOnLeaving, TheSessionBeforeAStrayClearCanBeLoaded)
{
    Engine& engine = sequencer->engine;
    engine.setCell(3, 4, 1);
    engine.setSound(3, 4, 3);  // the third sound of the palette
    ASSERT_EQ(sequencer->autosave(), "");
    const std::string good = readAll("presets/autosave.preset");
    engine.clearSounds();
    ASSERT_EQ(sequencer->autosave(), "");
    EXPECT_NE(readAll("presets/autosave.preset"), good);
    EXPECT_EQ(readAll("presets/autosave-5.preset"), good);

    sequencer->chooser.open(PresetChooser::Load);
    EXPECT_EQ(sequencer->chooser.rows, (Names{"autosave-5.preset", "autosave.preset"}));
    sequencer->chooser.highlighted = 0;
    sequencer->chooser.press(*sequencer, ButtonStartStop);
    EXPECT_EQ(sequencer->chooser.message, "loaded autosave-5.preset");
    ASSERT_NE(engine.sound(engine.sounds()[3][4]), nullptr);
    EXPECT_EQ(*engine.sound(engine.sounds()[3][4]), engine.palette()[2]);
}
