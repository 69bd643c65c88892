#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "display/ScreenSize.h"
#include "display/Stamp.h"
#include "display/TextFit.h"
#include "sequencer/MenuPanel.h"
#include "sequencer/Sequencer.h"

namespace {

// Fixed layout of the 320 by 240 screen; the grid itself follows the image sizes.
const int screenWidth = ScreenSize::width;
const int bandHeight = 15;
const int topLineY = 15;
const int bottomLineY = 224;
const int bottomBandY = 225;
const int statusTextX = 4;
const int statusTextY = 227;
// The grid starts this many cell heights down, under the top band.
const int gridTopRow = 2;
const int noteRightX = 316;  // the status text's margin, on the right
const int paletteX = 2;
const int paletteY = 3;
const int paletteSpacing = 10;
const int sampleNameX = 90;

void fill(SDL_Surface* screen, int x, int y, int w, int h, Uint32 color)
{
    SDL_Rect rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    SDL_FillRect(screen, &rect, color);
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
    if (ghosts)
        drawGhosts();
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
    // Both stand right-aligned: the tempo right of the palette and the
    // sample's name, the position right of the status text, where a note
    // covers it while shown.
    const std::string tempo = tempoText();
    writeText(screen, font.font, noteRightX - textWidth(font.font, tempo.c_str()), paletteY, tempo.c_str());
    const std::string position = shownPosition();
    writeText(screen, font.font, noteRightX - textWidth(font.font, position.c_str()), statusTextY,
              position.c_str());
    drawNote(SDL_GetTicks());
}

// The notes are short enough to stand right of the longest status text in
// the shipped font; a larger font's note covers the status text's end
// rather than leave the screen.
void Sequencer::drawNote(Uint32 now)
{
    if (noteSeen != status.count()) {
        noteSeen = status.count();
        noteUntil = now + noteDuration;
    }
    if (!noteShown(now))
        return;
    const char* text = status.text().c_str();
    const int x = std::max(0, noteRightX - textWidth(font.font, text));
    fill(display.screen, x - 2, bottomBandY, screenWidth - x + 2, bandHeight, backgroundColor());
    writeText(display.screen, font.font, x, statusTextY, text);
}

// Compared as a signed difference, so that SDL's clock wrapping after 49
// days does not leave a note on the screen.
bool Sequencer::noteShown(Uint32 now) const
{
    return static_cast<Sint32>(noteUntil - now) > 0;
}

void Sequencer::drawSounds()
{
    refreshSounds();
    std::vector<Stamp> stamps;
    for (SDL_Surface* picture : soundPictures)
        stamps.emplace_back(picture, display.screen);
    const Grid<SoundNumber>& sounds = engine.sounds();
    for (uint32_t r = 0; r < engine.rows(); ++r) {
        for (uint32_t c = 0; c < engine.cols(); ++c) {
            const SoundNumber number = sounds[r][c];
            if (number == noSound || number >= stamps.size())
                continue;
            const Stamp& picture = stamps[number];
            if (picture.image != nullptr)
                picture.drawWhole(c * picture.image->w, (r + gridTopRow) * picture.image->h);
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
    const Grid<int32_t>& cells = engine.cells();
    for (uint32_t r = 0; r < engine.rows(); ++r) {
        for (uint32_t c = 0; c < engine.cols(); ++c) {
            if (cells[r][c] == 1) {
                cell.draw(0, 0, c * w + 1, (r + gridTopRow) * h + 1, w - 2, h - 2);
            }
        }
    }
}

// Over the cells as drawn: a cell about to be born gets a one-pixel frame
// in the text colour, its inside left open so the sound under it shows; one
// about to die gets a hole of the background's colour in its middle. Both
// read at 1x on 8 by 8 cells.
void Sequencer::drawGhosts()
{
    SDL_Surface* image = display.image("cell");
    if (image == nullptr)
        return;
    const int w = image->w;
    const int h = image->h;
    const Uint32 born = configColor(settings.text);
    const Uint32 hole = backgroundColor();
    const Grid<int32_t>& now = engine.cells();
    const Grid<int32_t> next = engine.upcomingGeneration();
    for (uint32_t r = 0; r < engine.rows(); ++r) {
        for (uint32_t c = 0; c < engine.cols(); ++c) {
            const int x = static_cast<int>(c) * w + 1;
            const int y = static_cast<int>(r + gridTopRow) * h + 1;
            if (now[r][c] != 1 && next[r][c] == 1) {
                fill(display.screen, x, y, w - 2, 1, born);
                fill(display.screen, x, y + h - 3, w - 2, 1, born);
                fill(display.screen, x, y, 1, h - 2, born);
                fill(display.screen, x + w - 3, y, 1, h - 2, born);
            } else if (now[r][c] == 1 && next[r][c] != 1) {
                fill(display.screen, x + w / 2 - 2, y + h / 2 - 2, 2, 2, hole);
            }
        }
    }
}

void Sequencer::drawPalette()
{
    const std::vector<SoundCell>& palette = engine.palette();
    const uint32_t selectedSound = engine.selectedSound();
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
    writeText(display.screen, font.font, sampleNameX, paletteY, shownSampleName().c_str());
}

void Sequencer::drawCursor()
{
    SDL_Surface* image = display.image("cursor");
    if (image == nullptr) {
        return;
    }
    // Set on every call; the palette and menu cursors rely on it staying set.
    SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 255, 0, 255));
    Stamp(image, display.screen).drawWhole(engine.cursor().column * image->w, (engine.cursor().row + gridTopRow) * image->h);
}

void Sequencer::drawMenuPanel()
{
    SDL_Surface* screen = display.screen;
    SDL_Surface* panel = display.image("pattern_menu");
    Stamp(panel, screen).drawWhole(MenuPanel::x, MenuPanel::y);
    const bool choosing = engine.view() == View::Chooser;
    const int cursorRow = choosing ? chooser.cursorRow() : engine.menu().item();
    if (cursorRow >= 0) {
        Stamp(display.image("cursor"), screen)
            .drawWhole(MenuPanel::cursorX,
                       choosing ? MenuPanel::cursorY + MenuPanel::rowSpacing * cursorRow
                                      : MenuPanel::entryCursorY + MenuPanel::entrySpacing * cursorRow);
    }
    if (panel != nullptr) {
        Uint32 foreground = foregroundColor();
        fill(screen, MenuPanel::x, MenuPanel::y, 1, panel->h, foreground);
        fill(screen, MenuPanel::rightEdgeX, MenuPanel::y, 1, panel->h, foreground);
        fill(screen, MenuPanel::x, MenuPanel::bottomEdgeY, panel->w, 1, foreground);
    }
    if (choosing) {
        chooser.drawText(screen, font.font);
        return;
    }
    writeText(screen, font.font, MenuPanel::menuTitleX, MenuPanel::menuTitleY, "MENU");
    for (int i = 0; i < Engine::menuEntryCount(); ++i) {
        writeText(screen, font.font, MenuPanel::rowX, MenuPanel::entryY + MenuPanel::entrySpacing * i,
                  engine.menuLabel(i).c_str());
    }
}

std::string Sequencer::statusText() const
{
    const std::string lead = patternText();
    if (engine.stepped())
        return lead + "STEP " + std::to_string(engine.stepInLoop() + 1) +
               (engine.loopMode() != 0 ? "/" + std::to_string(engine.loopLength()) : std::string());
    if (!engine.isRunning())
        return lead + "STOPPED";
    char text[40];
    uint32_t shown = engine.transport().generation() + 1;  // wraps to 0 after the largest count
    // Beside the pattern the generation's count gives way to its number alone.
    std::snprintf(text, sizeof text, lead.empty() ? "RUNNING - GENERATION %010" PRIu32 : "RUNNING %" PRIu32, shown);
    return lead + text;
}

bool Sequencer::blinkOn() const
{
    return SDL_GetTicks() / 250 % 2 == 0;
}

std::string Sequencer::patternText() const
{
    if (!engine.patternsInUse())
        return "";
    std::string text = "p" + std::to_string(engine.pattern());
    if (engine.chainPlace() != 0)
        text += " " + std::to_string(engine.chainPlace()) + "/" + std::to_string(engine.chain().size());
    const bool waiting = engine.queuedPattern() != 0 || engine.stopQueued();
    if (waiting) {
        const std::string choice = (engine.queuedAtBeat() ? ">>" : ">") +
                                   (engine.stopQueued() ? std::string("stop") : std::to_string(engine.queuedPattern()));
        text += " " + (blinkOn() ? choice : std::string(choice.size(), ' '));
    }
    return text + " ";
}

std::string Sequencer::tempoText() const
{
    // An incoming clock's tempo says so in the place of "bpm", so that the
    // text is no longer than the song's own.
    const bool following = engine.transport().followsClock();
    const int32_t tenths = following ? engine.transport().followedBpm() : engine.bpm();
    std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                       (following ? " ext 1/" : " bpm 1/") + std::to_string(4 * engine.stepsPerBeat());
    if (engine.swing() != SongSettings::straight)
        text += " swing " + std::to_string(engine.swing());
    return text;
}

std::string Sequencer::positionText() const
{
    return positionLead() + cursorSampleName();
}

std::string Sequencer::positionLead() const
{
    if (engine.isRunning() && engine.loopMode() != 0)
        return "step " + std::to_string(engine.stepInLoop() + 1) + "/" + std::to_string(engine.loopLength()) + " ";
    if (engine.isRunning())
        return "step " + std::to_string(engine.stepInLoop() + 1) + " ";
    return triggerLane() + " ";
}

std::string Sequencer::cursorSampleName() const
{
    const Cursor& cursor = engine.cursor();
    const SoundCell* sound = engine.sound(engine.sounds()[cursor.row][cursor.column]);
    std::string name = sound != nullptr ? sound->sample : "-";
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// The name gives way first, keeping its end; when not even its "~" fits,
// the step or lane gives way too, keeping its start.
std::string Sequencer::shownPosition() const
{
    const std::string status = statusText();
    const int room = noteRightX - (statusTextX + textWidth(font.font, status.c_str()) + textWidth(font.font, " "));
    const std::string lead = positionLead();
    const std::string name = keepEnd(cursorSampleName(), font.font, room - textWidth(font.font, lead.c_str()));
    if (!name.empty())
        return lead + name;
    return keepStart(lead.substr(0, lead.size() - 1), font.font, room);
}

std::string Sequencer::shownSampleName() const
{
    const std::vector<SoundCell>& palette = engine.palette();
    const uint32_t selected = engine.selectedSound();
    if (selected >= palette.size())
        return "";
    const std::string tempo = tempoText();
    const int tempoX = noteRightX - textWidth(font.font, tempo.c_str());
    // The pen paints the table's sound of the palette's number, whose sample
    // the sound page may have changed since the start.
    const SoundCell* sound = engine.sound(static_cast<SoundNumber>(selected + 1));
    const std::string& sample = sound != nullptr ? sound->sample : palette[selected].sample;
    return shortenName(sample, font.font, tempoX - textWidth(font.font, " ") - sampleNameX);
}

// Played through anew only when the painted pattern or the song's
// settings changed since the last look.
std::string Sequencer::triggerLane() const
{
    const SongSettings& now = engine.settings();
    if (engine.paintedPattern().data != lanePattern || !(now == laneSettings) || lanes.empty()) {
        lanePattern = engine.paintedPattern().data;
        laneSettings = now;
        lanes = engine.triggerLanes(engine.laneLength());
    }
    const Cursor& cursor = engine.cursor();
    const uint32_t lane = lanes[size_t{cursor.row} * engine.cols() + cursor.column];
    std::string text;
    for (uint32_t step = 0; step < engine.laneLength(); ++step)
        text += (lane >> step & 1) != 0 ? 'x' : '.';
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
