#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <climits>
#include <string>
#include <vector>

#include "display/BitmapFont.h"

namespace {

// Hand-made sheets are described column by column: '|' is a marker over
// transparent black, a lower-case letter an unmarked column inked with that
// letter, an upper-case letter a marker column inked with its lower-case
// letter below (so that the part of a glyph picture under a run shows),
// and a blank a column that is black throughout.
const int marker = -1;

std::vector<int> columnsOf(const std::string& pattern)
{
    std::vector<int> columns;
    for (char c : pattern) {
        if (c == '|')
            columns.push_back(marker);
        else if (c >= 'A' && c <= 'Z')
            columns.push_back(-(c - 'A' + 'a'));
        else
            columns.push_back(c == ' ' ? 0 : c);
    }
    return columns;
}

// Ink n is the colour (0, n, 255), so a drawn pixel tells which ink it was.
Uint32 ink(const SDL_PixelFormat* format, int n)
{
    return SDL_MapRGB(format, 0, static_cast<Uint8>(n), 255);
}

void fillPixel(SDL_Surface* surface, int x, int y, Uint32 colour)
{
    SDL_Rect pixel = {static_cast<Sint16>(x), static_cast<Sint16>(y), 1, 1};
    SDL_FillRect(surface, &pixel, colour);
}

// A 32-bit sheet, black where nothing is said, glyph rows 1 and 2.
SDL_Surface* makeSheet(const std::vector<int>& columns)
{
    SDL_Surface* sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(columns.size()), 3,
                                              32, 0xFF0000, 0xFF00, 0xFF, 0);
    for (int x = 0; x < sheet->w; ++x) {
        const int column = columns[x];
        if (column < 0)
            fillPixel(sheet, x, 0, SDL_MapRGB(sheet->format, 255, 0, 255));
        const int below = column == marker ? 0 : (column < 0 ? -column : column);
        for (int y = 1; below != 0 && y < sheet->h; ++y)
            fillPixel(sheet, x, y, ink(sheet->format, below));
    }
    return sheet;
}

// The 95-run sheet of the characters 33 to 126 with one-pixel runs. Each
// glyph is inked with its own character; "!" is two columns wide and every
// other glyph one, so the space advance differs from the others.
std::vector<int> fullCharset()
{
    std::vector<int> columns = {marker};
    for (int code = 33; code <= 126; ++code) {
        columns.push_back(code);
        if (code == 33)
            columns.push_back(code);
        columns.push_back(marker);
    }
    return columns;
}

// The same through code point 255, the sheet the program makes: the glyph
// of code point c is inked with ink c, one column wide.
std::vector<int> latin1Charset()
{
    std::vector<int> columns = fullCharset();
    for (int code = 127; code <= 255; ++code) {
        columns.push_back(code);
        columns.push_back(marker);
    }
    return columns;
}

// Row 0 of a destination as text: each pixel's ink, or a blank for black.
std::string drawnRow(SDL_Surface* destination)
{
    std::string row;
    for (int x = 0; x < destination->w; ++x) {
        const Uint32 pixel = static_cast<Uint32*>(destination->pixels)[x];
        row += pixel == 0 ? ' ' : static_cast<char>((pixel >> 8) & 0xFF);
    }
    return row;
}

class BitmapFontTest : public testing::Test {
protected:
    void TearDown() override
    {
        delete font;
        SDL_FreeSurface(sheet);
        SDL_FreeSurface(destination);
    }

    void useSheet(const std::vector<int>& columns)
    {
        delete font;
        SDL_FreeSurface(sheet);
        sheet = makeSheet(columns);
        font = makeFont(sheet);
        ASSERT_NE(font, nullptr);
    }

