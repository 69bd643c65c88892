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
#include "preset/PatternFile.h"
#include "preset/PresetFile.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> headless = {{"SDL_VIDEODRIVER", "dummy"},
                                                     {"SDL_AUDIODRIVER", "dummy"}};

// The reader's own message for a file, as the program meets it.
std::string readerMessage(const std::string& file)
{
    Song song(26, 40);
    Pattern pattern;
    return file.size() > 7 && file.compare(file.size() - 7, 7, ".preset") == 0
               ? PresetFile::load(file, song)
               : PatternFile::load(file, pattern, 40, 26);
}

}  // namespace

class CommandLineTest : public testing::Test {
protected:
    RunDirectory run;
};

// The file is read once everything is built, so start-up prints its usual
// lines; then one line on standard error names the file and the problem,
// and the program ends with status 2 without going through its exit.
TEST_F(CommandLineTest, AFileThatCannotBeLoadedEndsTheProgramWithStatusTwo)
{
    std::ofstream("bad.preset") << "gliderbeat preset 9\n";
    std::ofstream("wide.rle") << "x = 41, y = 1\n41o!\n";
    struct Case {
        std::string file;
        bool messageNamesFile;  // the messages about opening a file name it themselves
    };
    const Case cases[] = {
        {"presets/none.preset", true},
        {"bad.preset", false},
        {"wide.rle", false},
        {"notes.txt", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const std::string message = readerMessage(test.file);
        ASSERT_NE(message, "");
        ProgramRun program(run.path, headless, {test.file});
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status)) << program.out() << program.err();
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(program.err(), test.messageNamesFile
                                     ? "error: " + message + "\n"
                                     : "error: couldn't load '" + test.file + "': " + message + "\n");
        ASSERT_FALSE(program.outLines().empty());
        EXPECT_EQ(program.outLines().back(), "pattern 0 created.");
    }
}

TEST_F(CommandLineTest, ALoadableFileStartsTheProgramAsUsual)
{
    for (const char* file : {"presets/heartbeat.preset", "presets/glider-gun.rle"}) {
        ProgramRun program(run.path, headless, {file});
        ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
        EXPECT_EQ(program.wait(std::chrono::seconds(1)), -1) << file << ": " << program.err();
        EXPECT_EQ(program.err(), "");
        program.signal(SIGTERM);
        program.wait();
    }
}

TEST_F(CommandLineTest, MoreThanOneArgumentOrAnUnknownOptionIsRefusedBeforeAnythingStarts)
{
    const std::vector<std::string> cases[] = {
        {"presets/heartbeat.preset", "presets/glider.cells"},
        {"-x"},
        {"--helpful"},
        {"--version", "presets/heartbeat.preset"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments[0]);
        ProgramRun program(run.path, headless, arguments);
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(program.err(), "usage: gliderbeat [FILE]\n");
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
