#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "AudioCapture.h"
#include "ProgramRun.h"
#include "RunDirectory.h"
#include "VirtualScreen.h"
#include "config/Config.h"
#include "display/BitmapFont.h"
#include "preset/PresetFile.h"
#include "sequencer/PresetChooser.h"

namespace fs = std::filesystem;

namespace {

bool haveCommand(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool haveScreenTools()
{
    return haveCommand("Xvfb") && haveCommand("xdotool") && haveCommand("xwd") && haveCommand("xwdtopnm");
}

// The screen as 24-bit RGB rows, from xwd through netpbm.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    uint32_t at(int px, int py) const
    {
        const size_t i = 3 * (static_cast<size_t>(py) * width + px);
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    }
};

Screenshot takeScreenshot(const VirtualScreen& screen, const fs::path& file)
{
    screen.x("xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 > " + file.string());
    Screenshot shot;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> shot.width >> shot.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255)
        return {};
    shot.rgb.resize(3 * static_cast<size_t>(shot.width) * shot.height);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    return shot;
}

// The size of a window and the colours of its pixels, row by row.
struct Shown {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    uint32_t at(int px, int py) const { return rgb[static_cast<size_t>(py) * width + px]; }
};

// The program's window shortly after start, on a screen of the given size,
// with a line put before the shipped settings (the first of two lines with
// one key counts).
Shown firstFrame(const std::string& screenSize, const std::string& settingsLine)
{
    RunDirectory run;
    std::ostringstream shipped;
    shipped << std::ifstream("config.ini").rdbuf();
    std::ofstream("config.ini") << settingsLine << "\n" << shipped.str();

    VirtualScreen screen(screenSize);
    ProgramRun program(run.path, screen.programEnvironment());
    if (!program.waitForLine("pattern 0 created.")) {
        ADD_FAILURE() << "no start on a " << screenSize << " screen: " << program.out() << program.err();
        return {};
    }
    SDL_Delay(500);
    int left = 0;
    int top = 0;
    Shown shown;
    const bool found = screen.findWindow("gliderbeat", left, top, shown.width, shown.height);
    const Screenshot shot = takeScreenshot(screen, run.path / "screen.ppm");
    if (!found || left < 0 || top < 0 || left + shown.width > shot.width || top + shown.height > shot.height) {
        ADD_FAILURE() << "no window inside the " << screenSize << " screen";
        return {};
    }
    for (int py = 0; py < shown.height; ++py)
        for (int px = 0; px < shown.width; ++px)
            shown.rgb.push_back(shot.at(left + px, top + py));
    return shown;
}

Uint32 background(const Config& config)
{
    return (config.getInt("background.r") & 0xFF) << 16 | (config.getInt("background.g") & 0xFF) << 8 |
           (config.getInt("background.b") & 0xFF);
}

// The colour of one pixel of a picture file, as 0xRRGGBB.
Uint32 pictureColour(const char* path, int px, int py)
{
    SDL_Surface* picture = SDL_LoadBMP(path);
    if (picture == nullptr)
        return 0;
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<Uint32*>(picture->pixels)[py * picture->pitch / 4 + px], picture->format, &r, &g, &b);
    SDL_FreeSurface(picture);
    return r << 16 | g << 8 | b;
}

// Colour a drawn over colour b with per-surface alpha.
Uint32 blend(Uint32 a, Uint32 b, int alpha)
{
    Uint32 result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int top = (a >> shift) & 0xFF;
        const int under = (b >> shift) & 0xFF;
        result |= static_cast<Uint32>(under + (top - under) * alpha / 255) << shift;
    }
    return result;
}

// The largest difference between two colours in one of their channels.
int channelDistance(Uint32 a, Uint32 b)
{
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
}

