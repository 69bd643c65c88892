#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TemporaryDirectory.h"
#include "preset/Autosave.h"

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
