#include "display/BitmapFont.h"

#include <cassert>
#include <cstring>

#include "display/Utf8.h"

namespace {

const int maxBounds = sizeof(BitmapFont::bounds) / sizeof(int);

// Appends the start and end x of every marker run along row 0 of a locked
// sheet, up to the capacity of bounds.
void scanMarkers(BitmapFont& font)
{
    SDL_Surface* sheet = font.sheet;
    const Uint32 marker = SDL_MapRGB(sheet->format, 255, 0, 255);
    int x = 0;
    while (x < sheet->w && font.boundCount < maxBounds) {
        if (GetPixel(sheet, x, 0) != marker) {
            ++x;
            continue;
        }
        font.bounds[font.boundCount++] = x;
        while (x < sheet->w && GetPixel(sheet, x, 0) == marker)
            ++x;
        font.bounds[font.boundCount++] = x;
    }
}

// Copies glyph k so that its picture, which starts at the middle of the run
// before it, lands with its first column after that run on the pen.
void drawGlyph(SDL_Surface* destination, const BitmapFont& font, int k, int pen, int y)
{
    const int* b = font.bounds;
    const int left = (b[2 * k] + b[2 * k + 1]) / 2;
    const int right = (b[2 * k + 2] + b[2 * k + 3]) / 2;
    const float halfRun = static_cast<float>(b[2 * k + 1] - b[2 * k]) / 2;
    const float at = static_cast<float>(pen) - halfRun;
    // A glyph wholly left of the destination draws nothing; skipping it also
    // keeps a far-off pen from overflowing int or wrapping around the 16-bit
    // rectangle fields into view.
    if (at + static_cast<float>(right - left) <= 0)
        return;
    const int x = static_cast<int>(at);
    SDL_Rect source = {static_cast<Sint16>(left), 1, static_cast<Uint16>(right - left),
                       static_cast<Uint16>(font.sheet->h - 1)};
    SDL_Rect target = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(font.sheet, &source, destination, &target);
}

} // namespace

// The parameter names make the assertion texts read "X>=0" and "X<Surface->w".
Uint32 GetPixel(SDL_Surface* Surface, int X, int Y)
{
    assert(X>=0);
    assert(X<Surface->w);
    const SDL_PixelFormat* format = Surface->format;
    const Uint8* p = static_cast<const Uint8*>(Surface->pixels) + Y * Surface->pitch +
                     X * format->BytesPerPixel;
    switch (format->BytesPerPixel) {
    case 1:
        return *p;
    case 2: {
        Uint16 value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    case 3:
        return SDL_MapRGB(Surface->format, p[format->Rshift / 8], p[format->Gshift / 8],
                          p[format->Bshift / 8]);
    case 4: {
        Uint32 value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    default:
        return 0xFFFFFFFF;
    }
}

BitmapFont* makeFont(SDL_Surface* sheet)
{
    // A stored sheet may be anything; one without a column and a row below
    // the markers has no pixel to take the transparent colour from, and one
    // of fewer than 8 bits per pixel (SDL makes such surfaces of some
    // damaged BMP files) packs several pixels into each byte.
    if (!sheet || sheet->w < 1 || sheet->h < 2 || sheet->format->BitsPerPixel < 8)
        return nullptr;
    auto* font = new BitmapFont{};
    font->sheet = sheet;
    SDL_LockSurface(sheet);
    scanMarkers(*font);
    const Uint32 transparent = GetPixel(sheet, 0, sheet->h - 1);
    SDL_UnlockSurface(sheet);
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, transparent);
    return font;
}

namespace {

// How far the pen moves for one character: its glyph's width, or the width
// of "!" for a character without a glyph.
int advance(const BitmapFont& font, int code)
{
    const int* b = font.bounds;
    const int k = code - 33;
    if (code <= 32 || k + 1 >= font.boundCount / 2)
        return b[2] - b[1];
    return b[2 * k + 2] - b[2 * k + 1];
}

}  // namespace

void writeText(SDL_Surface* destination, BitmapFont* font, int x, int y, const char* text)
{
    // Without two runs there is neither a glyph nor a space advance. Rows
    // wholly above or below the destination draw nothing, and must not wrap
    // around the 16-bit rectangle fields into view.
    if (!text || font->boundCount < 4)
        return;
    if (y >= destination->h || y <= -(font->sheet->h - 1))
        return;
    const int runs = font->boundCount / 2;
    int pen = x;
    for (const char* c = text; *c;) {
        if (pen > destination->w)
            return;
        const int code = static_cast<int>(nextCharacter(c));
        const int k = code - 33;
        if (code > 32 && k + 1 < runs)
            drawGlyph(destination, *font, k, pen, y);
        pen += advance(*font, code);
    }
}

int textWidth(BitmapFont* font, const char* text)
{
    if (!text || font->boundCount < 4)
        return 0;
    int width = 0;
    for (const char* c = text; *c;)
        width += advance(*font, static_cast<int>(nextCharacter(c)));
    return width;
}
