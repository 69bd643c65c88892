#include "sequencer/Sequencer.h"

#include <string>

#include "audio/SoundBank.h"
#include "sequencer/NameCache.h"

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
    // Each sample name is looked up in the bank once per advance.
    NameCache<Mix_Chunk*> samples;
    auto loaded = [this](const std::string& name) -> Mix_Chunk* {
        auto found = soundBank.chunks.find(name);
        return found == soundBank.chunks.end() ? nullptr : found->second;
    };
    // Scan order decides who gets the mixer's channels when more cells
    // trigger than there are channels: the top-left ones win.
    for (uint32_t r = 0; r < rows; ++r) {
        // With every channel busy a request can only be refused, and each
        // refusal takes the mixer's lock and formats an error. The mixing
        // thread frees channels only between its rounds, some 23 ms apart,
        // while a whole scan takes microseconds, so looking again at each row
        // still gives a channel freed mid-scan to the next sounds in order.
        if (Mix_GroupAvailable(-1) == -1)
            continue;
        for (uint32_t c = 0; c < cols; ++c) {
            const SoundCell& sound = sounds[r][c];
            if (cells[r][c] != 1 || sound.active == 0)
                continue;
            Mix_Chunk* chunk = samples.find(sound.sample, loaded);
            if (chunk != nullptr && Mix_PlayChannelTimed(-1, chunk, 0, -1) == -1)
                break;
        }
    }
}
