// Drawing the sound page: the whole screen, one row per sound.

#include <algorithm>
#include <string>
#include <vector>

#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "display/ScreenSize.h"
#include "display/Stamp.h"
#include "display/TextFit.h"
#include "sequencer/Sequencer.h"

namespace {

const int screenWidth = ScreenSize::width;

void fill(SDL_Surface* screen, int x, int y, int w, int h, Uint32 color)
{
    SDL_Rect rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    SDL_FillRect(screen, &rect, color);
}

// Columns of the sound page, in pixels from the left: the colour, the
// sample's name, then one per field of the mix and the MIDI channel and
// note. At the shipped font size (6 pixels a character) the longest values
// ("-24.0", "-60dB", "L100", "phryg", "127") fit, and a name of 11 characters.
const int pageTitleY = 2;
const int pageHeaderY = 18;
const int pageFirstRowY = 34;
const int pageRowSpacing = 14;
const int pageRows = 14;
const int pageSwatchX = 3;
const int pageNameWidth = 70;
const int pageFieldX[] = {14, 88, 124, 154, 188, 206, 220, 234, 270, 290};
const char* const pageHeader[] = {"sample", "level", "pan", "tune", "chk", "M", "S", "key", "ch", "note"};
const int pageNameX = pageFieldX[SoundPage::Sample];
// The list of sample files, a name a row over the page's width.
const int listNameX = 8;

// A frame, not a filled box: the glyphs' softened edges are shades of the
// text colour towards black, which stand out on the dark page but fade into
// a box of the lines' colour (the upright of "+" did, and "+1dB" read as
// "-1dB").
void frame(SDL_Surface* screen, int x, int y, int w, int h, Uint32 color)
{
    fill(screen, x, y, w, 1, color);
    fill(screen, x, y + h - 1, w, 1, color);
    fill(screen, x, y, 1, h, color);
    fill(screen, x + w - 1, y, 1, h, color);
}

// The selected row has a bar at the left edge, its selected field a frame.
void drawHighlight(SDL_Surface* screen, int field, int y, Uint32 color)
{
    const int right = field + 1 < SoundPage::FieldCount ? pageFieldX[field + 1] : screenWidth;
    frame(screen, pageFieldX[field] - 2, y - 1, right - pageFieldX[field], pageRowSpacing, color);
    fill(screen, 0, y - 1, 2, pageRowSpacing, color);
}

}  // namespace

// The sample files, a screenful at a time around the highlighted one, which
// is framed; the row's own sample is marked.
void Sequencer::drawSampleList()
{
    SDL_Surface* screen = display.screen;
    const Uint32 foreground = foregroundColor();
    const SoundPage& page = engine.soundPage();
    const SoundCell* sound = engine.sound(static_cast<SoundNumber>(page.row + 1));
    const std::string title = "SAMPLE FOR SOUND " + std::to_string(page.row + 1);
    writeText(screen, font.font, pageSwatchX, pageTitleY, title.c_str());
    writeText(screen, font.font, 152, pageTitleY, "menu: back  enter: take");
    fill(screen, 0, pageHeaderY - 2, screenWidth, 1, foreground);
    const std::vector<std::string>& files = page.files();
    if (files.empty()) {
        writeText(screen, font.font, listNameX, pageHeaderY, "no samples in samples/");
        return;
    }
    const size_t first = page.highlighted() / SoundPage::listRows * SoundPage::listRows;
    const std::string where = std::to_string(page.highlighted() + 1) + "/" + std::to_string(files.size());
    writeText(screen, font.font, listNameX, pageHeaderY, where.c_str());
    for (size_t k = first; k < files.size() && k < first + SoundPage::listRows; ++k) {
        const int y = pageFirstRowY + pageRowSpacing * static_cast<int>(k - first);
        if (k == page.highlighted())
            ::frame(screen, listNameX - 2, y - 1, screenWidth - listNameX, pageRowSpacing, foreground);
        const bool own = sound != nullptr && sound->sample == files[k];
        writeText(screen, font.font, 1, y, own ? "*" : "");
        writeText(screen, font.font, listNameX, y,
                  shortenName(files[k], font.font, screenWidth - 2 * listNameX).c_str());
    }
}

void Sequencer::drawSoundPage()
{
    if (engine.soundPage().browsing()) {
        drawSampleList();
        return;
    }
    SDL_Surface* screen = display.screen;
    const Uint32 foreground = foregroundColor();
    const std::vector<SoundCell>& table = engine.soundTable();
    const SoundPage& soundPage = engine.soundPage();
    writeText(screen, font.font, pageSwatchX, pageTitleY, "SOUNDS");
    writeText(screen, font.font, 80, pageTitleY, "menu: back  +/-: change");
    fill(screen, 0, pageHeaderY - 2, screenWidth, 1, foreground);
    for (int field = 0; field < SoundPage::FieldCount; ++field)
        writeText(screen, font.font, pageFieldX[field], pageHeaderY, pageHeader[field]);
    fill(screen, 0, pageFirstRowY - 2, screenWidth, 1, foreground);
    if (table.empty())
        return;
    const size_t selected = std::min(soundPage.row, table.size() - 1);
    const size_t first = selected >= pageRows ? selected - pageRows + 1 : 0;
    for (size_t k = first; k < table.size() && k < first + pageRows; ++k) {
        const int y = pageFirstRowY + pageRowSpacing * static_cast<int>(k - first);
        const SoundCell& sound = table[k];
        if (k == selected)
            drawHighlight(screen, soundPage.field, y, foreground);
        Stamp(display.colorImage(sound.color), screen).drawWhole(pageSwatchX, y + 2);
        writeText(screen, font.font, pageNameX, y,
                  shortenName(sound.sample, font.font, pageNameWidth).c_str());
        for (int field = SoundPage::Level; field < SoundPage::FieldCount; ++field)
            writeText(screen, font.font, pageFieldX[field], y, SoundPage::valueText(sound, field).c_str());
    }
}
