#pragma once

#include <SDL/SDL.h>

// Whether pixels of a and b are both 32-bit words with red, green and blue
// in the same places, so that rows can be copied without converting.
bool sameWordLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b);
