#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AudioCapture.h"
#include "ProgramRun.h"
#include "RunDirectory.h"
#include "VirtualScreen.h"
#include "config/Config.h"
#include "display/BitmapFont.h"

namespace fs = std::filesystem;

namespace {

bool haveCommand(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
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
    ProgramRun program(run.path, {{"DISPLAY", screen.name}, {"SDL_VIDEODRIVER", "x11"},
                                  {"SDL_AUDIODRIVER", "dummy"}});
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
    if (!haveCommand("Xvfb") || !haveCommand("xdotool") || !haveCommand("xwd") || !haveCommand("xwdtopnm"))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";

    RunDirectory run;
    VirtualScreen screen;
    const fs::path audio = run.path / "captured.raw";
    ProgramRun program(run.path, {{"DISPLAY", screen.name},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"SDL_AUDIODRIVER", "disk"},
                                  {"SDL_DISKAUDIOFILE", audio.string()},
                                  {"SDL_DISKAUDIODELAY", "23"}});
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
    ASSERT_EQ(config.load(), 0);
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

    // The menu panel lets the board show through: a pixel of its header,
    // clear of text, over the empty grid.
    screen.x(keys + "Escape");
    SDL_Delay(300);
    const Screenshot menu = takeScreenshot(screen, run.path / "menu.ppm");
    ASSERT_GE(menu.width, left + 320);
    const int panelX = 200;
    const int panelY = 10;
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
    const auto onsets = findOnsets(readCapturedAudio(audio.string()));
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
    if (!haveCommand("Xvfb") || !haveCommand("xdotool") || !haveCommand("xwd") || !haveCommand("xwdtopnm"))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and netpbm (tools/install-dependencies.sh)";

    const Shown plain = firstFrame("1920x1080", "window.scale = [1]");
    ASSERT_EQ(plain.width, 320);
    ASSERT_EQ(plain.height, 240);
    // A drawn frame, not an empty window: the top line has the foreground colour.
    Config config(GLIDERBEAT_RUN_DIR "/config.ini");
    ASSERT_EQ(config.load(), 0);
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
