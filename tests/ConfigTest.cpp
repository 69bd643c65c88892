#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TemporaryDirectory.h"
#include "config/Config.h"

namespace {

using Entries = std::map<std::string, std::string>;

// A config file with the given text in a fresh temporary directory.
class ConfigFile : public testing::Test {
protected:
    std::string write(const std::string& text)
    {
        std::string path = (directory / "config.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TemporaryDirectory temporary;
    const std::filesystem::path& directory = temporary.path;
};

struct RecordCase {
    const char* title;
    std::string text;
    Entries expected;
};

const std::string longValue(2499, 'v');

const RecordCase recordCases[] = {
    {"plain record", "font.size = [12]\n", {{"font.size", "12"}}},
    {"blanks inside the brackets are kept", "k = [ 42 ]\n", {{"k", " 42 "}}},
    {"any character opens the value", "k = (abc]\n", {{"k", "abc"}}},
    {"record split over lines keeps the line breaks",
     "k\n=\n[\nline one\nline two]\nnext = [x]\n",
     {{"k", "\nline one\nline two"}, {"next", "x"}}},
    {"every white space character separates", "a\t=\v[1]\f\rb\r\n=\r[2]", {{"a", "1"}, {"b", "2"}}},
    {"first of two records with one key wins", "k = [first]\nk = [second]\n", {{"k", "first"}}},
    {"keys are case-sensitive", "Key = [A]\nkey = [b]\n", {{"Key", "A"}, {"key", "b"}}},
    {"last record without a final line break", "a = [1]\nb = [2]", {{"a", "1"}, {"b", "2"}}},
    {"end of file ends an open value", "a = [unterminated\nvalue", {{"a", "unterminated\nvalue"}}},
    {"empty value leaves the next record intact", "a = []\nb = [2]\nc = []", {{"a", ""}, {"b", "2"}, {"c", ""}}},
    {"empty value directly followed by a key", "a = []b = [2]", {{"a", ""}, {"b", "2"}}},
    {"missing white space runs key, separator and value together",
     "a=[1]\nb = [2]\n",
     {{"a=[1]", " [2"}}},
    {"overlong value is cut and its rest read as records",
     "long = [" + longValue + "! tail = [t]\nafter = [a]\n",
     {{"long", longValue}, {"tail", "t"}, {"after", "a"}}},
    {"file ending after a key", "a = [1]\ndangling\n", {{"a", "1"}, {"dangling", ""}}},
    {"byte order mark before the first key", "\xEF\xBB\xBF" "font.size = [12]\r\n", {{"font.size", "12"}}},
    {"old Macintosh line ends, also inside a value", "a = [1]\rb = [x\ry]\r", {{"a", "1"}, {"b", "x\ny"}}},
    {"white space only", " \n\t\n", {}},
    {"empty file", "", {}},
};

TEST_F(ConfigFile, ReadsRecords)
{
    for (const RecordCase& c : recordCases) {
        SCOPED_TRACE(c.title);
        Config config(write(c.text));
        EXPECT_EQ(config.load().error(), "");
        EXPECT_EQ(config.entries, c.expected);
    }
}

// Whatever stands in the file's place, load fails the same way a missing
// file does, and never waits.
TEST_F(ConfigFile, FileThatCannotBeReadFailsAndLeavesTableEmpty)
{
    const std::filesystem::path pipe = directory / "pipe.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::pair<const char*, std::string> cases[] = {
        {"missing", (directory / "absent.ini").string()},
        {"directory", directory.string()},
        {"named pipe with no writer", pipe.string()},
        // A regular file whose every read fails.
        {"read error", "/proc/self/mem"},
    };
    for (const auto& [title, path] : cases) {
        SCOPED_TRACE(title);
        Config config(path);
        const Status loaded = config.load();
        EXPECT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().find(path), std::string::npos) << loaded.error();
        EXPECT_EQ(config.filename, path);
        EXPECT_TRUE(config.entries.empty());
    }
}

TEST(ConfigLookup, GetIntConvertsLeadingDecimalAndClamps)
{
    const std::pair<std::string, int> cases[] = {
        {"12", 12},
        {" 42 ", 42},
        {"\n\t7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-7", -7},
        {"+5", 5},
        {"0x10", 0},
        {"010", 10},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"-99999999999999999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Config config("unused");
        config.entries["k"] = text;
        EXPECT_EQ(config.getInt("k"), expected);
    }
}

TEST(ConfigLookup, MissingKeyGivesZeroAndEmptyText)
{
    Config config("unused");
    config.entries["present"] = "5";
    EXPECT_EQ(config.getInt("absent"), 0);
    EXPECT_EQ(config.getString("absent"), "");
    EXPECT_EQ(config.getString("Present"), "");
    EXPECT_EQ(config.getString("present"), "5");
}

}  // namespace
