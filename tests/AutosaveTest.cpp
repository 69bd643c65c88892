#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// An autosave as the program makes it when it is left.
void autosave(const fs::path& folder, const std::string& text)
{
    const Status written = Autosave::write(folder.string(), text);
    EXPECT_EQ(written.error(), "");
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

TEST(Autosave, NothingToKeepKeepsNothing)
{
    TemporaryDirectory folder;
    const fs::path& dir = folder.path;
    // A folder deleted by hand comes back.
    autosave(dir / "missing", "a");
    EXPECT_EQ(history(dir / "missing"), (Names{"latest:a"}));
    // What cannot be replaced stays as it was, with nothing beside it.
    fs::create_directory(Autosave::latestPath(dir.string()));
    EXPECT_EQ(Autosave::write(dir.string(), "b").error(),
              "couldn't write " + Autosave::latestPath(dir.string()) + ": is a directory");
    EXPECT_TRUE(fs::is_directory(Autosave::latestPath(dir.string())));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

namespace {

// A small card: a tmpfs of 16 pages mounted over a fresh folder.
class SmallCard : public testing::Test {
protected:
    void SetUp() override
    {
        card = (temporary.path / "presets").string();
        fs::create_directory(card);
        mounted = mount("tmpfs", card.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted)
            GTEST_SKIP() << "this user cannot mount a small file system";
    }

    void TearDown() override
    {
        if (mounted)
            umount2(card.c_str(), MNT_DETACH);
    }

    // Fills the card until pages pages are free.
    void leaveFree(unsigned long pages)
    {
        struct statvfs status;
        ASSERT_EQ(statvfs(card.c_str(), &status), 0);
        ASSERT_GE(status.f_bavail, pages);
        writeAll(fs::path(card) / "filler", std::string((status.f_bavail - pages) * status.f_frsize, 'f'));
        ASSERT_EQ(statvfs(card.c_str(), &status), 0);
        ASSERT_EQ(status.f_bavail, pages);
    }

    TemporaryDirectory temporary;
    std::string card;
    bool mounted = false;
};

// A song of three quarters of a page, different for each name.
std::string song(const std::string& name)
{
    return name + std::string(3000, '.');
}

}  // namespace

// The history never takes the room the song being left needs: with one page
// free the history moves by renaming and the new song takes the page; with
// none, the oldest kept songs give theirs up.
TEST_F(SmallCard, TheSongBeingLeftWinsOverTheHistory)
{
    autosave(card, song("old"));
    leaveFree(1);
    autosave(card, song("new"));
    EXPECT_EQ(history(card), (Names{"5:" + song("old"), "latest:" + song("new")}));

    fs::remove(fs::path(card) / "filler");
    for (const char* name : {"b", "c", "d", "e", "f"})
        autosave(card, song(name));
    leaveFree(0);
    autosave(card, song("g"));
    const Names kept = history(card);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.back(), "latest:" + song("g"));
    EXPECT_EQ(kept[kept.size() - 2], "5:" + song("f"));
}

// Two copies of the program sharing one folder, each leaving with its own
// song at the same moment: both songs are kept, every time.
TEST(Autosave, TwoCopiesLeavingTogetherKeepBothSongs)
{
    TemporaryDirectory folder;
    const std::string dir = folder.path.string();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::string songs[] = {"first " + std::to_string(round), "second " + std::to_string(round)};
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t copies[2];
        for (int k = 0; k < 2; ++k) {
            copies[k] = fork();
            if (copies[k] == 0) {
                close(start[1]);
                char go;
                [[maybe_unused]] const ssize_t got = read(start[0], &go, 1);  // returns when the pipe closes
                _exit(Autosave::write(dir, songs[k]).ok() ? 0 : 1);
            }
        }
        close(start[0]);
        close(start[1]);
        for (const pid_t copy : copies) {
            int status = 0;
            waitpid(copy, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        Names held = history(dir);
        for (std::string& entry : held)
            entry = entry.substr(entry.find(':') + 1);
        for (const std::string& left : songs)
            EXPECT_NE(std::find(held.begin(), held.end(), left), held.end()) << left;
    }
}
