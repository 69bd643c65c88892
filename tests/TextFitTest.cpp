#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <set>
#include <string>

#include "display/BitmapFont.h"
#include "display/TextFit.h"
#include "display/Utf8.h"

namespace {

// A font in which every character, a blank too, is one pixel wide, so that
// a width in pixels is a count of characters.
class TextFitTest : public testing::Test {
protected:
    void SetUp() override
    {
        const int glyphs = 255 - 33 + 1;
        sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 2 * glyphs + 1, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        for (int x = 0; x < sheet->w; x += 2) {
            SDL_Rect marker = {static_cast<Sint16>(x), 0, 1, 1};
            SDL_FillRect(sheet, &marker, SDL_MapRGB(sheet->format, 255, 0, 255));
        }
        font = makeFont(sheet);
        ASSERT_NE(font, nullptr);
    }

    void TearDown() override
    {
        delete font;
        SDL_FreeSurface(sheet);
    }

    SDL_Surface* sheet = nullptr;
    BitmapFont* font = nullptr;
};

}  // namespace

TEST(Utf8, ReadsOneCharacterAndMovesPastIt)
{
    const struct {
        const char* text;
        char32_t code;
        int length;
    } cases[] = {
        {"a", U'a', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x8E\xB5", 0x1F3B5, 4},
        {"\xE9t\xC3\xA9", 0xE9, 1},       // Latin-1: the byte is the letter
        {"\xC3", 0xC3, 1},                // cut short by the end
        {"\xE2\x82", 0xE2, 1},
        {"\xE0\x80\xAF", 0xE0, 1},        // overlong
        {"\xED\xA0\x80", 0xED, 1},        // a surrogate
        {"\xF4\x90\x80\x80", 0xF4, 1},    // past U+10FFFF
        {"\x80", 0x80, 1},                // a lone continuation byte
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* at = c.text;
        EXPECT_EQ(nextCharacter(at), c.code);
        EXPECT_EQ(at - c.text, c.length);
    }
}

TEST_F(TextFitTest, ShortensAtEitherEndBetweenWholeCharacters)
{
    const struct {
        const char* text;
        int width;
        const char* end;
        const char* start;
    } cases[] = {
        {"kick.wav", 8, "kick.wav", "kick.wav"},
        {"kick.wav", 7, "~ck.wav", "kick.w~"},
        {"kick.wav", 1, "~", "~"},
        {"kick.wav", 0, "", ""},
        {"kick.wav", -5, "", ""},
        // "Größe" is five characters of seven bytes; none is cut in two.
        {"Gr\xC3\xB6\xC3\x9F" "e", 5, "Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"Gr\xC3\xB6\xC3\x9F" "e", 4, "~\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6~"},
        {"Gr\xC3\xB6\xC3\x9F" "e", 3, "~\xC3\x9F" "e", "Gr~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        EXPECT_EQ(keepEnd(c.text, font, c.width), c.end);
        EXPECT_EQ(keepStart(c.text, font, c.width), c.start);
    }
}

// A name too long loses its ending first, then its start: thirty samples
// that differ only in their middle stay apart in 11 characters.
TEST_F(TextFitTest, ShortenedNamesKeepTheirDistinguishingEnd)
{
    EXPECT_EQ(shortenName("5-note-a.wav", font, 12), "5-note-a.wav");
    EXPECT_EQ(shortenName("5-note-a.wav", font, 11), "5-note-a");
    EXPECT_EQ(shortenName("a very long kick.wav", font, 11), "~ long kick");
    EXPECT_EQ(shortenName(".hidden-sample", font, 8), "~-sample");
    std::set<std::string> shown;
    for (int n = 1; n <= 30; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        const std::string name = shortenName("extra " + number + " sample.wav", font, 11);
        EXPECT_LE(textWidth(font, name.c_str()), 11) << name;
        EXPECT_NE(name.find(number), std::string::npos) << name;
        shown.insert(name);
    }
    EXPECT_EQ(shown.size(), 30u);
}
