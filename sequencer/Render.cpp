#include <cinttypes>
#include <cstdio>

#include "config/Config.h"
#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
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
const int panelX = 50;
const int panelY = 17;
const int panelRightEdgeX = 269;
const int panelBottomEdgeY = 207;
const int menuCursorX = 57;
const int menuCursorY = 41;
const int menuTitleX = 60;
const int menuTitleY = 25;
const int menuEntryX = 70;
const int menuEntryY = 40;
const int menuEntrySpacing = 15;
const int menuEntryCount = 10;

void fill(SDL_Surface* screen, int x, int y, int w, int h, Uint32 color)
{
    SDL_Rect rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    SDL_FillRect(screen, &rect, color);
}

// A picture that failed to load is left out rather than drawn.
void blitWhole(SDL_Surface* image, SDL_Surface* screen, int x, int y)
{
    if (image != nullptr) {
        Display::blit(image, screen, 0, 0, x, y, image->w, image->h);
    }
}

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
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols; ++c) {
            const SoundCell& sound = sounds[r][c];
            if (sound.active == 0) {
                continue;
            }
            // Each sound has its own picture, so each is looked up where it lies.
            SDL_Surface* image = display.colorImage(sound.color);
            if (image != nullptr) {
                Display::blit(image, display.screen, 0, 0, c * image->w, (r + 2) * image->h, image->w,
                              image->h);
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
    int w = image->w;
    int h = image->h;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols; ++c) {
            if (cells[r][c] == 1) {
                Display::blit(image, display.screen, 0, 0, c * w + 1, (r + 2) * h + 1, w - 2, h - 2);
            }
        }
    }
}

void Sequencer::drawPalette()
{
    for (size_t k = 0; k < palette.size(); ++k) {
        blitWhole(display.colorImage(palette[k].color), display.screen,
                  paletteX + paletteSpacing * k, paletteY);
    }
    // A palette short of eight entries has no name to show for a higher index.
    if (selectedSound >= palette.size()) {
        return;
    }
    blitWhole(display.image("cursor"), display.screen, paletteX + paletteSpacing * selectedSound,
              paletteY);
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
    blitWhole(image, display.screen, cursor.column * image->w, (cursor.row + 2) * image->h);
}

void Sequencer::drawMenuPanel()
{
    if (chooser.isOpen) {
        chooser.draw(display, font.font, foregroundColor());
        return;
    }
    SDL_Surface* screen = display.screen;
    SDL_Surface* panel = display.image("pattern_menu");
    blitWhole(panel, screen, panelX, panelY);
    blitWhole(display.image("cursor"), screen, menuCursorX,
              menuCursorY + menuEntrySpacing * menuItem);
    if (panel != nullptr) {
        // The right and bottom edges stay put whatever the panel's size.
        Uint32 foreground = foregroundColor();
        fill(screen, panelX, panelY, 1, panel->h, foreground);
        fill(screen, panelRightEdgeX, panelY, 1, panel->h, foreground);
        fill(screen, panelX, panelBottomEdgeY, panel->w, 1, foreground);
    }
    writeText(screen, font.font, menuTitleX, menuTitleY, "MENU");
    for (int i = 0; i < menuEntryCount; ++i) {
        writeText(screen, font.font, menuEntryX, menuEntryY + menuEntrySpacing * i,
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
    return configColor("background");
}

Uint32 Sequencer::foregroundColor() const
{
    return configColor("foreground");
}

Uint32 Sequencer::configColor(const char* prefix) const
{
    std::string key(prefix);
    // Only the low 8 bits of each component count: 300 gives 44, -1 gives 255.
    auto component = [&](const char* suffix) {
        return static_cast<Uint8>(config.getInt(key + suffix) & 0xFF);
    };
    return SDL_MapRGB(display.screen->format, component(".r"), component(".g"), component(".b"));
}
