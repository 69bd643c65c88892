/*
 * Checks the settings reader in two halves. The fixture tests write real files, load them and
 * compare the entries read and the problems noted. The lookup tests load nothing and put text
 * straight into the entries, so that only the lookup and conversion are in play. Together they fix
 * that a bad line costs only itself, that an unreadable file is an error rather than an empty
 * config, and that a missing key gives a default instead of failing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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
        // The unnamed stream closes at the end of the statement, so the text is written out before
        // the path is returned. Each call replaces the file of the one before.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TemporaryDirectory temporary;
    // Refers into temporary, which therefore has to be declared, and so built, first.
    const std::filesystem::path& directory = temporary.path;
};

using Lines = std::vector<std::string>;

struct RecordCase {
    const char* title;
    std::string text;
    Entries expected;
    Lines problems;  // after "<file> line "
};

// "long = [" and "]" around it make a line of 4096 characters.
const std::string longValue(4096 - 9, 'v');

// longValue has to stay above this table, since objects in one source file are built in the order
// they are defined. In the row on tabs and other blanks, the form feed after [1] is a trailing
// blank and the carriage return ends the line, so b starts a line of its own. A repeated key is
// dropped without a problem being noted, whereas a refused line is noted by its number, counted
// from 1.
const RecordCase recordCases[] = {
    {"plain record", "font.size = [12]\n", {{"font.size", "12"}}, {}},
    {"blanks inside the brackets are kept", "k = [ 42 ]\n", {{"k", " 42 "}}, {}},
    {"any character opens the value", "k = (abc]\n", {{"k", "abc"}}, {}},
    {"tabs and other blanks separate", "a\t=\v[1]\f\rb \t= [2]", {{"a", "1"}, {"b", "2"}}, {}},
    {"first of two records with one key wins", "k = [first]\nk = [second]\n", {{"k", "first"}}, {}},
    {"keys are case-sensitive", "Key = [A]\nkey = [b]\n", {{"Key", "A"}, {"key", "b"}}, {}},
    {"last record without a final line break", "a = [1]\nb = [2]", {{"a", "1"}, {"b", "2"}}, {}},
    {"empty values", "a = []\nb = [2]\nc = []", {{"a", ""}, {"b", "2"}, {"c", ""}}, {}},
    {"byte order mark before the first key", "\xEF\xBB\xBF" "font.size = [12]\r\n", {{"font.size", "12"}}, {}},
    {"old Macintosh line ends", "a = [1]\rb = [x]\r", {{"a", "1"}, {"b", "x"}}, {}},
    {"comments and blank lines are quiet",
     "# classic voices\n\n  # indented\n \t\n# voices.mode = [tracks]\nvoices.mode = [classic]\n",
     {{"voices.mode", "classic"}}, {}},
    {"white space only", " \n\t\n", {}, {}},
    {"empty file", "", {}, {}},
    // Each line that is no setting costs itself alone: the next line's
    // setting is read.
    {"a word alone", "hello\nvoices.mode = [classic]\n", {{"voices.mode", "classic"}}, {"1: not a setting, skipped"}},
    {"a second closing bracket", "voices.mode = [classic]]\nmaster.level = [-24]\n", {{"master.level", "-24"}},
     {"1: not a setting, skipped"}},
    {"text after the value", "voices.mode = [classic] x\nmaster.level = [-24]\n", {{"master.level", "-24"}},
     {"1: not a setting, skipped"}},
    {"a value that does not close on its line", "a = [open\nb = [2]\n", {{"b", "2"}}, {"1: not a setting, skipped"}},
    {"a setting split over lines", "k\n=\n[v]\nnext = [x]\n", {{"next", "x"}},
     {"1: not a setting, skipped", "2: not a setting, skipped", "3: not a setting, skipped"}},
    {"two settings on one line", "a = []b = [2]\nc = [3]", {{"c", "3"}}, {"1: not a setting, skipped"}},
    {"missing blanks", "a=[1]\nb = [2]\n", {{"b", "2"}}, {"1: not a setting, skipped"}},
    {"a key at the end", "a = [1]\ndangling\n", {{"a", "1"}}, {"2: not a setting, skipped"}},
    {"the longest line is read", "long = [" + longValue + "]\nafter = [a]\n", {{"long", longValue}, {"after", "a"}},
     {}},
    {"a longer line is refused whole", "long = [" + longValue + "v]\nfont.name = [a.ttf]\n",
     {{"font.name", "a.ttf"}}, {"1: longer than 4096 characters, skipped"}},
};

TEST_F(ConfigFile, ReadsOneSettingALine)
{
    for (const RecordCase& c : recordCases) {
        SCOPED_TRACE(c.title);
        const std::string path = write(c.text);
        Config config(path);
        // Skipped lines do not make load fail; they show only in problems.
        EXPECT_EQ(config.load().error(), "");
        EXPECT_EQ(config.entries, c.expected);
        Lines problems;
        for (const std::string& problem : c.problems)
            problems.push_back(path + " line " + problem);
        EXPECT_EQ(config.problems, problems);
    }
}

// Whatever stands in the file's place, load fails the same way a missing
// file does, and never waits.
TEST_F(ConfigFile, FileThatCannotBeReadFailsAndLeavesTableEmpty)
{
    const std::filesystem::path pipe = directory / "pipe.ini";
    // Opening a pipe for reading normally blocks until somebody opens it for writing, so a plain
    // open would hang this test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The file /proc/self/mem can be opened, but a read from its start fails because address 0 is
    // not mapped, so there the failure comes after the open.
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
    // Reading stops at the first character that is no digit: 0x10 gives 0, and 010 is decimal 10,
    // not octal 8. One past either limit clamps to it, and the rows of many nines overflow even 64
    // bits. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int
    // before the minus is applied.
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
    // Zero also comes from text with no number in it, so a caller cannot tell the two apart by
    // getInt alone.
    EXPECT_EQ(config.getInt("absent"), 0);
    EXPECT_EQ(config.getString("absent"), "");
    EXPECT_EQ(config.getString("Present"), "");
    EXPECT_EQ(config.getString("present"), "5");
}

}  // namespace
