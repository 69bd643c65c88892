/*
 * Settles once, when a stamp is built, whether its picture can be copied as raw words, and clips
 * the drawings that may cross an edge. The constructor stores that answer and the clip edges for
 * draw's quick path, so the screen's clip rectangle must be set before. drawClipped reads the
 * rectangle afresh and hands copy only what lies inside.
 */
#include "display/Stamp.h"

#include <algorithm>
#include <climits>

#include "display/Display.h"
#include "display/PixelLayout.h"

namespace {

bool copiesWordForWord(const SDL_Surface* image, const SDL_Surface* screen)
{
    return sameWordLayout(image->format, screen->format) && image->format->Amask == screen->format->Amask &&
           (image->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0 && !SDL_MUSTLOCK(image) &&
           !SDL_MUSTLOCK(screen) && image->locked == 0 && screen->locked == 0;
}

}  // namespace

// The null test comes first, as copiesWordForWord reads the image's format.
Stamp::Stamp(SDL_Surface* image, SDL_Surface* screen)
    : image(image), screen(screen), direct(image != nullptr && copiesWordForWord(image, screen))
{
    const SDL_Rect& clip = screen->clip_rect;
    left = clip.x;
    top = clip.y;
    right = std::min(clip.x + clip.w, SHRT_MAX);
    bottom = std::min(clip.y + clip.h, SHRT_MAX);
}

void Stamp::drawClipped(int sx, int sy, int dx, int dy, int w, int h) const
{
    if (!direct) {
        Display::blit(image, screen, sx, sy, dx, dy, w, h);
        return;
    }
    // Narrowed to the 16-bit fields of an SDL rectangle, as Display::blit
    // does, then clipped in SDL_UpperBlit's steps.
    int fromX = static_cast<Sint16>(sx);
    int fromY = static_cast<Sint16>(sy);
    int width = static_cast<Uint16>(w);
    int height = static_cast<Uint16>(h);
    Sint16 x = static_cast<Sint16>(dx);
    Sint16 y = static_cast<Sint16>(dy);
    // A source left of the picture shifts the target too: sx -3, w 8, dx 10 become width 5 at x
    // 13.
    if (fromX < 0) {
        width += fromX;
        x = static_cast<Sint16>(x - fromX);
        fromX = 0;
    }
    width = std::min(width, image->w - fromX);
    if (fromY < 0) {
        height += fromY;
        y = static_cast<Sint16>(y - fromY);
        fromY = 0;
    }
    height = std::min(height, image->h - fromY);
    const SDL_Rect& clip = screen->clip_rect;
    if (int cut = clip.x - x; cut > 0) {
        width -= cut;
        x = static_cast<Sint16>(x + cut);
        fromX += cut;
    }
    // With a clip from 0 to 320, x 316 and width 8 overrun by 4, so 4 remain.
    width -= std::max(0, x + width - clip.x - clip.w);
    if (int cut = clip.y - y; cut > 0) {
        height -= cut;
        y = static_cast<Sint16>(y + cut);
        fromY += cut;
    }
    height -= std::max(0, y + height - clip.y - clip.h);
    if (width > 0 && height > 0)
        copy(fromX, fromY, x, y, width, height);
}