    // Writes text on a fresh black destination and returns its first row.
    std::string write(const char* text, int x, int width = 12)
    {
        SDL_FreeSurface(destination);
        destination = SDL_CreateRGBSurface(SDL_SWSURFACE, width, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        writeText(destination, font, x, 0, text);
        return drawnRow(destination);
    }

    SDL_Surface* sheet = nullptr;
    BitmapFont* font = nullptr;
    SDL_Surface* destination = nullptr;
};

} // namespace

TEST(GetPixel, ReadsEveryPixelSize)
{
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, bits, 0, 0, 0, 0);
        ASSERT_NE(surface, nullptr);
        // An 8-bit surface starts with an all-black palette; any index will do.
        const Uint32 colour = bits == 8 ? 5 : SDL_MapRGB(surface->format, 200, 100, 50);
        fillPixel(surface, 2, 1, colour);
        SDL_LockSurface(surface);
        EXPECT_EQ(GetPixel(surface, 2, 1), colour);
        EXPECT_EQ(GetPixel(surface, 1, 1), 0u);
        EXPECT_EQ(GetPixel(surface, 2, 0), 0u);
        SDL_UnlockSurface(surface);
        SDL_FreeSurface(surface);
    }
}

TEST(GetPixelDeathTest, AssertsThatXLiesInside)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 8, 0, 0, 0, 0);
    EXPECT_DEATH(GetPixel(surface, -1, 0), "X>=0");
    EXPECT_DEATH(GetPixel(surface, 3, 0), "X<Surface->w");
    SDL_FreeSurface(surface);
#endif
}

TEST_F(BitmapFontTest, MakeFontOfNoSheetOrADegenerateOneIsNull)
{
    EXPECT_EQ(makeFont(nullptr), nullptr);
    SDL_Surface* oneRow = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 1, 8, 0, 0, 0, 0);
    EXPECT_EQ(makeFont(oneRow), nullptr);
    SDL_FreeSurface(oneRow);
    // SDL 1.2 reads some damaged BMP files into a surface of 1 bit per
    // pixel, eight pixels to a byte, which cannot be read a byte per pixel.
    // (sdl12-compat makes 8-bit surfaces instead, which are fine sheets.)
    SDL_Surface* bits = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 2, 1, 0, 0, 0, 0);
    ASSERT_NE(bits, nullptr);
    BitmapFont* made = makeFont(bits);
    EXPECT_EQ(made == nullptr, bits->format->BitsPerPixel < 8);
    delete made;
    SDL_FreeSurface(bits);
}