// The status band as the program would draw text on it, made with the
// font sheet the program wrote at start-up.
SDL_Surface* expectedStatusBand(const char* text, const Config& config)
{
    SDL_Surface* band = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 15, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(band, nullptr,
                 SDL_MapRGB(band->format, config.getInt("background.r") & 0xFF,
                            config.getInt("background.g") & 0xFF, config.getInt("background.b") & 0xFF));
    SDL_Surface* sheet = SDL_LoadBMP("data/font.bmp");
    BitmapFont* font = makeFont(sheet);
    writeText(band, font, 4, 2, text);
    delete font;
    SDL_FreeSurface(sheet);
    return band;
}

}  // namespace

TEST(EndToEnd, PaintPlaceSoundRunAndQuitFromTheKeyboard)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";

    RunDirectory run;
    VirtualScreen screen;
    const fs::path audio = run.path / "captured.raw";
    ProgramRun program(run.path, screen.programEnvironment(audio.string()));
    ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
    SDL_Delay(500);

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(screen.findWindow("gliderbeat", left, top, width, height)) << "no window with the title gliderbeat";
    // Two thirds of 640 by 480 leave no room for more than the picture itself.
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    // Keys go to the window under the pointer.
    ASSERT_EQ(screen.x("xdotool mousemove " + std::to_string(left + 160) + " " + std::to_string(top + 120)), 0);
    const std::string keys = "xdotool key --delay 60 ";
    // To row 10, column 10; a row of three live cells; the short closed hat
    // (third in the palette) on its middle cell, which lives in both phases of
    // the blinker and so sounds at every generation.
    screen.x(keys + "Down Down Down Down Down Down Down Down Down Down "
                    "Right Right Right Right Right Right Right Right Right Right");
    screen.x("xdotool keydown --delay 60 space key --delay 60 Right Right keyup --delay 60 space");
    screen.x(keys + "Left period period s");
    screen.x(keys + "Return");
    SDL_Delay(2200);

    Config config("config.ini");
    ASSERT_EQ(config.load().error(), "");
    const Screenshot shot = takeScreenshot(screen, run.path / "screen.ppm");
    ASSERT_GE(shot.width, left + 320);
    ASSERT_GE(shot.height, top + 240);
    // Every count below 9 starts with nine zeros; the last digit is left out.
    SDL_Surface* band = expectedStatusBand("RUNNING - GENERATION 000000000", config);
    const auto expected = [&](int px, int py) {
        return static_cast<Uint32*>(band->pixels)[py * band->pitch / 4 + px] & 0xFFFFFF;
    };
    int lastLitColumn = 0;
    for (int py = 0; py < 15; ++py)
        for (int px = 0; px < 320; ++px)
            if (expected(px, py) != expected(0, 0))
                lastLitColumn = std::max(lastLitColumn, px);
    int differing = 0;
    for (int py = 0; py < 15; ++py)
        for (int px = 0; px <= lastLitColumn; ++px)
            if (expected(px, py) != shot.at(left + px, top + 225 + py))
                ++differing;
    SDL_FreeSurface(band);
    EXPECT_EQ(differing, 0) << "the status band does not read RUNNING - GENERATION";

    // The menu panel lets the board show through: a pixel right of its
    // entries, clear of text, over the empty grid.
    screen.x(keys + "Escape");
    SDL_Delay(300);
    const Screenshot menu = takeScreenshot(screen, run.path / "menu.ppm");
    ASSERT_GE(menu.width, left + 320);
    const int panelX = 200;
    const int panelY = 100;
    const Uint32 over = background(config);
    const Uint32 panel = pictureColour("data/pmenu.bmp", panelX, panelY);
    const Uint32 blended = blend(panel, over, config.getInt("menu.a") & 0xFF);
    ASSERT_GT(channelDistance(panel, blended), 2) << "an opaque panel would pass for a translucent one";
    EXPECT_LE(channelDistance(menu.at(left + 50 + panelX, top + 17 + panelY), blended), 2)
        << std::hex << "shown " << menu.at(left + 50 + panelX, top + 17 + panelY) << ", panel " << panel
        << ", blended " << blended;

    screen.x(keys + "q");
    const int status = program.wait();
    ASSERT_TRUE(WIFEXITED(status)) << program.out();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto lines = program.outLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "bye bye!");
    EXPECT_EQ(lines.back(), "shutting down ...");

    // The median gap, since one late wake-up of the audio thread on a busy
    // machine can stretch a single gap.
    const auto onsets = findOnsets(readCapturedAudio(audio.string()), 40.0, captureRate());
    ASSERT_GE(onsets.size(), 6u) << "too few sample onsets in the captured audio";
    std::vector<double> gaps;
    for (size_t i = 1; i < onsets.size(); ++i)
        gaps.push_back(onsets[i] - onsets[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double median = gaps[gaps.size() / 2];
    EXPECT_GT(median, 150.0);
    EXPECT_LT(median, 300.0);
}

// The program itself draws the same 320 by 240 picture everywhere; only the
// window shows it larger, and only where the desktop has room.
TEST(EndToEnd, TheWindowShowsTheScreenInWholeNumberBlocks)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";

    const Shown plain = firstFrame("1920x1080", "window.scale = [1]");
    ASSERT_EQ(plain.width, 320);
    ASSERT_EQ(plain.height, 240);
    // A drawn frame, not an empty window: the top line has the foreground colour.
    Config config(GLIDERBEAT_RUN_DIR "/config.ini");
    ASSERT_EQ(config.load().error(), "");
    const uint32_t foreground = ((config.getInt("foreground.r") & 0xFF) << 16) |
                                ((config.getInt("foreground.g") & 0xFF) << 8) |
                                (config.getInt("foreground.b") & 0xFF);
    EXPECT_EQ(plain.at(0, 15), foreground);
    EXPECT_EQ(plain.at(319, 15), foreground);

    const Shown handheld = firstFrame("320x240", "");
    EXPECT_EQ(handheld.width, 320);
    EXPECT_EQ(handheld.height, 240);
    EXPECT_TRUE(handheld.rgb == plain.rgb) << "the handheld's screen shows another picture";

    const Shown desktop = firstFrame("1920x1080", "");
    ASSERT_EQ(desktop.width, 960);
    ASSERT_EQ(desktop.height, 720);
    int differing = 0;
    for (int py = 0; py < 720; ++py)
        for (int px = 0; px < 960; ++px)
            differing += desktop.at(px, py) != plain.at(px / 3, py / 3);
    EXPECT_EQ(differing, 0) << "pixels of the 960 by 720 window that differ from their 3 by 3 block's pixel";
}

