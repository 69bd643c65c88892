#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RunDirectory.h"
#include "app/Report.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "display/BitmapFont.h"
#include "display/Display.h"

namespace {

struct Output {
    std::string out;
    std::string err;
};

template <typename Step>
Output captured(Step step)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    step();
    return {testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

Uint32 rgb(const SDL_Color& c)
{
    return static_cast<Uint32>(c.r) << 16 | static_cast<Uint32>(c.g) << 8 | c.b;
}

SDL_Surface* makeDestination(int width, int height)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

// The pixels of a 32-bit surface, row by row.
std::vector<Uint32> pixels(const SDL_Surface* surface)
{
    std::vector<Uint32> all;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = static_cast<const Uint32*>(surface->pixels) + y * surface->pitch / 4;
        all.insert(all.end(), row, row + surface->w);
    }
    return all;
}

// The Display keeps its pictures for the program's life; a test gives them back.
void releaseImages(Display& display)
{
    for (auto& entry : display.images)
        SDL_FreeSurface(entry.second);
    for (auto& entry : display.colorImages)
        SDL_FreeSurface(entry.second);
}

class FontSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_EQ(shipped.load().error(), "");
        fontPath = "data/" + shipped.getString("font.name");
        fontSize = shipped.getInt("font.size");
        settings = std::make_unique<Settings>(shipped);
        captured([&] { display = std::make_unique<Display>(320, 240, 32, SDL_NOFRAME, *settings); });
    }

    void TearDown() override
    {
        SDL_FreeSurface(sheet);
        delete font;
        if (display)
            releaseImages(*display);
        SDL_Quit();
    }

    void writeConfig(const std::string& name, const std::string& fontKeys)
    {
        std::ofstream(name) << fontKeys;
    }

    // The font name and size of the shipped configuration, as records.
    std::string shippedFontKeys() const
    {
        return "font.name = [" + shipped.getString("font.name") + "]\nfont.size = [" +
               std::to_string(fontSize) + "]\n";
    }

    // The sheet of the shipped font, size and text colour; null when it
    // could not be made.
    SDL_Surface* renderShippedSheet()
    {
        const Result<SDL_Surface*> made = display->renderFontSheet(
            fontPath, 0, fontSize, shipped.getInt("font.r"), shipped.getInt("font.g"), shipped.getInt("font.b"));
        EXPECT_EQ(made.error(), "");
        return made ? made.value() : nullptr;
    }

    // The shipped text colour as 0xRRGGBB.
    Uint32 shippedTextColor() const
    {
        return static_cast<Uint32>(shipped.getInt("font.r") << 16 | shipped.getInt("font.g") << 8 |
                                   shipped.getInt("font.b"));
    }

    // Replaces the Display with one built from the given configuration file,
    // which prints nothing, and returns what the program prints of its font
    // sheet at start.
    Output buildDisplay(const std::string& configFile)
    {
        releaseImages(*display);
        display.reset();
        Config custom(configFile);
        EXPECT_EQ(custom.load().error(), "");
        settings = std::make_unique<Settings>(custom);
        const Output built =
            captured([&] { display = std::make_unique<Display>(320, 240, 32, SDL_NOFRAME, *settings); });
        EXPECT_EQ(built.out + built.err, "");
        return captured([&] { reportFontSheet(*display); });
    }

    RunDirectory run;
    Config shipped{"config.ini"};
    std::string fontPath;
    int fontSize = 0;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Display> display;
    SDL_Surface* sheet = nullptr;
    BitmapFont* font = nullptr;
};

} // namespace

TEST_F(FontSheetTest, ShippedFontScansBackToOneRunAroundEachGlyph)
{
    sheet = renderShippedSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->format->BitsPerPixel, 8);
    const SDL_Palette* palette = sheet->format->palette;
    EXPECT_EQ(rgb(palette->colors[0]), 0u);
    EXPECT_EQ(rgb(palette->colors[2]), 0xFF00FFu);
    EXPECT_EQ(rgb(palette->colors[palette->ncolors - 1]), shippedTextColor());

    // "!" to the Latin-1 letters: code points 33 to 255.
    font = makeFont(sheet);
    ASSERT_EQ(font->boundCount, 2 * 224);
    EXPECT_EQ(font->bounds[0], 0);
    EXPECT_EQ(font->bounds[2 * 224 - 1], sheet->w);
    for (int run = 0; run < 224; ++run)
        EXPECT_EQ(font->bounds[2 * run + 1], font->bounds[2 * run] + 1) << run;
}

