#pragma once

#include <SDL/SDL.h>

// The largest scale a window may take: 16 times 320 by 240 is 5120 by 3840,
// beyond any desktop in use, and its rows still fit SDL 1.2's 16-bit pitch.
constexpr int maxWindowScale = 16;

// The whole number by which a width by height picture (both above 0) is
// shown. A configured value above 0 is taken as it is (at most
// maxWindowScale); 0 or below picks the largest scale whose window fits
// within two thirds of the desktop in both directions. Never below 1, also
// when the desktop size is unknown (0).
int chooseWindowScale(int width, int height, int desktopWidth, int desktopHeight, int configured);

// Shows screen on window with every pixel as a scale by scale block, from the
// top-left corner; only what fits into window is drawn. Takes the plain copy
// when both have the same 32-bit layout, and otherwise converts screen to the
// window's format with SDL's blit first. Locks window when SDL needs that.
void scaleScreen(SDL_Surface* screen, SDL_Surface* window, int scale);