namespace {

const char* const keys = "xdotool key --delay 60 ";

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels below the top band that differ between two screenshots. The top
// band shows the selected sound, which is not part of a song; from row 0
// the whole picture counts.
int differingBelowTopBand(const Screenshot& a, const Screenshot& b, int firstRow = 15)
{
    int differing = 0;
    for (int py = firstRow; py < 240; ++py)
        for (int px = 0; px < 320; ++px)
            differing += a.at(px, py) != b.at(px, py);
    return differing;
}

// The program's window alone: where it lies on the screen is the library's
// choice (sdl12-compat centres it). Empty while there is no such window.
Screenshot windowScreenshot(const VirtualScreen& screen, const fs::path& file)
{
    const Screenshot whole = takeScreenshot(screen, file);
    Screenshot window;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    if (!screen.findWindow("gliderbeat", left, top, width, height) || left < 0 || top < 0 ||
        left + width > whole.width || top + height > whole.height)
        return window;
    window.width = width;
    window.height = height;
    for (int py = top; py < top + height; ++py) {
        const auto row = whole.rgb.begin() + 3 * (static_cast<size_t>(py) * whole.width + left);
        window.rgb.insert(window.rgb.end(), row, row + 3 * width);
    }
    return window;
}

// The screen once it has stopped changing: a busy machine may take a while
// to map the window or to handle the keys sent.
Screenshot settledScreenshot(const VirtualScreen& screen, const fs::path& file)
{
    Screenshot previous = windowScreenshot(screen, file);
    for (int attempt = 0; attempt < 50; ++attempt) {
        SDL_Delay(200);
        Screenshot shot = windowScreenshot(screen, file);
        if (shot.width >= 320 && shot.rgb == previous.rgb)
            return shot;
        previous = std::move(shot);
    }
    return previous;
}

// Waits until the screen below the top band (or from firstRow) matches
// expected; the pixels that still differ after ten seconds.
int differingOnceSettled(const VirtualScreen& screen, const Screenshot& expected, const fs::path& file,
                         int firstRow = 15)
{
    int differing = -1;
    for (int attempt = 0; attempt < 50 && differing != 0; ++attempt) {
        if (attempt > 0)
            SDL_Delay(200);
        const Screenshot shot = windowScreenshot(screen, file);
        differing = shot.width >= 320 ? differingBelowTopBand(expected, shot, firstRow) : -1;
    }
    return differing;
}

// Starts the program on the screen, waits for its first frames and puts
// the pointer over its window, where xdotool's keys go.
std::unique_ptr<ProgramRun> startOn(const VirtualScreen& screen, const fs::path& directory,
                                    const std::vector<std::string>& arguments = {})
{
    auto program = std::make_unique<ProgramRun>(directory, screen.programEnvironment(), arguments);
    if (program->waitForLine("pattern 0 created."))
        SDL_Delay(500);
    screen.x("xdotool mousemove 160 120");
    return program;
}

std::vector<std::string> quitAndCollectOutput(const VirtualScreen& screen, ProgramRun& program, int& exitStatus)
{
    screen.x(std::string(keys) + "q");
    const int status = program.wait();
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return program.outLines();
}

}  // namespace

