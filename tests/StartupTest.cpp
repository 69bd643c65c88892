#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ProgramRun.h"
#include "RunDirectory.h"
#include "app/Shutdown.h"
#include "support/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> headless = {{"SDL_VIDEODRIVER", "dummy"},
                                                     {"SDL_AUDIODRIVER", "dummy"}};

std::vector<std::string> sampleLines(const fs::path& runDirectory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(runDirectory / "samples"))
        names.push_back(entry.path().filename().string());
    // The shipped names are all lower case, so byte order is the listing order.
    std::sort(names.begin(), names.end());
    std::vector<std::string> lines;
    for (const auto& name : names)
        lines.push_back("loading " + name + " ...");
    return lines;
}

void replaceConfigValue(const fs::path& config, const std::string& key, const std::string& value)
{
    std::ifstream in(config);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find(key + " = [");
    ASSERT_NE(at, std::string::npos) << key;
    const auto open = text.find('[', at);
    const auto close = text.find(']', open);
    text.replace(open + 1, close - open - 1, value);
    std::ofstream(config) << text;
}

// The temporary files of the program's atomic writes in folder.
std::vector<std::string> temporaryFilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (AtomicFile::isTemporaryName(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    return names;
}

// The id of a process that has ended: free until a later fork reuses it.
pid_t endedProcess()
{
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    return ended;
}

// The exit status of a program that ended normally, or -1 for one that was
// killed by a signal or is still running.
int exitStatus(ProgramRun& program)
{
    const int status = program.wait();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class StartupTest : public testing::Test {
protected:
    RunDirectory run;
};

TEST_F(StartupTest, NormalStartPrintsEveryStageThenRunsUntilTerminated)
{
    ProgramRun program(run.path, headless);
    ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();

    std::vector<std::string> expected = {"shit! it^'s cool! :PP", "system loaded ...",
                                         "font has been created and saved.", "display done.",
                                         "font created."};
    for (const auto& line : sampleLines(run.path))
        expected.push_back(line);
    expected.push_back("audio done.");
    expected.push_back("pattern 0 created.");
    EXPECT_EQ(program.outLines(), expected);
    EXPECT_TRUE(fs::exists(run.path / "data" / "font.bmp"));

    // Still running: nothing ends the frame loop but the user, or a signal.
    EXPECT_EQ(program.wait(std::chrono::seconds(1)), -1);
    program.signal(SIGTERM);
    const int status = program.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Whatever keeps the settings from being read ends start-up the same way.
// Values that would freeze the program, take gigabytes or draw nothing are
// bounded at start, each named in one line with the value used.
TEST_F(StartupTest, SettingsOutOfBoundsAreNamedAndBounded)
{
    const fs::path config = run.path / "config.ini";
    replaceConfigValue(config, "font.size", "5000");
    replaceConfigValue(config, "menu.a", "-1");
    replaceConfigValue(config, "frame.delay", "2147483647");
    ProgramRun program(run.path, headless);
    ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
    const std::vector<std::string> lines = program.outLines();
    ASSERT_GE(lines.size(), 6u);
    const std::vector<std::string> start(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(start, (std::vector<std::string>{"shit! it^'s cool! :PP", "system loaded ...",
                                               "config.ini: font.size = [5000] is outside 6 to 32, using 32",
                                               "config.ini: menu.a = [-1] is outside 0 to 255, using 255",
                                               "config.ini: frame.delay = [2147483647] is outside 0 to 20, using 20",
                                               "font has been created and saved."}));
    EXPECT_EQ(program.err(), "");
    program.signal(SIGTERM);
    program.wait();
}

TEST_F(StartupTest, ConfigurationThatCannotBeLoadedEndsStartUpWithStatusOne)
{
    const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
        {"missing", [](const fs::path& file) { fs::remove(file); }},
        {"a directory", [](const fs::path& file) { fs::remove(file), fs::create_directory(file); }},
    };
    for (const auto& [title, damage] : cases) {
        SCOPED_TRACE(title);
        RunDirectory run;
        damage(run.path / "config.ini");
        ProgramRun program(run.path, headless);
        ASSERT_EQ(exitStatus(program), 1);
        EXPECT_EQ(program.outLines(),
                  (std::vector<std::string>{"shit! it^'s cool! :PP", "system loaded ...",
                                            "error: couldn't load 'config.ini' ...", "shutting down ..."}));
    }
}

TEST_F(StartupTest, FailedSdlInitialisationIsTheFirstLineAndSdlSaysWhy)
{
    ProgramRun program(run.path, {{"SDL_VIDEODRIVER", "no-such-driver"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(exitStatus(program), 1);
    EXPECT_EQ(program.outLines(), (std::vector<std::string>{"error: initialization of SDL failed.",
                                                            "shutting down ..."}));
    const auto reason = ProgramRun::lines(program.err());
    ASSERT_EQ(reason.size(), 1u) << program.err();
    EXPECT_FALSE(reason[0].empty());
}

TEST_F(StartupTest, FontThatCannotBeMadeEndsWithItsErrorAndStatusOne)
{
    // No font to render and no sheet stored by an earlier start.
    replaceConfigValue(run.path / "config.ini", "font.name", "missing.ttf");
    fs::remove(run.path / "data" / "font.bmp");
    ProgramRun program(run.path, headless);
    ASSERT_EQ(exitStatus(program), 1);
    const auto lines = program.outLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "display done.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: could not create the font Surface."), lines.end());
    EXPECT_NE(program.err().find("Couldn't initialize font.\n"), std::string::npos) << program.err();
}

TEST_F(StartupTest, MissingPictureStopsStartUpNamingTheFile)
{
    fs::remove(run.path / "data" / "cursor.bmp");
    ProgramRun program(run.path, headless);
    ASSERT_EQ(exitStatus(program), 1);
    // SDL's own reason, on standard error.
    EXPECT_NE(program.err().find("data/cursor.bmp"), std::string::npos) << program.err();
    const auto lines = program.outLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "error: couldn't load 'data/cursor.bmp' ...");
    EXPECT_EQ(lines.back(), "shutting down ...");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "display done."), lines.end());
}

// What a copy killed in the middle of a write left behind goes at the next
// start; another program's files stay.
TEST_F(StartupTest, TheNextStartRemovesStaleTemporaryFiles)
{
    const std::string stale = "gliderbeat-" + std::to_string(endedProcess()) + "-k3Xq9Z.tmp";
    std::ofstream(run.path / "data" / stale) << "half a font sheet";
    std::ofstream(run.path / "presets" / stale) << "half a song";
    std::ofstream(run.path / "presets" / "song.k3Xq9Z") << "someone else's";
    ProgramRun program(run.path, headless);
    ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
    program.signal(SIGTERM);
    program.wait();
    EXPECT_EQ(temporaryFilesIn(run.path / "data"), std::vector<std::string>{});
    EXPECT_EQ(temporaryFilesIn(run.path / "presets"), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(run.path / "presets" / "song.k3Xq9Z"));
}

// Each signal that ends the program while it writes the font sheet at start
// takes the sheet's temporary file with it, and the program still ends by
// that signal. The signal is sent as soon as the temporary file shows.
TEST_F(StartupTest, ASignalWhileTheFontSheetIsWrittenLeavesNoTemporaryFile)
{
    int caught = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(strsignal(signal));
            ProgramRun program(run.path, headless);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            bool seen = false;
            while (!seen && std::chrono::steady_clock::now() < deadline &&
                   program.outLines().size() < 3)  // the sheet is written before the third line
                seen = !temporaryFilesIn(run.path / "data").empty();
            program.signal(signal);
            const int status = program.wait();
            caught += seen;
            ASSERT_TRUE(WIFSIGNALED(status)) << program.out() << program.err();
            EXPECT_EQ(WTERMSIG(status), signal);
            EXPECT_EQ(temporaryFilesIn(run.path / "data"), std::vector<std::string>{});
        }
    }
    RecordProperty("signals sent while the sheet was written", caught);
}

