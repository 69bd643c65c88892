// Whatever "data/font.bmp" holds, read the way start-up reads it, made into
// the program's font and used for the texts the screens draw.
#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>

#include "display/BitmapFont.h"

namespace {

struct Text {
    int x;
    int y;
    const char* text;
};

// Where the screens write and what, plus every byte value once.
const Text texts[] = {
    {4, 227, "stopped  gen 0000  loop 08  tempo 200"},
    {90, 3, "1-kick.wav"},
    {60, 25, "MENU"},
    {70, 40, "loop mode: on"},
    {70, 175, "exit program!"},
    {300, 227, "past the right edge"},
};

const char* everyByte()
{
    static char bytes[256];
    for (int i = 1; i < 256; ++i)
        bytes[i - 1] = static_cast<char>(i);
    return bytes;
}

SDL_Surface* screen()
{
    static SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    return surface;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SDL_Surface* sheet = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
    if (!sheet)
        return 0;
    if (BitmapFont* font = makeFont(sheet)) {
        for (const Text& text : texts)
            writeText(screen(), font, text.x, text.y, text.text);
        writeText(screen(), font, 0, 100, everyByte());
        delete font;
    }
    SDL_FreeSurface(sheet);
    return 0;
}
