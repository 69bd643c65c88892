#include "audio/SoundBank.h"

#include <cstdio>
#include <vector>

#include "audio/WaveCheck.h"
#include "support/DirectoryLister.h"
#include "support/RegularFile.h"

namespace {

// The sample decoded and converted by the mixer, or null when the file is not
// a regular file, cannot be read, would make SDL crash, or cannot be decoded.
// The file is read once; the mixer decodes the bytes already in memory.
Mix_Chunk* loadSample(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!RegularFile::read(path, bytes) || !WaveCheck::loadable(bytes.data(), bytes.size()))
        return nullptr;
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
}

}  // namespace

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
        chunks[entry.name] = loadSample("samples/" + entry.name);
    }
}

void SoundBank::play(const std::string& name)
{
    Mix_Chunk* chunk = sample(name);
    // With all channels busy the request is dropped; nothing to report.
    if (chunk != nullptr)
        play(chunk);
}

bool SoundBank::play(Mix_Chunk* chunk)
{
    return Mix_PlayChannelTimed(-1, chunk, 0, -1) != -1;
}

bool SoundBank::channelFree() const
{
    return Mix_GroupAvailable(-1) != -1;
}

Mix_Chunk* SoundBank::sample(const std::string& name) const
{
    const auto found = chunks.find(name);
    return found == chunks.end() ? nullptr : found->second;
}