// With the shipped start.song, the very first start opens the shipped song,
// stopped, and the next one the song left at the last quit, stopped, with
// the cursor where it stood.
TEST(EndToEnd, TheNextStartReopensTheSongLeftWithItsCursor)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    const std::string shipped = fileText(run.path / "config.ini");
    std::ofstream(run.path / "config.ini") << "start.song = [last]\n" << shipped;
    const fs::path autosaved = run.path / "presets" / "autosave.preset";
    const fs::path cursor = run.path / "presets" / "autosave.cursor";
    VirtualScreen screen;

    auto first = startOn(screen, run.path);
    screen.x(std::string(keys) + "Down Down Down Right");
    int status = -1;
    quitAndCollectOutput(screen, *first, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first->err(), "");
    Song opened(26, 40);
    Song melody(26, 40);
    ASSERT_EQ(PresetFile::load(autosaved.string(), opened).error(), "");
    ASSERT_EQ(PresetFile::load((run.path / "presets" / "glider-melody.preset").string(), melody).error(), "");
    EXPECT_EQ(opened.cells.data, melody.cells.data) << "not the shipped song, or not stopped";
    EXPECT_EQ(fileText(cursor), "3 1\n");

    const std::string left = fileText(autosaved);
    auto second = startOn(screen, run.path);
    screen.x(std::string(keys) + "Right");
    quitAndCollectOutput(screen, *second, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(second->err(), "");
    EXPECT_EQ(fileText(autosaved), left);
    EXPECT_EQ(fileText(cursor), "3 2\n");
}

