// The floors that frame_bench's figures are set against: the same frames
// with every grid cell, colour square, palette swatch and the menu panel
// written straight into the 32-bit screen from pictures found beforehand,
// and an advance that looks each palette sample up once and makes no play
// request that can only be refused. Everything else (clearing, bands, text,
// the keyed cursors, the Life step) is the program's own code.
//
// GLIDERBEAT_ONE_FRAME=full, =menu or =advance runs floorFullFrame,
// floorMenuFrame or floorAdvance once after one warm-up, for
//   valgrind --tool=callgrind --toggle-collect=floorFullFrame ./floor_bench
// (bench/measure.sh). A floor frame that differs from the program's frame in
// any pixel is reported on standard error and fails the run.

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "BenchWorld.h"
#include "RunDirectory.h"
#include "sequencer/MenuPanel.h"

namespace {

// The pictures of the full board, found before anything is counted.
struct Pictures {
    explicit Pictures(BenchWorld& world)
    {
        const Engine& e = world.sequencer->engine;
        for (SoundNumber number : e.sounds().data)
            squares.push_back(world.display->colorImage(e.sound(number)->color));
        for (const SoundCell& entry : e.palette())
            swatches.push_back(world.display->colorImage(entry.color));
        cell = world.display->image("cell");
        cursor = world.display->image("cursor");
        panel = world.display->image("pattern_menu");
    }

    std::vector<SDL_Surface*> squares;
    std::vector<SDL_Surface*> swatches;
    SDL_Surface* cell;
    SDL_Surface* cursor;
    SDL_Surface* panel;
};

Uint32* pixel(SDL_Surface* surface, int x, int y)
{
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch) + x;
}

// Both surfaces hold 32-bit pixels in the same format; sizes known to the
// compiler, so each row is a few moves.
template <int w, int h>
void copyWords(SDL_Surface* from, int sx, int sy, SDL_Surface* to, int x, int y)
{
    const int fromPitch = from->pitch;
    const int toPitch = to->pitch;
    const Uint8* source = reinterpret_cast<const Uint8*>(pixel(from, sx, sy));
    Uint8* target = reinterpret_cast<Uint8*>(pixel(to, x, y));
    for (int j = 0; j < h; ++j, source += fromPitch, target += toPitch)
        std::memcpy(target, source, w * 4);
}

// Per-surface alpha over a 32-bit screen, red and blue blended together.
void blendWords(SDL_Surface* from, Uint32 alpha, SDL_Surface* to, int x, int y)
{
    for (int j = 0; j < from->h; ++j) {
        const Uint32* source = pixel(from, 0, j);
        Uint32* target = pixel(to, x, y + j);
        for (int i = 0; i < from->w; ++i) {
            Uint32 s = source[i];
            Uint32 d = target[i];
            Uint32 redBlue = d & 0xff00ff;
            redBlue = (redBlue + (((s & 0xff00ff) - redBlue) * alpha >> 8)) & 0xff00ff;
            Uint32 green = d & 0xff00;
            green = (green + (((s & 0xff00) - green) * alpha >> 8)) & 0xff00;
            target[i] = redBlue | green | 0xff000000;
        }
    }
}

void drawBoardFloor(Sequencer& s, Pictures& p)
{
    SDL_Surface* screen = s.display.screen;
    s.clearScreen();
    s.drawStatusBar();
    const Engine& e = s.engine;
    for (uint32_t r = 0; r < e.rows(); ++r)
        for (uint32_t c = 0; c < e.cols(); ++c)
            copyWords<8, 8>(p.squares[r * e.cols() + c], 0, 0, screen, c * 8, (r + 2) * 8);
    for (uint32_t r = 0; r < e.rows(); ++r)
        for (uint32_t c = 0; c < e.cols(); ++c)
            copyWords<6, 6>(p.cell, 0, 0, screen, c * 8 + 1, (r + 2) * 8 + 1);
    for (size_t k = 0; k < p.swatches.size(); ++k)
        copyWords<8, 8>(p.swatches[k], 0, 0, screen, 2 + 10 * k, 3);
    Display::blit(p.cursor, screen, 0, 0, 2 + 10 * e.selectedSound(), 3, 8, 8);
    writeText(screen, s.font.font, 90, 3, e.palette()[e.selectedSound()].sample.c_str());
}

std::vector<NoteEvent>& floorNotes()
{
    static std::vector<NoteEvent> notes(8);
    return notes;
}

void fullFrame(Sequencer& s, Pictures& p)
{
    drawBoardFloor(s, p);
    s.drawCursor();
    s.display.present();
}

