#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "ProgramRun.h"
#include "RunDirectory.h"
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

TEST_F(CommandLineTest, MoreThanOneArgumentIsRefusedBeforeAnythingStarts)
{
    ProgramRun program(run.path, headless, {"presets/heartbeat.preset", "presets/glider.cells"});
    const int status = program.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(program.err(), "usage: gliderbeat [FILE]\n");
    EXPECT_EQ(program.out(), "");
}