// A song made with the keys is saved as a new preset and autosaved on
// quitting; loaded again, through the chooser or from the command line,
// it gives the same screen.
TEST(EndToEnd, SaveQuitRestartAndLoadGiveTheSameScreen)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    VirtualScreen screen;

    auto first = startOn(screen, run.path);
    // From row 5, column 5: a row of three cells, the second sound under
    // the first two of them and under the cell to their left; the cursor
    // then goes home, where both later runs have theirs.
    screen.x(std::string(keys) + "Down Down Down Down Down Right Right Right Right Right");
    screen.x("xdotool keydown --delay 60 space key --delay 60 Right Right keyup --delay 60 space");
    screen.x(std::string(keys) + "period Left");
    screen.x("xdotool keydown --delay 60 s key --delay 60 Left Left keyup --delay 60 s");
    screen.x(std::string(keys) + "Up Up Up Up Up Left Left Left Left");
    // Menu, "save preset ..." (up twice from the first entry), "new preset".
    screen.x(std::string(keys) + "Escape Up Up Return Return");
    const fs::path newPreset = run.path / "presets" / "preset-01.preset";
    for (int wait = 0; wait < 100 && !fs::exists(newPreset); ++wait)
        SDL_Delay(100);
    ASSERT_TRUE(fs::exists(newPreset)) << first->out() << first->err();
    screen.x(std::string(keys) + "Escape Escape");
    const Screenshot saved = settledScreenshot(screen, run.path / "saved.ppm");
    ASSERT_GE(saved.width, 320);

    int status = -1;
    auto lines = quitAndCollectOutput(screen, *first, status);
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "bye bye!");
    EXPECT_EQ(lines.back(), "shutting down ...");
    EXPECT_EQ(first->err(), "");
    // Stopped, so both files hold the cells as they are.
    EXPECT_EQ(fileText(run.path / "presets" / "autosave.preset"),
              fileText(run.path / "presets" / "preset-01.preset"));

    // The load chooser lists the folder in the program's own order.
    PresetChooser list;
    list.open(PresetChooser::Load);
    const auto row = std::find(list.rows.begin(), list.rows.end(), "preset-01.preset");
    ASSERT_NE(row, list.rows.end());
    auto second = startOn(screen, run.path);
    // Menu, "load preset ..." (up three times), down to the file, load, back.
    std::string downs;
    for (auto i = list.rows.begin(); i != row; ++i)
        downs += "Down ";
    screen.x(std::string(keys) + "Escape Up Up Up Return " + downs + "Return Escape Escape");
    EXPECT_EQ(differingOnceSettled(screen, saved, run.path / "loaded.ppm"), 0) << "the loaded song looks different";
    quitAndCollectOutput(screen, *second, status);
    EXPECT_EQ(status, 0);

    auto third = startOn(screen, run.path, {"presets/preset-01.preset"});
    EXPECT_EQ(differingOnceSettled(screen, saved, run.path / "started.ppm"), 0)
        << "the song named at start looks different";
    quitAndCollectOutput(screen, *third, status);
    EXPECT_EQ(status, 0);
}

TEST(EndToEnd, AFailedAutosaveIsOneLineAndTheExitGoesOn)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    fs::remove_all(run.path / "presets");
    std::ofstream(run.path / "presets") << "in the way";
    VirtualScreen screen;
    auto program = startOn(screen, run.path);
    int status = -1;
    const auto lines = quitAndCollectOutput(screen, *program, status);
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "bye bye!");
    EXPECT_EQ(lines.back(), "shutting down ...");
    const auto errors = ProgramRun::lines(program->err());
    ASSERT_EQ(errors.size(), 1u) << program->err();
    EXPECT_EQ(errors[0].rfind("error: couldn't save 'presets/autosave.preset': ", 0), 0u) << errors[0];
    EXPECT_EQ(fileText(run.path / "presets"), "in the way");
}

// Two copies of the program sharing one run directory, each with a cell of
// its own, quit at the same moment, round after round: both songs are among
// the autosaves every time.
TEST(EndToEnd, TwoCopiesQuittingTogetherKeepBothSongs)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    VirtualScreen first;
    VirtualScreen second;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        auto one = startOn(first, run.path);
        auto other = startOn(second, run.path);
        std::string rights;
        for (int k = 0; k <= round; ++k)
            rights += "Right ";
        first.x(std::string(keys) + rights + "space");
        second.x(std::string(keys) + "Down Down " + rights + "space");
        SDL_Delay(300);
        std::system(("DISPLAY=" + first.name + " xdotool key q & DISPLAY=" + second.name +
                     " xdotool key q; wait").c_str());
        EXPECT_TRUE(WIFEXITED(one->wait()));
        EXPECT_TRUE(WIFEXITED(other->wait()));

        bool firstKept = false;
        bool secondKept = false;
        for (const auto& entry : fs::directory_iterator(run.path / "presets")) {
            const std::string name = entry.path().filename().string();
            Song song;
            if (name.rfind("autosave", 0) != 0 || !PresetFile::load(entry.path().string(), song))
                continue;
            firstKept = firstKept || song.cells[0][round + 1] == 1;
            secondKept = secondKept || song.cells[2][round + 1] == 1;
        }
        EXPECT_TRUE(firstKept);
        EXPECT_TRUE(secondKept);
    }
}