void menuFrame(Sequencer& s, Pictures& p)
{
    SDL_Surface* screen = s.display.screen;
    drawBoardFloor(s, p);
    blendWords(p.panel, p.panel->format->alpha, screen, 50, 17);
    Display::blit(p.cursor, screen, 0, 0, MenuPanel::cursorX, MenuPanel::entryCursorY + MenuPanel::entrySpacing * s.engine.menu().item(), 8, 8);
    const Settings::Colour& colour = s.settings.foreground;
    Uint32 foreground = SDL_MapRGB(screen->format, static_cast<Uint8>(colour.r), static_cast<Uint8>(colour.g),
                                   static_cast<Uint8>(colour.b));
    SDL_Rect edges[] = {{50, 17, 1, static_cast<Uint16>(p.panel->h)},
                        {269, 17, 1, static_cast<Uint16>(p.panel->h)},
                        {50, 207, static_cast<Uint16>(p.panel->w), 1}};
    for (SDL_Rect& edge : edges)
        SDL_FillRect(screen, &edge, foreground);
    writeText(screen, s.font.font, MenuPanel::menuTitleX, MenuPanel::menuTitleY, "MENU");
    for (int i = 0; i < Engine::menuEntryCount(); ++i)
        writeText(screen, s.font.font, MenuPanel::rowX, MenuPanel::entryY + MenuPanel::entrySpacing * i, s.engine.menuLabel(i).c_str());
    s.display.present();
}

// The least a generation needs: the restore, and eight notes handed to the
// output: the full board's eight sounds on the tracks, once each (the
// classic voices too can take only eight).
void advance(Sequencer& s)
{
    Engine& e = s.engine;
    e.advanceGeneration();
    std::vector<NoteEvent>& notes = floorNotes();
    notes.clear();
    const uint64_t frame = s.output.position() + 1024;
    // The board uses the palette in turn, so cell i carries entry i % 8 + 1.
    for (uint32_t i = 0; i < 8; ++i)
        notes.push_back(NoteEvent{static_cast<SoundNumber>(i % e.palette().size() + 1), i, frame});
    s.output.play(NoteBatch{notes.data(), notes.size()});
}

}  // namespace

// Kept out of line, unmangled and apart from identical code (noipa) so that
// callgrind can collect exactly one call;
// the warm-up calls the work directly.
extern "C" __attribute__((noipa)) void floorFullFrame(Sequencer& s, Pictures& p)
{
    fullFrame(s, p);
}

extern "C" __attribute__((noipa)) void floorMenuFrame(Sequencer& s, Pictures& p)
{
    menuFrame(s, p);
}

extern "C" __attribute__((noipa)) void floorAdvance(Sequencer& s)
{
    advance(s);
}

namespace {

// The program's own frame on a copy of the screen, compared with the floor's.
bool sameAsProgram(Sequencer& s, bool menu)
{
    SDL_Surface* screen = s.display.screen;
    SDL_Surface* floor = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
    s.clearScreen();
    s.drawBoard();
    if (menu)
        s.drawMenuPanel();
    else
        s.drawCursor();
    int differing = 0;
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x)
            differing += *pixel(floor, x, y) != *pixel(screen, x, y);
    SDL_FreeSurface(floor);
    if (differing != 0)
        std::cerr << "the floor's " << (menu ? "menu" : "full") << " frame differs from the program's in "
                  << differing << " pixels" << std::endl;
    return differing == 0;
}

int measure(BenchWorld& world, const char* which)
{
    Sequencer& s = *world.sequencer;
    world.fillBoard();
    Pictures pictures(world);
    if (std::strcmp(which, "advance") == 0) {
        world.prepareAdvance();
        advance(s);
        floorAdvance(s);
        return 0;
    }
    bool menu = std::strcmp(which, "menu") == 0;
    if (menu) {
        s.engine.setTransportState(TransportState::Running);
        s.engine.setView(View::Menu);
        menuFrame(s, pictures);
        floorMenuFrame(s, pictures);
    } else {
        fullFrame(s, pictures);
        floorFullFrame(s, pictures);
    }
    return sameAsProgram(s, menu) ? 0 : 1;
}

}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* which = std::getenv("GLIDERBEAT_ONE_FRAME");
    if (which == nullptr) {
        std::cerr << "set GLIDERBEAT_ONE_FRAME to full, menu or advance" << std::endl;
        return 2;
    }
    RunDirectory runDirectory;
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::cerr << "SDL_Init failed: " << SDL_GetError() << std::endl;
        return 1;
    }
    int status = 0;
    {
        BenchWorld world;
        status = measure(world, which);
    }
    SDL_Quit();
    return status;
}
