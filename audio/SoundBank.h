#pragma once

#include <SDL/SDL_mixer.h>

#include <cstdint>
#include <map>
#include <string>

class DirectoryLister;

// Opens the mixer and loads every entry of "samples" under its file name.
// The bank owns its samples and never releases them.
class SoundBank {
public:
    // Opens the audio device (prints "audio error" when it cannot) and loads
    // the samples, printing one "loading" line each. Never stops the program.
    SoundBank(DirectoryLister& lister, int frequency, uint16_t format, int channels, int chunkSize);

    // Plays the sample registered under name once on the first idle channel;
    // does nothing for an unknown name, a failed load or when all channels
    // are busy.
    void play(const std::string& name);

    // Plays a loaded sample once on the first idle channel. Returns false
    // when every channel is busy and nothing plays. The one place that
    // starts a sound on the mixer.
    bool play(Mix_Chunk* chunk);

    // Whether a channel is idle, so that a play would be taken.
    bool channelFree() const;

    // The sample loaded under name, or null for an unknown name or a failed
    // load; the bank keeps ownership.
    Mix_Chunk* sample(const std::string& name) const;

    DirectoryLister& lister;
    int frequency;
    uint16_t format;
    int channels;
    int chunkSize;
    // In byte order of the names (so "Snare.wav" before "kick.wav"); a failed
    // load is registered with a null sample.
    std::map<std::string, Mix_Chunk*> chunks;
};