TEST_F(FontSheetTest, ShippedFontWritesGlyphsOnThePen)
{
    sheet = renderShippedSheet();
    ASSERT_NE(sheet, nullptr);
    font = makeFont(sheet);
    const int advance = font->bounds[2] - font->bounds[1];
    ASSERT_GT(advance, 0);

    // The ink of "!" lies between the pen and the next pen position.
    const int pen = 10;
    SDL_Surface* bang = makeDestination(40, sheet->h - 1);
    writeText(bang, font, pen, 0, "!");
    const std::vector<Uint32> bangPixels = pixels(bang);
    int leftmost = bang->w;
    int rightmost = -1;
    for (size_t i = 0; i < bangPixels.size(); ++i) {
        if (bangPixels[i] == 0)
            continue;
        leftmost = std::min(leftmost, static_cast<int>(i % bang->w));
        rightmost = std::max(rightmost, static_cast<int>(i % bang->w));
    }
    EXPECT_GE(leftmost, pen);
    EXPECT_LT(rightmost, pen + advance);
    EXPECT_GE(rightmost, leftmost) << "nothing was drawn";

    // A blank moves the pen by exactly the advance of "!".
    SDL_Surface* blankBang = makeDestination(40, sheet->h - 1);
    writeText(blankBang, font, pen - advance, 0, " !");
    EXPECT_EQ(pixels(blankBang), bangPixels);

    // "#" has fully lit pixels, which keep the text colour exactly.
    SDL_Surface* hash = makeDestination(40, sheet->h - 1);
    writeText(hash, font, pen, 0, "#");
    const std::vector<Uint32> hashPixels = pixels(hash);
    EXPECT_NE(std::find(hashPixels.begin(), hashPixels.end(), shippedTextColor()), hashPixels.end());

    SDL_FreeSurface(bang);
    SDL_FreeSurface(blankBang);
    SDL_FreeSurface(hash);
}

// Letters past ASCII, written in UTF-8, draw their own glyphs, one
// character's advance wide; a character past Latin-1 is a blank.
TEST_F(FontSheetTest, ShippedFontDrawsLatin1Letters)
{
    sheet = renderShippedSheet();
    ASSERT_NE(sheet, nullptr);
    font = makeFont(sheet);
    const auto drawn = [&](const char* text) {
        SDL_Surface* destination = makeDestination(40, sheet->h - 1);
        writeText(destination, font, 2, 0, text);
        const std::vector<Uint32> lit = pixels(destination);
        SDL_FreeSurface(destination);
        return lit;
    };
    const std::vector<Uint32> nothing = drawn("");
    const int advance = textWidth(font, "a");
    const std::pair<const char*, const char*> letters[] = {
        {"\xC3\xA9", "e"}, {"\xC3\xBC", "u"}, {"\xC3\x9F", "s"}, {"\xC3\xB1", "n"}, {"\xC3\x85", "A"}, {"\xC3\xB8", "o"},
    };
    for (const auto& [letter, base] : letters) {
        SCOPED_TRACE(letter);
        EXPECT_NE(drawn(letter), nothing);
        EXPECT_NE(drawn(letter), drawn(base));
        EXPECT_EQ(textWidth(font, letter), advance);
    }
    EXPECT_EQ(drawn("\xE2\x82\xAC"), nothing);
    EXPECT_EQ(textWidth(font, "\xE2\x82\xAC"), advance);
}

TEST_F(FontSheetTest, UnopenableFontIsReportedWithItsPathAsText)
{
    // A "%" in the name must reach the message as text, not crash a formatter.
    for (const std::string path : {"data/missing.ttf", "data/100%s%n.ttf", "config.ini"}) {
        SCOPED_TRACE(path);
        const Result<SDL_Surface*> made = display->renderFontSheet(path, 0, 10, 1, 2, 3);
        EXPECT_FALSE(made.ok());
        EXPECT_EQ(made.error().rfind("couldn't load 10 pt font from " + path + ": ", 0), 0u) << made.error();
        EXPECT_EQ(made.error().find('\n'), std::string::npos) << "one line";
    }
}

