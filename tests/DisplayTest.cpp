/*
 * Builds a real Display from picture files in a run directory and compares the pictures it holds
 * with the files, as colours, pixel by pixel. Settings are made from the loaded config and the
 * Display from the settings, but only when a test calls build, so that it can first change or
 * remove pictures. The fixture frees the surfaces before SDL stops. The last test needs none of
 * this and checks the copying between two surfaces made by hand.
 */
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RunDirectory.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "display/Display.h"

namespace {

SDL_Surface* loadFile(const char* path)
{
    // The 1 makes SDL close the file stream itself; the surface returned is the caller's to free.
    return SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
}

Uint32 pixelAt(const SDL_Surface* surface, int x, int y)
{
    // For 32-bit surfaces only. The pitch is in bytes and may include padding, so pitch / 4, not
    // the width, is the step from row to row.
    return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
}

// The colour of a pixel of a 24- or 32-bit surface as 0xRRGGBB.
Uint32 colourAt(SDL_Surface* surface, int x, int y)
{
    const int bytes = surface->format->BytesPerPixel;
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
    // Gathered byte by byte because a 24-bit pixel is three bytes long; reading four would take in
    // part of the next one.
    Uint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= Uint32(p[i]) << (8 * i);  // little-endian
    Uint8 r, g, b;
    // The format's own masks undo the layout, which is what makes surfaces of different formats
    // comparable.
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (r << 16) | (g << 8) | b;
}

// Same size and the same colour at every pixel, whatever the two formats.
bool sameColours(SDL_Surface* a, SDL_Surface* b)
{
    if (a->w != b->w || a->h != b->h)
        return false;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (colourAt(a, x, y) != colourAt(b, x, y))
                return false;
    return true;
}

// A picture in the screen's own format and nothing more: no alpha channel
// of its own (which would override per-surface alpha), no key or alpha set.
void expectScreenFormat(SDL_Surface* picture, SDL_Surface* screen)
{
    const SDL_PixelFormat* format = picture->format;
    EXPECT_EQ(format->BitsPerPixel, screen->format->BitsPerPixel);
    EXPECT_EQ(format->Rmask, screen->format->Rmask);
    EXPECT_EQ(format->Gmask, screen->format->Gmask);
    EXPECT_EQ(format->Bmask, screen->format->Bmask);
    EXPECT_EQ(format->Amask, 0u);
    EXPECT_EQ(picture->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA), 0u);
}

class DisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_EQ(config.load().error(), "");
    }

    void TearDown() override
    {
        // The Display keeps its pictures for the program's life; a test
        // gives them back.
        if (display) {
            // A lookup of an unknown name leaves a null entry here; SDL_FreeSurface ignores null.
            for (auto& entry : display->images)
                SDL_FreeSurface(entry.second);
            for (auto& entry : display->colorImages)
                SDL_FreeSurface(entry.second);
        }
        SDL_Quit();
    }

    void build()
    {
        testing::internal::CaptureStdout();
        settings = std::make_unique<Settings>(config);
        display = std::make_unique<Display>(320, 240, 32, SDL_NOFRAME, *settings);
        testing::internal::GetCapturedStdout();
    }

    RunDirectory run;
    Config config{"config.ini"};
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Display> display;
};

} // namespace

TEST_F(DisplayTest, RegistersThePicturesInTheScreenFormat)
{
    build();
    ASSERT_NE(display->screen, nullptr);
    EXPECT_EQ(display->screen->w, 320);
    EXPECT_EQ(display->screen->h, 240);
    EXPECT_EQ(display->missingImage(), "");

    std::vector<std::string> names;
    for (const auto& entry : display->images)
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"cell", "cursor", "font", "menu", "pattern_menu", "status"}));
    // The same surface, not a copy, which is why freeing the table's entries is enough.
    EXPECT_EQ(display->image("cursor"), display->cursorImage);
    // The font sheet is the one picture kept as read back: its palette
    // indices are what the bitmap font scans.
    EXPECT_EQ(display->image("font")->format->BitsPerPixel, 8);

    // Names and files do not always match: pattern_menu comes from pmenu.bmp. The font is left out
    // because it keeps its 8-bit layout.
    const std::pair<const char*, const char*> files[] = {
        {"cell", "data/cell_8.bmp"},   {"cursor", "data/cursor.bmp"},        {"menu", "data/menu.bmp"},
        {"status", "data/status.bmp"}, {"pattern_menu", "data/pmenu.bmp"},
    };
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name);
        SDL_Surface* picture = display->image(name);
        ASSERT_NE(picture, nullptr);
        expectScreenFormat(picture, display->screen);
        SDL_Surface* file = loadFile(path);
        EXPECT_TRUE(sameColours(picture, file));
        SDL_FreeSurface(file);
    }
}

