#include "sequencer/Sequencer.h"

#include <string>

#include "audio/SoundBank.h"

int Sequencer::step()
{
    const int32_t elapsed = timer.ticks();
    if (elapsed <= tempo)
        return 0;
    // Restarted before the work, and any overshoot is dropped: one advance per
    // frame at most, and two advances are always more than tempo apart.
    timer.start();
    advanceGeneration();
    playSounds();
    return 0;
}

void Sequencer::playSounds()
{
    // Scan order decides who gets the mixer's channels when more cells
    // trigger than there are channels: the top-left ones win.
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols; ++c) {
            const SoundCell& sound = sounds[r][c];
            if (cells[r][c] == 1 && sound.active != 0)
                soundBank.play(std::string(sound.sample));
        }
    }
}
