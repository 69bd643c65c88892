#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineModes.h"
#include "SequencerWorld.h"
#include "display/WindowScale.h"
#include "engine/edit/Buttons.h"

namespace {

// The raw value of any pixel size, read without assuming alignment.
Uint32 rawPixel(const SDL_Surface* surface, int x, int y)
{
    Uint32 value = 0;
    const int bytes = surface->format->BytesPerPixel;
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes, bytes);
    return value;
}

// The colour of a pixel as the window's format can hold it; bits outside the
// colour masks (which SDL's alpha blits may set) play no part.
Uint32 shownColour(const SDL_Surface* surface, Uint32 raw)
{
    Uint8 r, g, b;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    return (r << 16) | (g << 8) | b;
}

// Every scale by scale block of window, from the top-left corner, shows the
// pixel of screen it stands for.
::testing::AssertionResult blocksMatch(SDL_Surface* screen, SDL_Surface* window, int scale)
{
    for (int y = 0; y < screen->h * scale; ++y) {
        for (int x = 0; x < screen->w * scale; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(rawPixel(screen, x / scale, y / scale), screen->format, &r, &g, &b);
            const Uint32 expected = shownColour(window, SDL_MapRGB(window->format, r, g, b));
            const Uint32 shown = shownColour(window, rawPixel(window, x, y));
            if (shown != expected)
                return ::testing::AssertionFailure() << "window pixel " << x << "," << y << " shows "
                                                     << std::hex << shown << ", not " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(WindowScaleChoice, FitsTwoThirdsOfTheDesktopUnlessConfigured)
{
    struct Case {
        int desktopWidth, desktopHeight, configured, expected;
    };
    const Case cases[] = {
        {1920, 1080, 0, 3},
        {320, 240, 0, 1},     // the handheld: its whole screen
        {0, 0, 0, 1},         // a driver that does not know the desktop
        {1366, 768, 0, 2},
        {2560, 1440, 0, 4},   // the height decides
        {1080, 1920, 0, 2},   // a portrait screen: the width decides
        {1440, 1080, 0, 3},   // 960 by 720 is exactly two thirds
        {1439, 1080, 0, 2},
        {7680, 4320, 0, 12},
        {40000, 30000, 0, maxWindowScale},
        {1920, 1080, 1, 1},
        {320, 240, 3, 3},     // a forced scale need not fit
        {1920, 1080, -2, 3},  // below 0 counts as automatic
        {1920, 1080, maxWindowScale + 1, maxWindowScale},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseWindowScale(320, 240, c.desktopWidth, c.desktopHeight, c.configured), c.expected)
            << c.desktopWidth << "x" << c.desktopHeight << " configured " << c.configured;
}

// A window surface made from memory the test owns, so that rows padded past
// the picture and bytes beyond the window can be checked untouched.
struct Layout {
    const char* name;
    int bitsPerPixel;
    Uint32 rmask, gmask, bmask;
    int rowPadding;   // bytes after each row's pixels
    int extraWidth;   // window pixels beyond (or, below 0, short of) the scaled picture
    int extraHeight;
};

void PrintTo(const Layout& layout, std::ostream* os)
{
    *os << layout.name;
}

class WindowScaleCopy : public testing::TestWithParam<std::tuple<Layout, int>> {};

TEST_P(WindowScaleCopy, EveryPixelBecomesABlockAndNothingElseIsWritten)
{
    const auto& [layout, scale] = GetParam();
    // 5 by 3 pixels, each of its own colour.
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 5, 3, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            static_cast<Uint32*>(screen->pixels)[y * screen->pitch / 4 + x] =
                SDL_MapRGB(screen->format, 40 * x + 8, 70 * y + 16, 200 - 10 * (x + y));

    const int width = 5 * scale + layout.extraWidth;
    const int height = 3 * scale + layout.extraHeight;
    const int bytes = layout.bitsPerPixel / 8;
    const int pitch = width * bytes + layout.rowPadding;
    const Uint8 untouched = 0xA5;
    std::vector<Uint8> memory(static_cast<size_t>(pitch) * height, untouched);
    SDL_Surface* window = SDL_CreateRGBSurfaceFrom(memory.data(), width, height, layout.bitsPerPixel,
                                                   pitch, layout.rmask, layout.gmask, layout.bmask, 0);
    ASSERT_NE(window, nullptr);

    scaleScreen(screen, window, scale);

    const int shownWidth = std::min(5, width / scale);
    const int shownHeight = std::min(3, height / scale);
    SDL_Surface* shown = SDL_CreateRGBSurface(SDL_SWSURFACE, shownWidth, shownHeight, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    Display::blit(screen, shown, 0, 0, 0, 0, shownWidth, shownHeight);
    EXPECT_TRUE(blocksMatch(shown, window, scale));
    int touched = 0;
    for (int y = 0; y < height; ++y)
        for (int offset = 0; offset < pitch; ++offset) {
            const bool inPicture = y < shownHeight * scale && offset < shownWidth * scale * bytes;
            touched += !inPicture && memory[static_cast<size_t>(y) * pitch + offset] != untouched;
        }
    EXPECT_EQ(touched, 0) << "bytes written outside the scaled picture";

    SDL_FreeSurface(shown);
    SDL_FreeSurface(window);
    SDL_FreeSurface(screen);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WindowScaleCopy,
    testing::Combine(
        testing::Values(Layout{"Screen", 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0},
                        Layout{"PaddedRowsAndRoomToSpare", 32, 0xFF0000, 0xFF00, 0xFF, 12, 2, 1},
                        Layout{"TooSmall", 32, 0xFF0000, 0xFF00, 0xFF, 0, -1, -1},
                        Layout{"BlueFirst", 32, 0xFF, 0xFF00, 0xFF0000, 4, 0, 0},
                        Layout{"Bits16", 16, 0xF800, 0x7E0, 0x1F, 2, 0, 0},
                        Layout{"Bits24", 24, 0xFF0000, 0xFF00, 0xFF, 3, 0, 0}),
        testing::Values(1, 2, 3)),
    [](const testing::TestParamInfo<std::tuple<Layout, int>>& info) {
        return std::string(std::get<0>(info.param).name) + "Scale" + std::to_string(std::get<1>(info.param));
    });

// The program's own objects with "window.scale" forced to 3 (first of two
// lines with one key counts).
class ScaledWorld : public SequencerWorld {
protected:
    void SetUp() override
    {
        std::ostringstream shipped;
        shipped << std::ifstream("config.ini").rdbuf();
        std::ofstream("config.ini") << "window.scale = [3]\n" << shipped.str();
        SequencerWorld::SetUp();
    }
};

TEST_F(ScaledWorld, TheFrameLoopShowsTheLogicalScreenInThreeByThreeBlocks)
{
    ASSERT_EQ(display->scale, 3);
    ASSERT_NE(display->window, nullptr);
    EXPECT_EQ(display->window->w, 960);
    EXPECT_EQ(display->window->h, 720);
    // Everything draws on, and every other test reads, the 320 by 240
    // picture in the layout of the pictures.
    SDL_Surface* screen = display->screen;
    ASSERT_NE(screen, display->window);
    EXPECT_EQ(screen->w, 320);
    EXPECT_EQ(screen->h, 240);
    EXPECT_EQ(screen->format->BitsPerPixel, 32);
    EXPECT_EQ(screen->format->Rmask, 0xFF0000u);
    EXPECT_EQ(screen->format->Gmask, 0xFF00u);
    EXPECT_EQ(screen->format->Bmask, 0xFFu);

    // One frame of the menu over a board of random cells and sounds: the
    // press ends that frame's input, the quit comes on the next frame before
    // anything is drawn, so the screen still holds the frame shown.
    Engine& engine = sequencer->engine;
    engine.randomizeCells();
    engine.randomizeSounds();
    setMode(engine, Menu);
    pushButton(ButtonDown);
    pushButton(ButtonQuit);
    ASSERT_EQ(sequencer->run(), 1);
    EXPECT_EQ(engine.menu().item(), 1);
    EXPECT_TRUE(blocksMatch(screen, display->window, 3));
    SDL_FreeSurface(screen);
}

}  // namespace