// Positions along the sheet are 16-bit, and SDL makes no surface 16384
// pixels wide or wider: both limits end in no sheet, with a message. A
// size far beyond is refused as soon as it is measured, before its glyphs
// take gigabytes; a size of 0 or below would draw two-pixel glyphs.
TEST_F(FontSheetTest, RefusesSheetsTooWideToMake)
{
    const struct {
        int size;
        const char* message;
    } cases[] = {
        {600, "pixels wide"},
        {150, "couldn't create the font sheet: "},
        {20000, "the 20000 pt font sheet would be "},
        {0, "couldn't load 0 pt font from data/DejaVuSansMono.ttf: the size must be 1 or more"},
        {-4, "couldn't load -4 pt font from data/DejaVuSansMono.ttf: the size must be 1 or more"},
    };
    for (const auto& c : cases) {
        const Result<SDL_Surface*> made = display->renderFontSheet(fontPath, 0, c.size, 255, 255, 255);
        EXPECT_FALSE(made.ok()) << c.size;
        EXPECT_NE(made.error().find(c.message), std::string::npos) << made.error();
        if (made)
            SDL_FreeSurface(made.value());
    }
}

TEST_F(FontSheetTest, AWideSheetIsReadWhole)
{
    const Result<SDL_Surface*> made = display->renderFontSheet(fontPath, 0, 100, 255, 255, 255);
    ASSERT_EQ(made.error(), "");
    sheet = made.value();
    EXPECT_GT(sheet->w, 10000);
    font = makeFont(sheet);
    EXPECT_EQ(font->boundCount, 2 * 224);
    EXPECT_EQ(font->bounds[2 * 224 - 1], sheet->w);
}

TEST_F(FontSheetTest, DisplaySavesAndRegistersTheSheet)
{
    std::filesystem::remove("data/font.bmp");
    writeConfig("plain.ini", shippedFontKeys() + "font.r = [255]\nfont.g = [255]\nfont.b = [255]\n");
    const Output output = buildDisplay("plain.ini");
    EXPECT_EQ(output.out, "font has been created and saved.\n");
    EXPECT_EQ(output.err, "");
    SDL_Surface* font = display->image("font");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->format->BitsPerPixel, 8);
    EXPECT_TRUE(std::filesystem::exists("data/font.bmp"));
}

// The settings name each colour component out of range once, at start; the
// sheet is drawn with the component's low 8 bits.
TEST_F(FontSheetTest, WrongColourKeysAreReportedAndBounded)
{
    writeConfig("colours.ini", shippedFontKeys() + "font.r = [300]\nfont.g = [-1]\nfont.b = [7]\n");
    const Output output = buildDisplay("colours.ini");
    EXPECT_EQ(settings->problems, (std::vector<std::string>{"colours.ini: font.r = [300] is outside 0 to 255, using 44",
                                                            "colours.ini: font.g = [-1] is outside 0 to 255, using 255"}));
    EXPECT_EQ(output.out, "font has been created and saved.\n");
    SDL_Surface* font = display->image("font");
    ASSERT_NE(font, nullptr);
    const SDL_Palette* palette = font->format->palette;
    EXPECT_EQ(rgb(palette->colors[palette->ncolors - 1]), static_cast<Uint32>(44 << 16 | 255 << 8 | 7));
}

TEST_F(FontSheetTest, WithoutAFontNameTheStoredSheetIsUsed)
{
    SDL_Surface* stored = display->image("font");
    ASSERT_NE(stored, nullptr);
    const int storedWidth = stored->w;
    writeConfig("nameless.ini", "font.size = [10]\nfont.r = [255]\n");
    const Output output = buildDisplay("nameless.ini");
    EXPECT_EQ(output.out, "Error: could not create the font Surface.\n");
    EXPECT_EQ(output.err.rfind("Error: couldn't load 10 pt font from data/: ", 0), 0u) << output.err;
    ASSERT_NE(display->image("font"), nullptr);
    EXPECT_EQ(display->image("font")->w, storedWidth);
}

TEST_F(FontSheetTest, UnwritableSheetIsReportedAndLeavesNoFont)
{
    std::filesystem::remove("data/font.bmp");
    std::filesystem::create_directory("data/font.bmp");
    const Output output = buildDisplay("config.ini");
    EXPECT_EQ(output.out, "Fatal Error: could not save the font Surface!\n");
    EXPECT_EQ(display->image("font"), nullptr);
}
