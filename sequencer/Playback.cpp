#include "sequencer/Sequencer.h"

#include "audio/SoundBank.h"
#include "display/Display.h"

int Sequencer::step()
{
    if (engine.step(SDL_GetTicks()))
        playSounds();
    return 0;
}

void Sequencer::refreshSounds()
{
    if (soundTableSeen == engine.soundTableChanges && !soundPictures.empty())
        return;
    soundTableSeen = engine.soundTableChanges;
    soundPictures.assign(1, nullptr);
    soundSamples.assign(1, nullptr);
    for (const SoundCell& sound : engine.soundTable) {
        soundPictures.push_back(display.colorImage(sound.color));
        soundSamples.push_back(soundBank.sample(sound.sample));
    }
}

void Sequencer::playSounds()
{
    refreshSounds();
    // With every channel busy a request can only be refused, and each
    // refusal takes the mixer's lock and formats an error. The mixing
    // thread frees channels only between its rounds, some 23 ms apart,
    // while a whole scan takes microseconds, so looking again at each row
    // still gives a channel freed mid-scan to the next sounds in order.
    std::vector<SoundRequest>& row = engine.requests;
    for (uint32_t r = 0; r < engine.rows; ++r) {
        if (!soundBank.channelFree())
            continue;
        row.clear();
        engine.soundsOfRow(r, row);
        for (const SoundRequest& request : row) {
            Mix_Chunk* chunk = request.sound < soundSamples.size() ? soundSamples[request.sound] : nullptr;
            if (chunk != nullptr && !soundBank.play(chunk))
                break;
        }
    }
    row.clear();
}