TEST(Launcher, RunsInItsDirectoryWithItsOwnPathAsOnlyArgument)
{
    RunDirectory run;
    const fs::path launcher = run.path / "launcher.sh";
    std::ofstream(launcher) << "#!/bin/sh\necho \"$0|$#|$(pwd)\" > \"" << (run.path / "launched.txt").string()
                            << "\"\n";
    fs::permissions(launcher, fs::perms::owner_all);

    const pid_t child = fork();
    if (child == 0) {
        launch(run.path.c_str(), launcher.c_str());
        _exit(99);  // reached only when the launcher could not run
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream result(run.path / "launched.txt");
    std::string line;
    std::getline(result, line);
    EXPECT_EQ(line, launcher.string() + "|0|" + run.path.string());
}

TEST(Launcher, RunsEvenWhenItsDirectoryCannotBeEntered)
{
    RunDirectory run;
    const fs::path launcher = run.path / "launcher.sh";
    std::ofstream(launcher) << "#!/bin/sh\ntouch \"" << (run.path / "launched").string() << "\"\n";
    fs::permissions(launcher, fs::perms::owner_all);

    const pid_t child = fork();
    if (child == 0) {
        launch((run.path / "absent").c_str(), launcher.c_str());
        _exit(99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(run.path / "launched"));
}

TEST(Launcher, MissingLauncherReturnsToTheCaller)
{
    const pid_t child = fork();
    if (child == 0) {
        launch("/", "/nonexistent/launcher");
        _exit(7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}
