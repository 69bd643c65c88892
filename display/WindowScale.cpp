#include "display/WindowScale.h"

#include <algorithm>
#include <cstring>

#include "display/PixelLayout.h"

namespace {

// Writes count 32-bit pixels, each repeated side by side. The common scales
// are known when compiling (Fixed), which lets the compiler unroll the
// repeats: under half the instructions of the loop with a run-time count.
template <int Fixed>
void repeatPixels(const Uint32* from, Uint32* to, int count, int scale)
{
    const int repeats = Fixed > 0 ? Fixed : scale;
    for (int x = 0; x < count; ++x) {
        const Uint32 pixel = from[x];
        for (int k = 0; k < repeats; ++k)
            *to++ = pixel;
    }
}

// Writes count pixels of bytes each, every one scale times side by side.
void widenRow(const Uint8* source, Uint8* target, int count, int bytes, int scale)
{
    if (bytes == 4) {
        const auto* from = reinterpret_cast<const Uint32*>(source);
        auto* to = reinterpret_cast<Uint32*>(target);
        switch (scale) {
        case 2: repeatPixels<2>(from, to, count, scale); break;
        case 3: repeatPixels<3>(from, to, count, scale); break;
        case 4: repeatPixels<4>(from, to, count, scale); break;
        default: repeatPixels<0>(from, to, count, scale); break;
        }
        return;
    }
    for (int x = 0; x < count; ++x) {
        for (int k = 0; k < scale; ++k) {
            std::memcpy(target, source, bytes);
            target += bytes;
        }
        source += bytes;
    }
}

// Each source row is widened once into the first row of its band; the other
// rows of the band are byte copies of that row, which memcpy makes at a
// fraction of the cost of widening again.
void copyBlocks(const SDL_Surface* from, SDL_Surface* to, int scale)
{
    const int bytes = to->format->BytesPerPixel;
    const int columns = std::min(from->w, to->w / scale);
    const int rows = std::min(from->h, to->h / scale);
    const size_t bandWidth = static_cast<size_t>(columns) * scale * bytes;
    for (int y = 0; y < rows; ++y) {
        const Uint8* source = static_cast<const Uint8*>(from->pixels) + static_cast<size_t>(y) * from->pitch;
        Uint8* first = static_cast<Uint8*>(to->pixels) + static_cast<size_t>(y) * scale * to->pitch;
        widenRow(source, first, columns, bytes, scale);
        for (int k = 1; k < scale; ++k)
            std::memcpy(first + static_cast<size_t>(k) * to->pitch, first, bandWidth);
    }
}

}  // namespace

int chooseWindowScale(int width, int height, int desktopWidth, int desktopHeight, int configured)
{
    int scale = configured;
    if (scale <= 0)
        scale = std::min(2 * desktopWidth / (3 * width), 2 * desktopHeight / (3 * height));
    return std::clamp(scale, 1, maxWindowScale);
}

void scaleScreen(SDL_Surface* screen, SDL_Surface* window, int scale)
{
    SDL_Surface* converted = nullptr;
    if (!sameWordLayout(screen->format, window->format)) {
        // A video surface in another channel order or depth: SDL converts a
        // copy, at the price of one more surface per frame.
        converted = SDL_ConvertSurface(screen, window->format, SDL_SWSURFACE);
        if (converted == nullptr)
            return;
        screen = converted;
    }
    if (SDL_MUSTLOCK(window) == 0 || SDL_LockSurface(window) == 0) {
        copyBlocks(screen, window, scale);
        if (SDL_MUSTLOCK(window))
            SDL_UnlockSurface(window);
    }
    SDL_FreeSurface(converted);
}