TEST_F(BitmapFontTest, ScansRunsAndKeysOutTheBottomLeftColour)
{
    useSheet(columnsOf("||a|||bb||"));
    const std::vector<int> bounds(font->bounds, font->bounds + font->boundCount);
    EXPECT_EQ(bounds, (std::vector<int>{0, 2, 3, 6, 8, 10}));
    EXPECT_TRUE(sheet->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(sheet->format->colorkey, 0u);
}

TEST_F(BitmapFontTest, KeepsTheFirst256RunsOfALongerSheet)
{
    std::string pattern;
    for (int run = 0; run < 300; ++run)
        pattern += "|a";
    useSheet(columnsOf(pattern));
    EXPECT_EQ(font->boundCount, 512);
    EXPECT_EQ(font->bounds[510], 510);
    EXPECT_EQ(font->bounds[511], 511);
}

TEST_F(BitmapFontTest, SheetsWithoutTwoRunsDrawNothing)
{
    for (const char* pattern : {"ab", "|ab"}) {
        SCOPED_TRACE(pattern);
        useSheet(columnsOf(pattern));
        EXPECT_EQ(write("!! a", 0), std::string(12, ' '));
    }
}

TEST_F(BitmapFontTest, WritesTheFullCharset)
{
    useSheet(fullCharset());
    const struct {
        const char* text;
        int x;
        const char* row;
    } cases[] = {
        // The glyph's marker column is transparent; its ink lands on the pen,
        // except at pen 0, where -0.5 truncates to 0 like 0.5 does.
        {"!", 0, " !!         "},
        {"!", 1, " !!         "},
        {"!", 4, "    !!      "},
        {"#$%", 1, " #$%        "},
        // Blanks, tabs and line ends advance by the width of "!".
        {" !", 1, "   !!       "},
        {"\t\n#", 1, "     #      "},
        {"`~", 1, " `~         "},
        {"", 1, "            "},
        {nullptr, 1, "            "},
        {"!", 13, "            "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        SCOPED_TRACE(c.x);
        EXPECT_EQ(write(c.text, c.x), c.row);
    }
}

TEST_F(BitmapFontTest, CodesWithoutGlyphAdvanceLikeABlank)
{
    useSheet(fullCharset());
    for (int code = 127; code <= 255; ++code) {
        const char text[] = {static_cast<char>(code), '~', '\0'};
        EXPECT_EQ(write(text, 1), "   ~        ") << code;
    }
}

// Text is UTF-8: a character of two bytes is one glyph, the one of its
// code point. A byte that starts no well-formed sequence is its Latin-1
// letter, and a character past the sheet one blank, however many bytes.
TEST_F(BitmapFontTest, DrawsUtf8TextByCodePoint)
{
    useSheet(latin1Charset());
    const struct {
        const char* text;
        const char* row;
        int width;  // a glyph is 1 pixel wide here, a blank 2
    } cases[] = {
        {"\xC3\xA9~", " \xE9~         ", 2},             // e acute
        {"G\xC3\xB6\xC3\x9F", " G\xF6\xDF        ", 3},    // o umlaut, sharp s
        {"\xE9~", " \xE9~         ", 2},                 // the same e in Latin-1
        {"\xC3~", " \xC3~         ", 2},                 // a sequence cut short
        {"\xC0\xA9~", " \xC0\xA9~        ", 3},           // an overlong form is two letters
        {"\xE2\x82\xAC~", "   ~        ", 3},           // the euro sign, past the sheet
        {"\xF0\x9F\x8E\xB5~", "   ~        ", 3},       // a four-byte character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(write(c.text, 1), c.row);
        EXPECT_EQ(textWidth(font, c.text), c.width);
    }
}

// A sheet with a five-pixel first run: glyph "!" is the picture "cdef",
// whose first real column "f" sits 2.5 pixels right of the picture start.
TEST_F(BitmapFontTest, PlacesGlyphsWithTruncatedHalfRuns)
{
    useSheet(columnsOf("ABCDEf|"));
    const struct {
        int x;
        const char* row;
    } cases[] = {
        {0, "ef    "},   // -2.5 truncates toward zero to -2
        {1, "def   "},   // -1.5 to -1
        {3, "cdef  "},   // 0.5 to 0
        {4, " cdef "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(write("!", c.x, 6), c.row) << c.x;
}

TEST_F(BitmapFontTest, StopsAtTheFirstCharacterPastTheWidth)
{
    useSheet(columnsOf("ABCDEf|"));
    // The pen at 6 (the width) still draws; the pen at 7 ends the text, so
    // its glyph, which would reach back to x 4, is not drawn.
    EXPECT_EQ(write("!!", 6, 6), "   cde");
}

TEST_F(BitmapFontTest, PositionsFarOffTheDestinationDrawNothing)
{
    useSheet(columnsOf("ABCDEf|"));
    const struct {
        int x;
        int y;
    } cases[] = {
        {3 - 65536, 0},  // 3 once cut to 16 bits
        {3, 65536},      // row 0 once cut to 16 bits
        {3, -65536},
        {3, -2},         // the text's two rows end just above
        {INT_MIN, 0},
        {INT_MIN + 7, 0},
    };
    for (const auto& c : cases) {
        SDL_FreeSurface(destination);
        destination = SDL_CreateRGBSurface(SDL_SWSURFACE, 6, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        writeText(destination, font, c.x, c.y, "!!!");
        EXPECT_EQ(drawnRow(destination), "      ") << c.x << ", " << c.y;
    }
}
