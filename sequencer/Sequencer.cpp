#include "sequencer/Sequencer.h"

#include <cstdio>
#include <iterator>
#include <map>

#include "audio/SoundBank.h"
#include "display/Display.h"

namespace {

constexpr size_t paletteSize = 8;

// The k-th key of a name table, starting over from the first key when the
// table holds fewer than k + 1 names; empty when it holds none. A short
// samples directory thus still gives eight entries and never reads past
// the end of the table.
template <typename Value>
std::string nameAt(const std::map<std::string, Value>& table, size_t k)
{
    if (table.empty())
        return std::string();
    auto it = table.begin();
    std::advance(it, k % table.size());
    return it->first;
}

}  // namespace

Sequencer::Sequencer(Display& display, FontHandle& font, SoundBank& soundBank, const Settings& settings,
                     uint8_t patternNumber, uint32_t rows, uint32_t cols, uint8_t loopMode,
                     uint32_t loopLength, int32_t tempo, uint32_t selectedSound)
    : patternNumber(patternNumber),
      rows(rows),
      cols(cols),
      loopMode(loopMode),
      loopLength(loopLength),
      tempo(tempo),
      selectedSound(selectedSound),
      display(display),
      font(font),
      settings(settings),
      soundBank(soundBank),
      cells(rows, cols),
      savedCells(rows, cols),
      sounds(rows, cols)
{
    setGeneration(0);
    mode = Stopped;
    setMode(Stopped);
    setMenuItem(0);

    // Both name tables are std::maps, so walking them gives byte order of the
    // names: "Snare.wav" comes before "kick.wav".
    for (size_t k = 0; k < paletteSize; ++k) {
        SoundCell entry;
        entry.color = nameAt(display.colorImages, k);
        entry.sample = nameAt(soundBank.chunks, k);
        palette.push_back(entry);
    }

    std::printf("pattern %u created.\n", static_cast<unsigned>(patternNumber));
    std::fflush(stdout);

    SDL_Surface* menuPanel = display.image("pattern_menu");
    if (menuPanel != nullptr)
        SDL_SetAlpha(menuPanel, SDL_SRCALPHA | SDL_RLEACCEL,
                     static_cast<Uint8>(settings.menuAlpha));
}

void Sequencer::setMode(int32_t m)
{
    setPreviousMode(mode);
    mode = m;
}

int Sequencer::run()
{
    // Milliseconds to sleep after every frame, so that a handheld on battery
    // does not spin a core on frames nobody can see. Generations keep their
    // time by the timer, not by frames. Without the key the loop never sleeps.
    const int frameDelay = settings.frameDelay;
    timer.start();
    for (;;) {
        if (handleInput() != 0)
            return 1;
        clearScreen();
        switch (mode) {
        case Stopped:
            drawBoard();
            drawCursor();
            break;
        case Running:
            drawBoard();
            drawCursor();
            step();
            break;
        case Menu:
            // Behind the menu a running sequence keeps advancing and sounding.
            if (previousMode == Running) {
                drawBoard();
                step();
            } else if (previousMode == Stopped) {
                drawBoard();
            }
            drawMenuPanel();
            break;
        }
        display.present();
        if (frameDelay > 0)
            SDL_Delay(static_cast<Uint32>(frameDelay));
    }
}
