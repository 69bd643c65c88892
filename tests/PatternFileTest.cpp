/*
 * Checks that pattern text and files are read into the right cells or refused with an exact
 * message, then that the shipped patterns behave as Life demands. The first tests run tables of
 * cases through small helpers which turn a read into a reason string plus a pattern, and a pattern
 * into text that can be compared. The later tests use a fixture that loads a shipped file, stamps
 * it on an engine's grid and steps that grid, comparing sets of living cells. There the order
 * matters: stamp first, take the starting set, then run, since each run advances the same engine.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "TemporaryDirectory.h"
#include "engine/Engine.h"
#include "preset/PatternFile.h"

namespace fs = std::filesystem;

namespace {

// The cells of a pattern, one text row per pattern row, 'O' alive.
std::string picture(const Pattern& pattern)
{
    // Cells are stored row by row, so row r starts at r * width. A pattern without rows gives "",
    // which is how the file tests recognise one that was not filled.
    std::string text;
    for (uint32_t r = 0; r < pattern.height; ++r) {
        for (uint32_t c = 0; c < pattern.width; ++c)
            text += pattern.alive[r * pattern.width + c] ? 'O' : '.';
        text += '\n';
    }
    return text;
}

enum Format { Cells, Rle };

// The reason a pattern is refused, or "" with pattern holding what was read;
// pattern stays as it was on a refusal.
std::string taken(const Result<Pattern>& read, Pattern& pattern)
{
    // The error is returned on success as well, where the tests expect it to be "", so one string
    // comparison covers both outcomes.
    if (read)
        pattern = read.value();
    return read.error();
}

// The limits are width before height, 40 columns by 26 rows, the same order in which the refusal
// messages give them.
std::string parse(Format format, const std::string& text, Pattern& pattern)
{
    return taken(format == Cells ? PatternFile::parseCells(text, 40, 26) : PatternFile::parseRle(text, 40, 26),
                 pattern);
}

// Unlike parse(), this passes no format: the loader has to choose one from the path.
std::string load(const std::string& path, Pattern& pattern)
{
    return taken(PatternFile::load(path, 40, 26), pattern);
}

}  // namespace

TEST(PatternFile, ReadsBothFormats)
{
    // The expected picture of the largest pattern: one full row, 24 dead ones and a last row with
    // a single living cell, 26 rows of 40. The input writes the dead rows as bare line ends, so
    // padding to the widest row is tested too.
    std::string largest = std::string(40, 'O') + "\n";
    for (int row = 1; row < 25; ++row)
        largest += std::string(40, '.') + "\n";
    largest += "O" + std::string(39, '.') + "\n";
    struct Case {
        const char* title;
        Format format;
        std::string text;
        std::string expected;  // as picture() draws it
    };
    // In run lengths b is dead, o alive, $ ends a row and ! ends the pattern, with a count of one
    // when none is written. So "o2$bo$!" in a 2 by 4 header draws "O.", skips one row, draws ".O"
    // and leaves the fourth row dead.
    const Case cases[] = {
        {"plain text with comments, short lines padded", Cells, "!Name: test\n!\n.O\n..O\nOOO\n",
         ".O.\n..O\nOOO\n"},
        {"empty lines inside are dead rows, trailing ones dropped", Cells, "O\n\n\nO  \r\n\n\n", "O\n.\n.\nO\n"},
        {"largest that fits", Cells, std::string(40, 'O') + "\n" + std::string(24, '\n') + "O", largest},
        {"run lengths with counts", Rle, "#N glider\n#C a comment\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n",
         ".O.\n..O\nOOO\n"},
        {"counted row ends leave empty rows; rows end short", Rle, "x=2,y=4\no2$bo$\n!", "O.\n..\n.O\n..\n"},
        {"lines broken anywhere between runs, text after the end", Rle,
         "x = 4, y = 1, rule = b3/s23\n2o\r\nb\no! anything after\nthe end", "OO.O\n"},
        {"old rule spelling", Rle, "x = 1, y = 1, rule = 23/3\no!", "O\n"},
        {"plain text after a byte order mark", Cells, "\xEF\xBB\xBF.O\nO.\n", ".O\nO.\n"},
        {"run lengths after a byte order mark", Rle, "\xEF\xBB\xBF#N dot\nx = 1, y = 1\no!", "O\n"},
        {"plain text with old Macintosh line ends", Cells, "!Name: x\r.O\r\rO\r", ".O\n..\nO.\n"},
        {"run lengths with old Macintosh line ends", Rle, "#N x\rx = 2, y = 2\ro$\rbo!\r", "O.\n.O\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        Pattern pattern;
        // A refusal ends the test here, so the checks below only see a pattern that was read.
        ASSERT_EQ(parse(test.format, test.text, pattern), "");
        EXPECT_EQ(pattern.alive.size(), size_t{pattern.width} * pattern.height);
        EXPECT_EQ(picture(pattern), test.expected);
    }
}

TEST(PatternFile, RefusesMalformedPatternsAndChangesNothing)
{
    struct Case {
        const char* title;
        Format format;
        std::string text;
        std::string message;
    };
    // The huge numbers guard against wrapping: 4294967297 is 2^32 + 1 and would pass for a single
    // row end in 32 bits, while 99999999999999999999 does not fit in 64 bits either. The binary
    // case gives its length explicitly because a string built from the bare literal would stop at
    // the zero byte. The messages count lines from 1, comments and header included.
    const Case cases[] = {
        {"plain text: unknown cell", Cells, "!c\n.O.\n.*.\n", "line 3: unknown cell '*'"},
        {"plain text: binary", Cells, std::string("O\0O", 3), "line 1: unknown cell 0x00"},
        {"plain text: only comments", Cells, "!Name: nothing\n", "the pattern is empty"},
        {"plain text: too wide", Cells, std::string(41, 'O'), "pattern is 41 by 1, too large: the grid holds 40 by 26"},
        {"plain text: too tall", Cells, std::string(26, '\n') + "O",
         "pattern is 1 by 27, too large: the grid holds 40 by 26"},
        {"plain text: too tall in old Macintosh lines", Cells, std::string(26, '\r') + "O",
         "pattern is 1 by 27, too large: the grid holds 40 by 26"},
        {"run lengths: no header", Rle, "#C only a comment\n", "no header 'x = WIDTH, y = HEIGHT'"},
        {"run lengths: header without y", Rle, "x = 3\n3o!", "line 1: want the header 'x = WIDTH, y = HEIGHT'"},
        {"run lengths: header with letters", Rle, "x = 3a, y = 1\n3o!",
         "line 1: want the header 'x = WIDTH, y = HEIGHT'"},
        {"run lengths: other rule", Rle, "x = 3, y = 1, rule = B36/S23\n3o!",
         "line 1: rule B36/S23 is not Life (B3/S23)"},
        {"run lengths: bounded grid rule", Rle, "x = 3, y = 1, rule = B3/S23:T40,26\n3o!",
         "line 1: rule B3/S23:T40,26 is not Life (B3/S23)"},
        {"run lengths: too large, checked before reading", Rle, "x = 48, y = 10\n!",
         "pattern is 48 by 10, too large: the grid holds 40 by 26"},
        {"run lengths: huge header", Rle, "x = 99999999999999999999, y = 1\n!",
         "pattern is more than 999999999 by 1, too large: the grid holds 40 by 26"},
        {"run lengths: huge header, both sides", Rle, "x = 1000000000, y = 4294967296\n!",
         "pattern is more than 999999999 by more than 999999999, too large: the grid holds 40 by 26"},
        {"run lengths: empty", Rle, "x = 0, y = 0\n!", "the pattern is empty"},
        {"run lengths: row longer than x", Rle, "x = 3, y = 2\n3o$4o!", "line 2: row 2 longer than x = 3"},
        {"run lengths: huge count", Rle, "x = 3, y = 2\n99999999999999999999o!", "line 2: row 1 longer than x = 3"},
        {"run lengths: more rows than y", Rle, "x = 3, y = 2\no$o$o!", "line 2: more than y = 2 rows"},
        {"run lengths: huge row skip", Rle, "x = 3, y = 2\n4294967297$o!", "line 2: more than y = 2 rows"},
        {"run lengths: multi-state cell", Rle, "x = 3, y = 1\n2A!", "line 2: multi-state cell 'A' is not Life"},
        {"run lengths: unknown character", Rle, "x = 3, y = 1\nz!", "line 2: unknown character 'z'"},
        {"run lengths: count at the end of a line", Rle, "x = 3, y = 1\n2\no!", "line 2: a count without a cell"},
        {"run lengths: no end mark", Rle, "x = 3, y = 1\n3o\n", "the pattern ends without '!'"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        // Starts from a living 1 by 1 pattern rather than an empty one, so that a refusal which
        // cleared or partly overwrote it would show.
        Pattern pattern;
        pattern.width = 1;
        pattern.height = 1;
        pattern.alive = {1};
        EXPECT_EQ(parse(test.format, test.text, pattern), test.message);
        EXPECT_EQ(pattern.width, 1u);
        EXPECT_EQ(pattern.height, 1u);
        EXPECT_EQ(pattern.alive, std::vector<uint8_t>{1});
    }
}

// Life programs write Conway's rule in several ways; any of them loads, and
// any other rule is refused by the rule it reads.
TEST(PatternFile, TakesLifeInEverySpellingAndNothingElse)
{
    // Accepted are either order of the two halves, either letter case, digits swapped or repeated,
    // a missing slash between lettered halves, and the form without letters, which puts survival
    // first.
    for (const char* rule : {"B3/S23", "B3/S32", "B3S23", "S23/B3", "S32B3", "b3/s23", "s23b3", "B3/s23", "23/3",
                             "32/3", "B33/S223"}) {
        SCOPED_TRACE(rule);
        Pattern pattern;
        EXPECT_EQ(parse(Rle, "x = 1, y = 1, rule = " + std::string(rule) + "\no!", pattern), "");
    }
    // Without letters the order carries the meaning: "3/23" is survival on 3 and birth on 2 or 3,
    // another rule than "23/3". The message must quote the rule exactly as it was written.
    for (const char* rule : {"B3/S2", "B3/S234", "B36/S23", "B3", "S23", "B/S23", "3/23", "23/", "/3", "23/3/",
                             "B3//S23", "B3/S23/", "/B3/S23", "B3/B3", "S23/S23", "B3/S2/3", "3B/S23", "B3/S23:T40,26",
                             "B3/S29", "B3 S23", "Life", "B3-S23"}) {
        SCOPED_TRACE(rule);
        Pattern pattern;
        EXPECT_EQ(parse(Rle, "x = 1, y = 1, rule = " + std::string(rule) + "\no!", pattern),
                  "line 1: rule " + std::string(rule) + " is not Life (B3/S23)");
    }
}

TEST(PatternFile, LoadsByTheFileEnding)
{
    TemporaryDirectory temporary;
    const fs::path& dir = temporary.path;
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before anything is loaded.
    std::ofstream(dir / "dot.cells") << "O";
    std::ofstream(dir / "DOT.RLE") << "x = 2, y = 1\nbo!";
    std::ofstream(dir / "dot.txt") << "O";
    // Opening a pipe for reading normally waits for a writer, and none comes here. The loader must
    // therefore refuse it by its file type, or the test would hang.
    ASSERT_EQ(mkfifo((dir / "pipe.rle").c_str(), 0600), 0);
    struct Case {
        std::string name;
        std::string message;
        std::string expected;
    };
    // The ending is matched in either letter case. A missing file is reported as missing even when
    // its ending is unknown, so "missing.txt" and "dot.txt" get different messages.
    const Case cases[] = {
        {"dot.cells", "", "O\n"},
        {"DOT.RLE", "", ".O\n"},
        {"dot.txt", (dir / "dot.txt").string() + " is neither a .preset song nor a .cells or .rle pattern", ""},
        {"missing.txt", "couldn't read " + (dir / "missing.txt").string() + ": no such file or directory", ""},
        {"no-ending", "couldn't read " + (dir / "no-ending").string() + ": no such file or directory", ""},
        {"pipe.rle", (dir / "pipe.rle").string() + " is not a regular file", ""},
        {"missing.cells", "couldn't read " + (dir / "missing.cells").string() + ": no such file or directory", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Pattern pattern;
        EXPECT_EQ(load((dir / test.name).string(), pattern), test.message);
        EXPECT_EQ(picture(pattern), test.expected);
    }
}

namespace {

using LiveSet = std::set<std::pair<int, int>>;

// The shipped patterns, stamped on the program's 26 by 40 torus and run
// with its own Life step.
class ShippedPattern : public testing::Test {
protected:
    // Loads the shipped presets/NAME, clears the grid and stamps the pattern
    // with its top-left corner at (row, col), wrapping.
    void stamp(const std::string& name, int row, int col)
    {
        Pattern pattern;
        const fs::path path = fs::path(GLIDERBEAT_SOURCE_DIR) / "assets" / "presets" / name;
        ASSERT_EQ(load(path.string(), pattern), "");
        // The cases of one test share the engine, so cells left by the previous pattern would
        // otherwise mix with the new one.
        engine.clearCells();
        // The cursor is what places the pattern: stampPattern() takes no position of its own.
        engine.setCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(col));
        ASSERT_EQ(engine.stampPattern(pattern).error(), "");
    }

    // The set is ordered by row and then column, which the sorted-range algorithms in the gun test
    // rely on.
    LiveSet live() const
    {
        LiveSet result;
        for (int r = 0; r < 26; ++r)
            for (int c = 0; c < 40; ++c)
                if (engine.cells()[r][c])
                    result.insert({r, c});
        return result;
    }

    void run(int generations)
    {
        for (int k = 0; k < generations; ++k)
            engine.nextGeneration();
    }

    static LiveSet shifted(const LiveSet& cells, int rows, int cols)
    {
        // The grid size is added before the remainder because % keeps the sign in C++: a shift of
        // -1 from row 0 gives 25, not -1. A shift of 1 from row 25 gives 52 % 26 = 0.
        LiveSet result;
        for (const auto& [r, c] : cells)
            result.insert({(r + rows + 26) % 26, (c + cols + 40) % 40});
        return result;
    }

    // The framework builds a new fixture for every test, so each starts with its own engine.
    Engine engine{StartValues(), {}};
};

}  // namespace

// Each comes back to its own shape, moved as it is known to move, and not
// earlier than its period.
TEST_F(ShippedPattern, BehavesAsKnown)
{
    struct Case {
        const char* file;
        int row, col;
        int period;
        int rows, cols;  // how far it has moved after one period
    };
    // The glider at row 24, column 38 covers rows 24, 25 and 0 and columns 38, 39 and 0, so both
    // the stamp and the Life step must wrap for it to survive.
    const Case cases[] = {
        {"glider.cells", 3, 5, 4, 1, 1},
        {"glider.cells", 24, 38, 4, 1, 1},  // across the corner of the torus
        {"lightweight-spaceship.rle", 10, 36, 4, 0, 2},
        {"pulsar.cells", 6, 13, 3, 0, 0},
        {"pentadecathlon.rle", 11, 15, 15, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.file) + " at row " + std::to_string(test.row));
        stamp(test.file, test.row, test.col);
        const LiveSet start = live();
        ASSERT_FALSE(start.empty());
        // For period 4 this checks generations 1 to 3, and the step after the loop makes the
        // fourth. Without it a pattern with a shorter period, or one that stands still, could
        // pass.
        for (int generation = 1; generation < test.period; ++generation) {
            run(1);
            EXPECT_NE(live(), start) << "generation " << generation;
        }
        run(1);
        EXPECT_EQ(live(), shifted(start, test.rows, test.cols));
    }
}

// After one period the gun is back in its own shape, and the only other
// living cells are one glider on its way.
TEST_F(ShippedPattern, GliderGunEmitsOneGliderEvery30Generations)
{
    stamp("glider-gun.rle", 0, 0);
    const LiveSet gun = live();
    run(30);
    const LiveSet after = live();
    // Must hold before the subtraction below: only if the whole gun is back are the remaining
    // cells just what it has emitted.
    ASSERT_TRUE(std::includes(after.begin(), after.end(), gun.begin(), gun.end()));
    LiveSet emitted;
    std::set_difference(after.begin(), after.end(), gun.begin(), gun.end(),
                        std::inserter(emitted, emitted.end()));
    // A glider has five living cells in each of its phases, so the count holds whichever phase it
    // is in.
    ASSERT_EQ(emitted.size(), 5u);

    // The new cells are put alone on the grid, so that the gun can neither disturb them nor add to
    // the result. Four generations are one glider period, after which the same shape must lie one
    // row down and one column right; five cells of another shape would fail.
    engine.clearCells();
    for (const auto& [r, c] : emitted)
        engine.setCell(r, c, 1);
    run(4);
    EXPECT_EQ(live(), shifted(emitted, 1, 1)) << "the new cells are a glider flying down and right";
}
