#include "audio/SoundBank.h"

#include <cstdio>

#include "support/DirectoryLister.h"

SoundBank::SoundBank(DirectoryLister& lister, int frequency, uint16_t format, int channels, int chunkSize)
    : lister(lister), frequency(frequency), format(format), channels(channels), chunkSize(chunkSize)
{
    // Without a device every load fails, but the names are still registered
    // so the palette can be built and the program runs silently.
    if (Mix_OpenAudio(frequency, format, channels, chunkSize) < 0) {
        std::printf("audio error\n");
        std::fflush(stdout);
    }
    for (const DirectoryEntry& entry : lister.list("samples")) {
        if (entry.name == "." || entry.name == "..") {
            continue;
        }
        std::printf("loading %s ...\n", entry.name.c_str());
        std::fflush(stdout);
        // A file that cannot be opened gives a null stream, which the mixer
        // refuses like an undecodable file; the mixer closes the stream.
        SDL_RWops* stream = SDL_RWFromFile(("samples/" + entry.name).c_str(), "rb");
        chunks[entry.name] = Mix_LoadWAV_RW(stream, 1);
    }
}

void SoundBank::play(const std::string& name)
{
    auto found = chunks.find(name);
    if (found == chunks.end() || found->second == nullptr) {
        return;
    }
    // With all channels busy the request is dropped; nothing to report.
    Mix_PlayChannelTimed(-1, found->second, 0, -1);
}
