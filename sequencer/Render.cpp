#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "sequencer/MenuPanel.h"
#include "sequencer/NameCache.h"
#include "sequencer/Sequencer.h"

namespace {

// Fixed layout of the 320 by 240 screen; the grid itself follows the image sizes.
const int screenWidth = 320;
const int bandHeight = 15;
const int topLineY = 15;
const int bottomLineY = 224;
const int bottomBandY = 225;
const int statusTextX = 4;
const int statusTextY = 227;
const int paletteX = 2;
const int paletteY = 3;
const int paletteSpacing = 10;
const int sampleNameX = 90;
const int menuEntryCount = 10;

void fill(SDL_Surface* screen, int x, int y, int w, int h, Uint32 color)
{
    SDL_Rect rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    SDL_FillRect(screen, &rect, color);
}

// Whether SDL's blit of image onto screen would be a plain copy of 32-bit
// words: the same pixel format, no colour key, no alpha, nothing to lock.
bool copiesWordForWord(const SDL_Surface* image, const SDL_Surface* screen)
{
    const SDL_PixelFormat* from = image->format;
    const SDL_PixelFormat* to = screen->format;
    return from->BytesPerPixel == 4 && to->BytesPerPixel == 4 && from->Rmask == to->Rmask &&
           from->Gmask == to->Gmask && from->Bmask == to->Bmask && from->Amask == to->Amask &&
           (image->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0 && !SDL_MUSTLOCK(image) &&
           !SDL_MUSTLOCK(screen) && image->locked == 0 && screen->locked == 0;
}

// Rows as wide as the shipped pictures (8 pixels, 6 for a living cell) are
// copied with moves of a size known here, a fraction of a library call.
template <int fixedWidth>
void copyRows(Uint8* to, int toPitch, const Uint8* from, int fromPitch, int width, int height)
{
    const size_t bytes = (fixedWidth > 0 ? fixedWidth : width) * 4;
    for (; height > 0; --height, to += toPitch, from += fromPitch) {
        std::memcpy(to, from, bytes);
    }
}

// A picture drawn many times in one step: a full board is 2080 pictures of
// 8 by 8 pixels or less, and SDL spends several times the copy itself on
// clipping and choosing a blitter for each. So where SDL's blit would be a
// plain copy, the rows are copied here, clipped exactly as SDL_UpperBlit
// clips (to the picture, then to the screen's clip rectangle); any other
// picture or screen goes through SDL.
class Stamp {
public:
    Stamp(SDL_Surface* image, SDL_Surface* screen)
        : image(image), screen(screen), direct(image != nullptr && copiesWordForWord(image, screen))
    {
        const SDL_Rect& clip = screen->clip_rect;
        left = clip.x;
        top = clip.y;
        right = std::min(clip.x + clip.w, SHRT_MAX);
        bottom = std::min(clip.y + clip.h, SHRT_MAX);
    }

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
        if (image != nullptr) {
            draw(0, 0, x, y, image->w, image->h);
        }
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
    void drawClipped(int sx, int sy, int dx, int dy, int w, int h) const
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
        width -= std::max(0, x + width - clip.x - clip.w);
        if (int cut = clip.y - y; cut > 0) {
            height -= cut;
            y = static_cast<Sint16>(y + cut);
            fromY += cut;
        }
        height -= std::max(0, y + height - clip.y - clip.h);
        if (width > 0 && height > 0) {
            copy(fromX, fromY, x, y, width, height);
        }
    }

    // Copies a rectangle that lies wholly inside the picture and the screen.
    void copy(int sx, int sy, int dx, int dy, int w, int h) const
    {
        const Uint8* from = static_cast<const Uint8*>(image->pixels) + sy * image->pitch + sx * 4;
        Uint8* to = static_cast<Uint8*>(screen->pixels) + dy * screen->pitch + dx * 4;
        if (w == 8) {
            copyRows<8>(to, screen->pitch, from, image->pitch, w, h);
        } else if (w == 6) {
            copyRows<6>(to, screen->pitch, from, image->pitch, w, h);
        } else {
            copyRows<0>(to, screen->pitch, from, image->pitch, w, h);
        }
    }
};

}  // namespace

void Sequencer::clearScreen()
{
    SDL_FillRect(display.screen, nullptr, backgroundColor());
}

void Sequencer::drawBoard()
{
    drawStatusBar();
    drawSounds();
    drawCells();
    drawPalette();
}

