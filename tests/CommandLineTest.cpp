/*
 * Runs the built program as a child process and judges it from outside, by its wait status, its
 * standard output and its standard error. Each run gets a folder, the variables that keep SDL off
 * real devices, and the arguments under test. Most tests share a fixture that supplies a run
 * directory, while the last uses an empty folder. They pin status 2 for a refused argument or
 * file, status 0 for help and version, and the exact error text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "RunDirectory.h"
#include "TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

// SDL takes its driver names from these two variables, and its dummy drivers need neither a screen
// nor a sound card.
const std::map<std::string, std::string> headless = {{"SDL_VIDEODRIVER", "dummy"},
                                                     {"SDL_AUDIODRIVER", "dummy"}};

}  // namespace

class CommandLineTest : public testing::Test {
protected:
    // The tests write files by relative name and start the program in run.path, so both must mean
    // the same folder.
    RunDirectory run;
};

// The file is read once everything is built, so start-up prints its usual
// lines; then one line on standard error names the file and the problem,
// and the program ends with status 2 without going through its exit.
TEST_F(CommandLineTest, AFileThatCannotBeLoadedEndsTheProgramWithStatusTwo)
{
    std::ofstream("bad.preset") << "gliderbeat preset 9\n";
    // The run count puts 41 cells in one row, one more than the grid's 40 columns.
    std::ofstream("wide.rle") << "x = 41, y = 1\n41o!\n";
    // This width overflows even 64 bits, and the expected message then says more than 999999999
    // instead of a wrapped number.
    std::ofstream("huge.rle") << "x = 99999999999999999999, y = 1\no!\n";
    // A lone O would do as a .cells row, so it is the name's ending that gets this file refused.
    std::ofstream("notes.txt") << "O\n";
    struct Case {
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"presets/none.preset", "error: couldn't read presets/none.preset: no such file or directory"},
        {"nonexistent", "error: couldn't read nonexistent: no such file or directory"},
        {"notes.txt", "error: notes.txt is neither a .preset song nor a .cells or .rle pattern"},
        {"bad.preset", "error: couldn't load 'bad.preset': line 1: unknown preset version 9"},
        {"wide.rle", "error: couldn't load 'wide.rle': pattern is 41 by 1, too large: the grid holds 40 by 26"},
        {"huge.rle",
         "error: couldn't load 'huge.rle': pattern is more than 999999999 by 1, too large: the grid holds 40 by 26"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        ProgramRun program(run.path, headless, {test.file});
        const int status = program.wait();
        // WEXITSTATUS means something only after a normal exit; a child killed by a signal stops
        // the test here with its output shown.
        ASSERT_TRUE(WIFEXITED(status)) << program.out() << program.err();
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(program.err(), test.error + "\n");
        ASSERT_FALSE(program.outLines().empty());
        EXPECT_EQ(program.outLines().back(), "pattern 0 created.");
    }
}

TEST_F(CommandLineTest, ALoadableFileStartsTheProgramAsUsual)
{
    for (const char* file : {"presets/heartbeat.preset", "presets/glider-gun.rle"}) {
        ProgramRun program(run.path, headless, {file});
        ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
        // A result of -1 means the second ran out with the program still running, which is what
        // success looks like here.
        EXPECT_EQ(program.wait(std::chrono::seconds(1)), -1) << file << ": " << program.err();
        EXPECT_EQ(program.err(), "");
        program.signal(SIGTERM);
        program.wait();
    }
}

TEST_F(CommandLineTest, MoreThanOneArgumentOrAnUnknownOptionIsRefusedBeforeAnythingStarts)
{
    // The last case shows that the count is judged before any option is acted on, since --version
    // alone would answer with status 0. The --helpful case shows that an option has to match
    // whole, not just by its beginning.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"presets/heartbeat.preset", "presets/glider.cells"}, "want at most one file, not 2 arguments"},
        {{"-x"}, "unknown option '-x'"},
        {{"--helpful"}, "unknown option '--helpful'"},
        {{"--version", "presets/heartbeat.preset"}, "want at most one file, not 2 arguments"},
    };
    for (const auto& [arguments, wrong] : cases) {
        SCOPED_TRACE(arguments[0]);
        ProgramRun program(run.path, headless, arguments);
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(program.err(), "gliderbeat: " + wrong + "\nusage: gliderbeat [FILE]\n");
        // Start-up prints to standard output, so an empty one shows that the refusal came first.
        EXPECT_EQ(program.out(), "");
    }
}

// Both answer without starting anything, so they work in a folder that
// holds no run directory at all.
TEST(CommandLine, HelpAndVersionPrintAndExitWithoutStarting)
{
    TemporaryDirectory empty;
    ProgramRun version(empty.path, headless, {"--version"});
    int status = version.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(version.out(), "gliderbeat " GLIDERBEAT_VERSION "\n");
    EXPECT_EQ(version.err(), "");

    ProgramRun help(empty.path, headless, {"--help"});
    status = help.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto lines = help.outLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "usage: gliderbeat [FILE]");
    EXPECT_NE(help.out().find("--version"), std::string::npos);
    EXPECT_EQ(help.err(), "");
    // Nothing but the captured output was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(empty.path), fs::directory_iterator()), 2);
}
