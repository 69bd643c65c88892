// What the program does with damaged or odd files in its run directory, and
// with a stop signal sent while it starts. Every case runs the real program:
// the faults these tests guard against crash or hang the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ProgramRun.h"
#include "RunDirectory.h"
#include "WaveBytes.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> headless = {{"SDL_VIDEODRIVER", "dummy"},
                                                     {"SDL_AUDIODRIVER", "dummy"}};

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void makeFifo(const fs::path& path)
{
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// Every file of data/ that neither the staged run directory holds nor is the
// sheet: what a write of the sheet left behind.
std::vector<std::string> leftovers(const fs::path& data)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name != "font.bmp" && !fs::exists(fs::path(GLIDERBEAT_RUN_DIR) / "data" / name))
            names.push_back(name);
    }
    return names;
}

// The exit status of a program that ended normally, or -1.
int exitStatus(ProgramRun& program)
{
    const int status = program.wait();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct DamagedWave {
    const char* name;
    std::string bytes;
};

void PrintTo(const DamagedWave& wave, std::ostream* out)
{
    *out << wave.name;
}

class DamagedWaveTest : public testing::TestWithParam<DamagedWave> {
protected:
    RunDirectory run;
};

TEST_P(DamagedWaveTest, IsRegisteredWithoutSampleAndStartUpGoesOn)
{
    std::ofstream(run.path / "samples" / "0-damaged.wav", std::ios::binary) << GetParam().bytes;
    ProgramRun program(run.path, headless);
    ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
    EXPECT_TRUE(contains(program.outLines(), "loading 0-damaged.wav ..."));
    EXPECT_NE(program.err().find("samples/0-damaged.wav: "), std::string::npos) << program.err();
}

INSTANTIATE_TEST_SUITE_P(
    FormatChunk, DamagedWaveTest,
    testing::Values(DamagedWave{"NoChannels", WaveBytes::file(WaveBytes::pcm(0, 22050, 16))},
                    DamagedWave{"NoSampleRate", WaveBytes::file(WaveBytes::pcm(1, 0, 16))},
                    DamagedWave{"MsAdpcmWithoutBlockAlignment", WaveBytes::file(WaveBytes::msAdpcm(0))},
                    DamagedWave{"ImaAdpcmWithoutBlockAlignment", WaveBytes::file(WaveBytes::imaAdpcm(0))},
                    DamagedWave{"TwelveBitPacked", WaveBytes::file(WaveBytes::format(1, 2, 22050, 3, 12))},
                    DamagedWave{"CutShort", WaveBytes::file(WaveBytes::pcm(2, 22050, 16)).substr(0, 30)}),
    [](const testing::TestParamInfo<DamagedWave>& info) { return std::string(info.param.name); });

TEST(NamedPipes, AreNeverWaitedOn)
{
    struct Case {
        const char* pipe;
        const char* fontName;  // font.name, when the case changes it
        const char* expected;  // a line the program prints on its way
        bool runs;             // whether start-up completes
    };
    const Case cases[] = {
        {"samples/0-pipe.wav", nullptr, "loading 0-pipe.wav ...", true},
        {"data/pipe.ttf", "pipe.ttf", "Error: could not create the font Surface.", true},
        {"data/cursor.bmp", nullptr, "error: couldn't load 'data/cursor.bmp' ...", false},
        {"config.ini", nullptr, "error: couldn't load 'config.ini' ...", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipe);
        RunDirectory run;
        if (c.fontName) {
            std::string config = contentOf(run.path / "config.ini");
            const auto at = config.find("DejaVuSansMono.ttf");
            ASSERT_NE(at, std::string::npos);
            std::ofstream(run.path / "config.ini") << config.replace(at, 18, c.fontName);
            // The sheet of an earlier start stands in for the font.
            fs::copy_file(GLIDERBEAT_SOURCE_DIR "/fuzz/corpus/font_file_fuzz/generated-sheet.bmp",
                          run.path / "data" / "font.bmp");
        }
        makeFifo(run.path / c.pipe);
        ProgramRun program(run.path, headless);
        if (c.runs)
            EXPECT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
        else
            EXPECT_EQ(exitStatus(program), 1) << program.out();
        EXPECT_TRUE(contains(program.outLines(), c.expected)) << program.out();
    }
}

class FontSheetFileTest : public testing::Test {
protected:
    // Starts the program and stops it once it runs; its output.
    std::vector<std::string> startOnce(const std::function<void()>& inChild = {})
    {
        ProgramRun program(run.path, headless, {}, inChild);
        EXPECT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
        return program.outLines();
    }

    RunDirectory run;
    const fs::path sheet = run.path / "data" / "font.bmp";
};

TEST_F(FontSheetFileTest, LinkInItsPlaceIsReplacedNotFollowed)
{
    const fs::path elsewhere = run.path / "precious.txt";
    std::ofstream(elsewhere) << "not the program's to write";
    fs::create_symlink(elsewhere, sheet);

    EXPECT_TRUE(contains(startOnce(), "font has been created and saved."));
    EXPECT_EQ(contentOf(elsewhere), "not the program's to write");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sheet)));
    EXPECT_TRUE(leftovers(run.path / "data").empty());
}

TEST_F(FontSheetFileTest, FailedWriteKeepsTheLastGoodSheet)
{
    startOnce();
    const std::string good = contentOf(sheet);
    ASSERT_GT(good.size(), 4096u);

    // A full card: no file may grow past 4 KiB, which the sheet needs to.
    const auto fullCard = [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const auto lines = startOnce(fullCard);
    EXPECT_TRUE(contains(lines, "Fatal Error: could not save the font Surface!"));
    EXPECT_TRUE(contains(lines, "font created."));
    EXPECT_TRUE(contentOf(sheet) == good) << "the sheet was changed";
    EXPECT_TRUE(leftovers(run.path / "data").empty());
}

// True once the process sleeps in an open call, which with the files the
// program opens happens only on a named pipe with no writer.
bool waitUntilBlockedInOpen(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string syscall;
        std::ifstream(proc + "/syscall") >> syscall;
        std::string stat = contentOf(proc + "/stat");
        const auto state = stat.rfind(')');
        if (syscall == std::to_string(SYS_openat) && state != std::string::npos && stat.compare(state + 2, 1, "S") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class StopSignalTest : public testing::TestWithParam<int> {};

// SDL reads the joystick device named in SDL_JOYSTICK_DEVICE during
// SDL_Init, after it has installed its own handlers for these signals. A
// named pipe there holds it at exactly that point until the test lets go.
TEST_P(StopSignalTest, SentWhileSdlStartsEndsTheProgram)
{
    // Under an emulator the child is the emulator's process, whose /proc
    // entries show the host's system calls rather than the program's.
    if (!ProgramRun::launcher().empty())
        GTEST_SKIP() << "the program runs through " << ProgramRun::launcher();
    RunDirectory run;
    const fs::path joystick = run.path / "joystick";
    makeFifo(joystick);
    auto environment = headless;
    environment["SDL_JOYSTICK_DEVICE"] = joystick.string();
    ProgramRun program(run.path, environment);
    ASSERT_TRUE(waitUntilBlockedInOpen(program.pid));

    program.signal(GetParam());
    const int writer = open(joystick.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0) << "nobody reads the joystick pipe";
    close(writer);

    const int status = program.wait(std::chrono::seconds(10));
    ASSERT_NE(status, -1) << "still running: " << program.out();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(program.out(), "");
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndTerm, StopSignalTest, testing::Values(SIGINT, SIGTERM));

}  // namespace