// At rest the loop neither draws nor shows a frame, yet a window covered
// by another and uncovered again shows its picture at once, neither stale
// nor black.
TEST(EndToEnd, AnUncoveredWindowAtRestShowsItsPictureAgain)
{
    if (!haveScreenTools() || !haveCommand("xlogo"))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd, netpbm and xlogo (tools/install-dependencies.sh)";
    RunDirectory run;
    VirtualScreen screen;
    auto program = startOn(screen, run.path, {"presets/heartbeat.preset"});
    const Screenshot before = settledScreenshot(screen, run.path / "before.ppm");
    ASSERT_GE(before.width, 320);

    const fs::path cover = run.path / "cover.pid";
    screen.x("xlogo -geometry 1000x1000+0+0 & echo $! > '" + cover.string() + "'");
    const Screenshot covered = settledScreenshot(screen, run.path / "covered.ppm");
    EXPECT_NE(covered.rgb, before.rgb) << "the window was never covered";
    EXPECT_EQ(std::system(("kill $(cat '" + cover.string() + "')").c_str()), 0);
    SDL_Delay(500);
    const Screenshot uncovered = windowScreenshot(screen, run.path / "uncovered.ppm");
    ASSERT_EQ(uncovered.width, before.width);
    int differing = 0;
    for (int py = 0; py < before.height; ++py)
        for (int px = 0; px < before.width; ++px)
            differing += uncovered.at(px, py) != before.at(px, py);
    EXPECT_EQ(differing, 0) << "pixels differ from the picture before it was covered";

    int status = -1;
    quitAndCollectOutput(screen, *program, status);
    EXPECT_EQ(status, 0);
}

// However long a sleep between frames config.ini asks for, Q is answered:
// the sleep is bounded, and the loop reads the keys between its sleeps.
TEST(EndToEnd, QQuitsWhateverTheFrameDelay)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    const std::string shipped = fileText(run.path / "config.ini");
    std::ofstream(run.path / "config.ini") << "frame.delay = [2147483647]\n" << shipped;
    VirtualScreen screen;
    auto program = startOn(screen, run.path);
    int status = -1;
    const auto lines = quitAndCollectOutput(screen, *program, status);
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "shutting down ...");
}

namespace {

// A song of 25 sounds, all of samples this run has not loaded (a song made
// with another sample set), on living cells of row 10.
std::string songOfAnotherSampleSet()
{
    std::string text = "gliderbeat preset 1\ntempo = [200]\nloop.mode = [1]\nloop.length = [8]\n";
    std::string row;
    for (int k = 0; k < 25; ++k) {
        const char letter = static_cast<char>('a' + k + (k >= 14 ? 1 : 0));
        text += std::string("sound.") + letter + " = [color0" + std::to_string(1 + k % 8) + " other-" +
                std::to_string(k) + ".wav]\n";
        row += static_cast<char>(letter - 'a' + 'A');
    }
    text += "grid = [\n";
    for (int r = 0; r < 26; ++r)
        text += (r == 10 ? row + std::string(15, '.') : std::string(40, '.')) + "\n";
    return text + "]\n";
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

}  // namespace

// A song that already names 25 sounds takes a 26th from the palette: the
// save, the autosave and loading either back work, and give the same screen.
TEST(EndToEnd, ASongOf26SoundsIsSavedAutosavedAndLoaded)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    std::ofstream(run.path / "presets" / "other-set.preset") << songOfAnotherSampleSet();
    fs::remove(run.path / "presets" / "autosave.preset");
    VirtualScreen screen;