// A picture of the user's in another layout is drawn in the screen's all
// the same.
TEST_F(DisplayTest, ConvertsA24BitPicture)
{
    // Kept to the end for comparison, because the file it came from is overwritten below.
    SDL_Surface* original = loadFile("data/pmenu.bmp");
    ASSERT_NE(original, nullptr);
    SDL_Surface* packed =
        SDL_CreateRGBSurface(SDL_SWSURFACE, original->w, original->h, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(packed, nullptr);
    ASSERT_EQ(SDL_BlitSurface(original, nullptr, packed, nullptr), 0);
    ASSERT_EQ(SDL_SaveBMP(packed, "data/pmenu.bmp"), 0);
    SDL_FreeSurface(packed);

    build();
    SDL_Surface* panel = display->image("pattern_menu");
    ASSERT_NE(panel, nullptr);
    expectScreenFormat(panel, display->screen);
    EXPECT_TRUE(sameColours(panel, original));
    SDL_FreeSurface(original);
}

TEST_F(DisplayTest, ColourPicturesAreTheSoundFilesInNameOrder)
{
    build();
    std::vector<std::string> names;
    for (const auto& entry : display->colorImages)
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"color01", "color02", "color03", "color04", "color05",
                                               "color06", "color07", "color08"}));
    for (int i = 0; i < 8; ++i) {
        // Gives 01 to 08; adding i to a digit character works only up to 9.
        const std::string number = std::string("0") + static_cast<char>('1' + i);
        SDL_Surface* file = loadFile(("data/sound" + number + ".bmp").c_str());
        expectScreenFormat(display->colorImage("color" + number), display->screen);
        EXPECT_TRUE(sameColours(display->colorImage("color" + number), file)) << number;
        SDL_FreeSurface(file);
    }
}

TEST_F(DisplayTest, UnknownNamesAreNullAndRegistered)
{
    build();
    EXPECT_EQ(display->image("sound01"), nullptr);
    // The lookup itself adds the name, with null as its picture. The file sound01.bmp exists, but
    // it is registered as color01 among the colour pictures, so images does not know it.
    EXPECT_EQ(display->images.count("sound01"), 1u);
    EXPECT_EQ(display->colorImage("color09"), nullptr);
    EXPECT_EQ(display->colorImages.count("color09"), 1u);
}

struct Removal {
    const char* name;
    std::vector<const char*> files;
    const char* reported;
};

// GoogleTest finds this through the type's namespace; without it a failing case would be shown as
// raw bytes.
void PrintTo(const Removal& removal, std::ostream* os)
{
    *os << removal.name;
}

class MissingPictureTest : public DisplayTest, public testing::WithParamInterface<Removal> {};

TEST_P(MissingPictureTest, ReportsTheFirstDrawnPictureThatFailed)
{
    for (const char* file : GetParam().files)
        std::filesystem::remove(file);
    build();
    EXPECT_EQ(display->missingImage(), GetParam().reported);
}

// Rows that remove two files list them in the opposite order to the one expected, so the answer
// has to follow the Display's own order: cell before cursor, and the pattern menu before sound01.
// The lambda's result becomes part of the test name, which allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, MissingPictureTest,
    testing::Values(Removal{"Cursor", {"data/cursor.bmp"}, "data/cursor.bmp"},
                    Removal{"Sound05", {"data/sound05.bmp"}, "data/sound05.bmp"},
                    Removal{"PatternMenuBeforeSound01", {"data/sound01.bmp", "data/pmenu.bmp"}, "data/pmenu.bmp"},
                    Removal{"CellBeforeCursor", {"data/cursor.bmp", "data/cell_8.bmp"}, "data/cell_8.bmp"},
                    // Never drawn, so never in the way.
                    Removal{"MenuAndStatus", {"data/menu.bmp", "data/status.bmp"}, ""}),
    [](const testing::TestParamInfo<Removal>& info) { return std::string(info.param.name); });

TEST(DisplayBlit, CopiesTheClippedRectangleBetweenTheGivenCorners)
{
    // The pixels get 1, 2, 3 in the first row and 11, 12, 13 in the second. None is 0, so a 0 in
    // the target, which SDL creates cleared, means not written.
    SDL_Surface* source = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, 5, 5, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            static_cast<Uint32*>(source->pixels)[y * source->pitch / 4 + x] = 10 * y + x + 1;
    }
    // From (1, 0), a rectangle larger than the source: only 2 by 2 is inside.
    EXPECT_EQ(Display::blit(source, target, 1, 0, 2, 3, 50, 50), 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 3 && y < 5;
            // Target (2, 3) takes source (1, 0), value 2, and (3, 4) takes (2, 1), value 13, which
            // is 10 * 1 + 1 + 2. The closing 2 is the 1 every source pixel starts from plus the
            // one column skipped.
            const Uint32 expected = inside ? 10 * (y - 3) + (x - 2) + 2 : 0;
            EXPECT_EQ(pixelAt(target, x, y), expected) << x << "," << y;
        }
    }
    // A picture that failed to load is null, and drawing one has to report -1 rather than crash.
    EXPECT_EQ(Display::blit(nullptr, target, 0, 0, 0, 0, 1, 1), -1);
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
}
