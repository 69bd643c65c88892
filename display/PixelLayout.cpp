/*
 * Compares two pixel formats by size and colour masks.
 */
#include "display/PixelLayout.h"

bool sameWordLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    // Amask is not compared, so alpha may differ.
    return a->BytesPerPixel == 4 && b->BytesPerPixel == 4 && a->Rmask == b->Rmask &&
           a->Gmask == b->Gmask && a->Bmask == b->Bmask;
}