    auto first = startOn(screen, run.path, {"presets/other-set.preset"});
    // The palette's first sound under the cell at home, with the S pen.
    screen.x("xdotool keydown --delay 60 s keyup --delay 60 s");
    // Menu, "save preset ..." (up twice from the first entry), "new preset".
    screen.x(std::string(keys) + "Escape Up Up Return Return");
    const fs::path saved = run.path / "presets" / "preset-01.preset";
    for (int wait = 0; wait < 100 && !fs::exists(saved); ++wait)
        SDL_Delay(100);
    ASSERT_TRUE(fs::exists(saved)) << first->out() << first->err();
    EXPECT_EQ(firstLine(fileText(saved)), "gliderbeat preset 2");
    EXPECT_NE(fileText(saved).find("sound.26 = ["), std::string::npos) << fileText(saved);
    screen.x(std::string(keys) + "Escape Escape");
    const Screenshot before = settledScreenshot(screen, run.path / "before.ppm");
    ASSERT_GE(before.width, 320);

    int status = -1;
    quitAndCollectOutput(screen, *first, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first->err(), "") << "the autosave failed";
    const fs::path autosaved = run.path / "presets" / "autosave.preset";
    EXPECT_EQ(fileText(autosaved), fileText(saved));

    // Both load back, and the next autosave writes the same song again.
    for (const char* file : {"presets/preset-01.preset", "presets/autosave.preset"}) {
        SCOPED_TRACE(file);
        auto again = startOn(screen, run.path, {file});
        EXPECT_EQ(differingOnceSettled(screen, before, run.path / "again.ppm"), 0) << "the song looks different";
        quitAndCollectOutput(screen, *again, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(again->err(), "");
        EXPECT_EQ(fileText(autosaved), fileText(saved));
    }
}

// Painted cells cleared from the menu come back with Ctrl+Z and go again
// with Ctrl+Y, pixel for pixel, once the note that says so has gone.
TEST(EndToEnd, UndoAndRedoAClearFromTheKeyboard)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    VirtualScreen screen;
    auto program = startOn(screen, run.path);
    screen.x(std::string(keys) + "Down Down Down Right Right Right");
    screen.x("xdotool keydown --delay 60 space key --delay 60 Right Down Right Down keyup --delay 60 space");
    const Screenshot painted = settledScreenshot(screen, run.path / "painted.ppm");
    ASSERT_GE(painted.width, 320);
    // The menu opens on "clear cells".
    screen.x(std::string(keys) + "Escape Return Escape");
    const Screenshot cleared = settledScreenshot(screen, run.path / "cleared.ppm");
    ASSERT_GE(cleared.width, 320);
    ASSERT_NE(differingBelowTopBand(painted, cleared), 0) << "the clear changed nothing";

    screen.x(std::string(keys) + "ctrl+z");
    // The note shows in the bottom band's right part while everything else
    // already equals the painted screen.
    bool noteSeen = false;
    for (int attempt = 0; attempt < 10 && !noteSeen; ++attempt) {
        const Screenshot shot = windowScreenshot(screen, run.path / "note.ppm");
        if (shot.width < 320)
            continue;
        int inNote = 0;
        int elsewhere = 0;
        for (int py = 0; py < 240; ++py)
            for (int px = 0; px < 320; ++px)
                (py >= 225 && px >= 190 ? inNote : elsewhere) += shot.at(px, py) != painted.at(px, py);
        noteSeen = inNote > 0 && elsewhere == 0;
    }
    EXPECT_TRUE(noteSeen) << "no note beside the undone screen";
    EXPECT_EQ(differingOnceSettled(screen, painted, run.path / "undone.ppm", 0), 0) << "Ctrl+Z";
    screen.x(std::string(keys) + "ctrl+y");
    EXPECT_EQ(differingOnceSettled(screen, cleared, run.path / "redone.ppm", 0), 0) << "Ctrl+Y";

