#pragma once

#include <SDL/SDL.h>

// A font read from a font sheet: glyphs side by side, separated by runs of
// magenta marker pixels along row 0. Glyph k stands for code point 33 + k.
struct BitmapFont {
    SDL_Surface* sheet;  // not owned: it stays registered in the Display
    int bounds[512];     // start and end x of each marker run, in scan order
    int boundCount;      // twice the number of marker runs, at most 512
};

// The raw pixel value at (x, y) of a locked surface; all bits set for an
// unknown pixel size. Asserts that x lies inside the surface.
Uint32 GetPixel(SDL_Surface* surface, int x, int y);

// Scans the sheet's marker row and keys out its transparent colour. Returns
// a new font that lives until the program ends, or null for a null sheet,
// one without a picture row below the markers or one of under 8 bits a pixel.
// Only the first 256 marker runs are kept.
BitmapFont* makeFont(SDL_Surface* sheet);

// Draws UTF-8 text with its top-left corner at (x, y); a byte that is no
// UTF-8 stands for its Latin-1 letter. Characters without a glyph
// advance by the width of "!"; drawing stops past the destination's width.
void writeText(SDL_Surface* destination, BitmapFont* font, int x, int y, const char* text);

// The pixels writeText moves its pen over for text; 0 for a font without a
// glyph or space advance.
int textWidth(BitmapFont* font, const char* text);