void Sequencer::drawStatusBar()
{
    SDL_Surface* screen = display.screen;
    Uint32 background = backgroundColor();
    Uint32 foreground = foregroundColor();
    fill(screen, 0, 0, screenWidth, bandHeight, background);
    fill(screen, 0, bottomBandY, screenWidth, bandHeight, background);
    fill(screen, 0, topLineY, screenWidth, 1, foreground);
    fill(screen, 0, bottomLineY, screenWidth, 1, foreground);
    writeText(screen, font.font, statusTextX, statusTextY, statusText().c_str());
}

void Sequencer::drawSounds()
{
    // Each name is looked up in the Display's table once per frame.
    NameCache<Stamp> stamps;
    auto stamp = [this](const std::string& name) {
        return Stamp(display.colorImage(name), display.screen);
    };
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols; ++c) {
            const SoundCell& sound = sounds[r][c];
            if (sound.active == 0) {
                continue;
            }
            const Stamp picture = stamps.find(sound.color, stamp);
            if (picture.image != nullptr) {
                picture.drawWhole(c * picture.image->w, (r + 2) * picture.image->h);
            }
        }
    }
}

void Sequencer::drawCells()
{
    // Fetched once per call: a lookup per living cell cost as much as a
    // tenth of a full frame.
    SDL_Surface* image = display.image("cell");
    if (image == nullptr) {
        return;
    }
    const Stamp cell(image, display.screen);
    int w = image->w;
    int h = image->h;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols; ++c) {
            if (cells[r][c] == 1) {
                cell.draw(0, 0, c * w + 1, (r + 2) * h + 1, w - 2, h - 2);
            }
        }
    }
}

void Sequencer::drawPalette()
{
    for (size_t k = 0; k < palette.size(); ++k) {
        Stamp(display.colorImage(palette[k].color), display.screen)
            .drawWhole(paletteX + paletteSpacing * k, paletteY);
    }
    // A palette short of eight entries has no name to show for a higher index.
    if (selectedSound >= palette.size()) {
        return;
    }
    Stamp(display.image("cursor"), display.screen)
        .drawWhole(paletteX + paletteSpacing * selectedSound, paletteY);
    writeText(display.screen, font.font, sampleNameX, paletteY,
              palette[selectedSound].sample.c_str());
}

void Sequencer::drawCursor()
{
    SDL_Surface* image = display.image("cursor");
    if (image == nullptr) {
        return;
    }
    // Set on every call; the palette and menu cursors rely on it staying set.
    SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 255, 0, 255));
    Stamp(image, display.screen).drawWhole(cursor.column * image->w, (cursor.row + 2) * image->h);
}

void Sequencer::drawMenuPanel()
{
    SDL_Surface* screen = display.screen;
    SDL_Surface* panel = display.image("pattern_menu");
    Stamp(panel, screen).drawWhole(MenuPanel::x, MenuPanel::y);
    const int cursorRow = chooser.isOpen ? chooser.cursorRow() : menuItem;
    if (cursorRow >= 0) {
        Stamp(display.image("cursor"), screen)
            .drawWhole(MenuPanel::cursorX, MenuPanel::cursorY + MenuPanel::rowSpacing * cursorRow);
    }
    if (panel != nullptr) {
        Uint32 foreground = foregroundColor();
        fill(screen, MenuPanel::x, MenuPanel::y, 1, panel->h, foreground);
        fill(screen, MenuPanel::rightEdgeX, MenuPanel::y, 1, panel->h, foreground);
        fill(screen, MenuPanel::x, MenuPanel::bottomEdgeY, panel->w, 1, foreground);
    }
    if (chooser.isOpen) {
        chooser.drawText(screen, font.font);
        return;
    }
    writeText(screen, font.font, MenuPanel::titleX, MenuPanel::titleY, "MENU");
    for (int i = 0; i < menuEntryCount; ++i) {
        writeText(screen, font.font, MenuPanel::rowX, MenuPanel::rowY + MenuPanel::rowSpacing * i,
                  menuLabel(i).c_str());
    }
}

std::string Sequencer::statusText() const
{
    bool running = mode == Running || (mode == Menu && previousMode == Running);
    if (!running) {
        return "STOPPED";
    }
    char text[40];
    uint32_t shown = generation + 1;  // wraps to 0 after the largest count
    std::snprintf(text, sizeof text, "RUNNING - GENERATION %010" PRIu32, shown);
    return text;
}

Uint32 Sequencer::backgroundColor() const
{
    return configColor(settings.background);
}

Uint32 Sequencer::foregroundColor() const
{
    return configColor(settings.foreground);
}

Uint32 Sequencer::configColor(const Settings::Colour& colour) const
{
    return SDL_MapRGB(display.screen->format, static_cast<Uint8>(colour.r), static_cast<Uint8>(colour.g),
                      static_cast<Uint8>(colour.b));
}