    int status = -1;
    quitAndCollectOutput(screen, *program, status);
    EXPECT_EQ(status, 0);
}

// A glider painted with the keys: N shows its next generation pixel for
// pixel as the run does and sounds it, B goes back to the painted picture,
// and G draws the next generation over the grid and takes it away again.
TEST(EndToEnd, StepAndGhostsFromTheKeyboard)
{
    if (!haveScreenTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";
    RunDirectory run;
    VirtualScreen screen;
    const fs::path audio = run.path / "captured.raw";
    auto program = std::make_unique<ProgramRun>(run.path, screen.programEnvironment(audio.string()));
    ASSERT_TRUE(program->waitForLine("pattern 0 created.")) << program->out() << program->err();
    SDL_Delay(500);
    screen.x("xdotool mousemove 160 120");
    // Three seconds a step, so that a run's step can be looked at: the
    // tempo down to 20.0 bpm and one step a beat, from the menu.
    std::string slower = std::string(keys) + "Escape Down Down Down Down";
    for (int press = 0; press < 40; ++press)
        slower += " space";
    screen.x(slower + " Down space space space Escape");
    // A glider from row 5, column 6, with a kick under the cell that lives
    // on in the next generation.
    screen.x(std::string(keys) + "Down Down Down Down Down Right Right Right Right Right Right space");
    screen.x(std::string(keys) + "Down Right space Down Left Left space Right space s Right space");
    const Screenshot painted = settledScreenshot(screen, run.path / "painted.ppm");
    ASSERT_GE(painted.width, 320);

    screen.x(std::string(keys) + "g");
    const Screenshot ghosts = settledScreenshot(screen, run.path / "ghosts.ppm");
    EXPECT_GT(differingBelowTopBand(painted, ghosts), 0) << "G drew nothing over the grid";
    screen.x(std::string(keys) + "g");
    EXPECT_EQ(differingOnceSettled(screen, painted, run.path / "unghosted.ppm", 0), 0) << "G again";

    screen.x(std::string(keys) + "n");
    const Screenshot stepped = settledScreenshot(screen, run.path / "stepped.ppm");
    ASSERT_NE(differingBelowTopBand(painted, stepped), 0) << "N changed nothing";
    SDL_Delay(800);
    screen.x(std::string(keys) + "b");
    EXPECT_EQ(differingOnceSettled(screen, painted, run.path / "back.ppm", 0), 0) << "B";
    // Each step sounded its kick, before anything ran.
    size_t onsets = 0;
    for (int wait = 0; wait < 50 && onsets < 2; ++wait) {
        SDL_Delay(200);
        onsets = findOnsets(readCapturedAudio(audio.string()), 40.0, captureRate()).size();
    }
    EXPECT_EQ(onsets, 2u) << "the two steps' sounds";

    // The run's second step, the first that differs from the pattern,
    // against the step's picture, the bands left out.
    const auto gridDiffering = [](const Screenshot& a, const Screenshot& b) {
        int differing = 0;
        for (int py = 16; py < 224; ++py)
            for (int px = 0; px < 320; ++px)
                differing += a.at(px, py) != b.at(px, py);
        return differing;
    };
    screen.x(std::string(keys) + "Return");
    bool moved = false;
    for (int attempt = 0; attempt < 50 && !moved; ++attempt) {
        SDL_Delay(200);
        const Screenshot shot = windowScreenshot(screen, run.path / "running.ppm");
        moved = shot.width >= 320 && gridDiffering(painted, shot) > 0;
    }
    ASSERT_TRUE(moved) << "the run never left the pattern";
    const Screenshot running = settledScreenshot(screen, run.path / "running.ppm");
    ASSERT_GE(running.width, 320);
    EXPECT_EQ(gridDiffering(stepped, running), 0) << "the run's second generation looks different";

    int status = -1;
    quitAndCollectOutput(screen, *program, status);
    EXPECT_EQ(status, 0);
}
