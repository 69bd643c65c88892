// The bitmap font over an arbitrary sheet: any pixel size, any width and
// height, any marker row, then text written at arbitrary positions.
//
// Input: pixel size (1 byte), width (2), height (1), x (4), y (4), text length
// (1), the text, then the sheet's pixels row by row (missing bytes are 0).
#include <SDL/SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "display/BitmapFont.h"

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint32_t take(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint32_t>(next()) << (8 * i);
        return value;
    }

    uint8_t next() { return at < size ? data[at++] : 0; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// The colour masks of the usual surfaces of each pixel size.
SDL_Surface* makeSheet(int bytesPerPixel, int width, int height)
{
    switch (bytesPerPixel) {
    case 1:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 8, 0, 0, 0, 0);
    case 2:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    case 3:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    default:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    }
}

// A palette like the generated sheets': black, a grey ramp, magenta at 2.
void setPalette(SDL_Surface* sheet)
{
    SDL_Color colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = {static_cast<Uint8>(i), static_cast<Uint8>(i), static_cast<Uint8>(i), 0};
    colors[2] = {255, 0, 255, 0};
    SDL_SetColors(sheet, colors, 0, 256);
}

SDL_Surface* destination()
{
    static SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const int bytesPerPixel = 1 + in.take(1) % 4;
    const int width = 1 + static_cast<int>(in.take(2) % 2048);
    const int height = 1 + static_cast<int>(in.take(1) % 32);
    const int x = static_cast<int32_t>(in.take(4));
    const int y = static_cast<int32_t>(in.take(4));
    std::string text(in.take(1) % 64, '\0');
    for (char& c : text)
        c = static_cast<char>(in.next());

    SDL_Surface* sheet = makeSheet(bytesPerPixel, width, height);
    if (!sheet)
        return 0;
    if (bytesPerPixel == 1)
        setPalette(sheet);
    auto* pixels = static_cast<uint8_t*>(sheet->pixels);
    for (int row = 0; row < height; ++row)
        for (int byte = 0; byte < width * bytesPerPixel; ++byte)
            pixels[row * sheet->pitch + byte] = in.next();

    if (BitmapFont* font = makeFont(sheet)) {
        writeText(destination(), font, x, y, text.c_str());
        writeText(destination(), font, 0, 0, text.c_str());
        delete font;
    }
    SDL_FreeSurface(sheet);
    return 0;
}
