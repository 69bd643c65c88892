#pragma once

#include <SDL/SDL.h>

#include <cstring>

// A picture drawn many times in one step: a full board is 2080 pictures of
// 8 by 8 pixels or less, and SDL spends several times the copy itself on
// clipping and choosing a blitter for each. So where SDL's blit would be a
// plain copy of 32-bit words (the same layout, no colour key, no alpha,
// nothing to lock), the rows are copied here, clipped exactly as
// SDL_UpperBlit clips (to the picture, then to the screen's clip rectangle);
// any other picture or screen goes through SDL.
class Stamp {
public:
    // image may be null: nothing is drawn then.
    Stamp(SDL_Surface* image, SDL_Surface* screen);

    // The same copy as Display::blit(image, screen, sx, sy, dx, dy, w, h).
    void draw(int sx, int sy, int dx, int dy, int w, int h) const
    {
        // Every cell of a board drawn with pictures of the shipped sizes
        // lies wholly inside the picture and the screen: nothing to clip.
        if (direct && sx == 0 && sy == 0 && w > 0 && w <= image->w && h > 0 && h <= image->h &&
            dx >= left && dy >= top && dx + w <= right && dy + h <= bottom) {
            copy(0, 0, dx, dy, w, h);
        } else {
            drawClipped(sx, sy, dx, dy, w, h);
        }
    }

    // The whole picture at (x, y); a picture that failed to load is left out.
    void drawWhole(int x, int y) const
    {
        if (image != nullptr)
            draw(0, 0, x, y, image->w, image->h);
    }

    SDL_Surface* image;
    SDL_Surface* screen;
    bool direct;
    // The screen's clip rectangle, kept within the 16-bit coordinates of SDL.
    int left;
    int top;
    int right;
    int bottom;

private:
    void drawClipped(int sx, int sy, int dx, int dy, int w, int h) const;

    // Rows as wide as the shipped pictures (8 pixels, 6 for a living cell)
    // are copied with moves of a size known here, a fraction of a library call.
    template <int fixedWidth>
    static void copyRows(Uint8* to, int toPitch, const Uint8* from, int fromPitch, int width, int height)
    {
        const size_t bytes = (fixedWidth > 0 ? fixedWidth : width) * 4;
        for (; height > 0; --height, to += toPitch, from += fromPitch)
            std::memcpy(to, from, bytes);
    }

    // Copies a rectangle that lies wholly inside the picture and the screen.
    void copy(int sx, int sy, int dx, int dy, int w, int h) const
    {
        const Uint8* from = static_cast<const Uint8*>(image->pixels) + sy * image->pitch + sx * 4;
        Uint8* to = static_cast<Uint8*>(screen->pixels) + dy * screen->pitch + dx * 4;
        if (w == 8)
            copyRows<8>(to, screen->pitch, from, image->pitch, w, h);
        else if (w == 6)
            copyRows<6>(to, screen->pitch, from, image->pitch, w, h);
        else
            copyRows<0>(to, screen->pitch, from, image->pitch, w, h);
    }
};
