/*
 * Builds small folders of files, subfolders and links, lists them, and compares the order, type
 * and size of what comes back. A table drives the listing test, with a folder of its own for each
 * row. Failure to open is checked for its exact wording, and the name comparison is also tested by
 * itself, apart from any folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TemporaryDirectory.h"
#include "support/DirectoryLister.h"

namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

class DirectoryListerTest : public testing::Test {
protected:
    // A fresh directory under root holding the given files, subdirectories
    // and symbolic links (name, target).
    fs::path makeDirectory(const std::string& name, const Names& files, const Names& directories,
                           const std::vector<std::pair<std::string, std::string>>& links)
    {
        fs::path path = root / name;
        fs::create_directory(path);
        for (const std::string& file : files) {
            // The four bytes written here are the size that EntriesCarryTypeAndSize expects.
            std::ofstream(path / file) << "data";
        }
        for (const std::string& directory : directories) {
            fs::create_directory(path / directory);
        }
        for (const auto& [link, target] : links) {
            // The target comes first. It is stored as written and resolved from the link's own
            // folder, so sub means the one next to the link, and a target that does not exist is
            // accepted.
            fs::create_symlink(target, path / link);
        }
        return path;
    }

    static Names namesOf(const std::vector<DirectoryEntry>& entries)
    {
        Names names;
        for (const DirectoryEntry& entry : entries) {
            names.push_back(entry.name);
        }
        return names;
    }

    TemporaryDirectory temporary;
    const fs::path& root = temporary.path;
    DirectoryLister lister;
};

struct ListingCase {
    const char* title;
    Names files;
    Names directories;
    std::vector<std::pair<std::string, std::string>> links;
    Names expected;
};

// The order follows from byte values after folding to lower case: underscore is 0x5F, between B at
// 0x42 and b at 0x62, so _hat.wav precedes Bass.wav only when folded. In the kick row the dot,
// 0x2E, sorts before the digits, and 1 before 2, so kick10.wav precedes kick2.wav. Bytes such as
// 0xC3 have to be compared unsigned, or they would be negative and sort first.
const ListingCase listingCases[] = {
    {"empty directory", {}, {}, {}, {".", ".."}},
    {"directories before files", {"alpha.wav"}, {"Zeta"}, {}, {".", "..", "Zeta", "alpha.wav"}},
    {"case is folded", {"c.wav", "B.wav", "a.wav"}, {}, {}, {".", "..", "a.wav", "B.wav", "c.wav"}},
    {"folded capital sorts after underscore", {"Bass.wav", "_hat.wav"}, {}, {}, {".", "..", "_hat.wav", "Bass.wav"}},
    {"digits compare as characters, prefix first",
     {"kick2.wav", "kick10.wav", "kick.wave", "kick.wav"},
     {},
     {},
     {".", "..", "kick.wav", "kick.wave", "kick10.wav", "kick2.wav"}},
    {"dot files are listed", {"b.wav", ".hidden", "1.wav"}, {}, {}, {".", "..", ".hidden", "1.wav", "b.wav"}},
    {"bytes above 0x7F sort after letters", {"\xC3\xA9t\xC3\xA9.wav", "z.wav"}, {}, {}, {".", "..", "z.wav", "\xC3\xA9t\xC3\xA9.wav"}},
    {"directories sorted among themselves",
     {"a.wav"},
     {"snares", "Kicks", "_fx"},
     {},
     {".", "..", "_fx", "Kicks", "snares", "a.wav"}},
    {"link to a directory is a directory", {"a.wav"}, {"sub"}, {{"zlink", "sub"}}, {".", "..", "sub", "zlink", "a.wav"}},
    {"dangling link is a file", {"b.wav"}, {"zdir"}, {{"a.lnk", "missing"}}, {".", "..", "zdir", "a.lnk", "b.wav"}},
};

TEST_F(DirectoryListerTest, ListsDirectoriesFirstInFoldedNameOrder)
{
    int index = 0;
    for (const ListingCase& c : listingCases) {
        SCOPED_TRACE(c.title);
        // The running number keeps the folders apart; a shared one would mix the files of several
        // rows.
        fs::path path = makeDirectory("case" + std::to_string(index++), c.files, c.directories, c.links);
        EXPECT_EQ(namesOf(lister.list(path.string()).value()), c.expected);
    }
}

TEST_F(DirectoryListerTest, EntriesCarryTypeAndSize)
{
    fs::path path = makeDirectory("fields", {"four.wav"}, {"sub"}, {{"dangling", "missing"}});
    std::vector<DirectoryEntry> entries = lister.list(path.string()).value();
    ASSERT_EQ(namesOf(entries), (Names{".", "..", "sub", "dangling", "four.wav"}));
    EXPECT_EQ(entries[0].isDirectory, 1);
    EXPECT_EQ(entries[1].isDirectory, 1);
    EXPECT_EQ(entries[2].isDirectory, 1);
    EXPECT_EQ(entries[3].isDirectory, 0);
    // A link to nothing has no target to measure, so it is listed with size 0 instead of being
    // left out.
    EXPECT_EQ(entries[3].size, 0);
    EXPECT_EQ(entries[4].isDirectory, 0);
    EXPECT_EQ(entries[4].size, 4);
}

TEST_F(DirectoryListerTest, UnopenableDirectorySaysWhy)
{
    const fs::path plain = makeDirectory("plain", {"file.wav"}, {}, {});
    const fs::path locked = makeDirectory("locked", {"a.wav"}, {}, {});
    fs::permissions(locked, fs::perms::none);
    // The message shows the path with a slash added where the folder is missing or unreadable, but
    // as given where it is a file.
    const std::pair<std::string, std::string> cases[] = {
        {(root / "missing").string(), (root / "missing").string() + "/ is missing"},
        {(plain / "file.wav").string(), (plain / "file.wav").string() + " is not a folder"},
        {locked.string(), "couldn't read " + locked.string() + "/: permission denied"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        // Permissions do not bind the superuser.
        if (path == locked.string() && geteuid() == 0)
            continue;
        const auto listed = lister.list(path);
        // This check does not stop the test, so the permissions are given back below even after a
        // failure.
        EXPECT_FALSE(listed.ok());
        EXPECT_EQ(listed.error(), reason);
    }
    // Without these rights an ordinary user could not delete the file inside when the temporary
    // folder is cleared away.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(DirectoryListerNameOrder, IsAStrictOrderOnFoldedBytes)
{
    struct Pair {
        const char* a;
        const char* b;
        bool less;
    };
    // Names that differ only in case, and two empty ones, are less in neither direction. std::sort
    // needs that of its comparison: one that calls equal names less gives undefined behaviour.
    const Pair pairs[] = {
        {"a", "B", true},    {"B", "a", false},  {"A", "a", false}, {"a", "A", false},
        {"kick", "kick.wav", true}, {"kick.wav", "kick", false}, {"", "a", true}, {"", "", false},
        {"_", "B", true},    {"z", "\xC3", true}, {"\xC3", "z", false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " < " + p.b);
        EXPECT_EQ(DirectoryLister::nameLess(p.a, p.b), p.less);
    }
}

}  // namespace
