#include "audio/SoundBank.h"

#include <algorithm>
#include <vector>

#include "audio/WaveCheck.h"
#include "engine/mix/AudioFormat.h"
#include "preset/SampleFolder.h"
#include "support/DirectoryLister.h"
#include "support/RegularFile.h"

namespace {

// The sample decoded and converted by the mixer, or null when the file is not
// a regular file, cannot be read, would make SDL crash, or cannot be decoded.
// The file is read once; the mixer decodes the bytes already in memory.
Mix_Chunk* loadSample(const std::string& path)
{
    const Result<std::vector<uint8_t>> read = RegularFile::read(path);
    if (!read)
        return nullptr;
    const std::vector<uint8_t>& bytes = read.value();
    if (!WaveCheck::loadable(bytes.data(), bytes.size()))
        return nullptr;
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
}

}  // namespace

SoundBank::SoundBank(DirectoryLister& lister, int frequency, uint16_t format, int channels, int chunkSize)
    : lister(lister), frequency(frequency), format(format), channels(channels), chunkSize(chunkSize)
{
    // Without a device every load fails, but the names are still registered
    // so the palette can be built and the program runs silently.
    deviceOpen = Mix_OpenAudio(frequency, format, channels, chunkSize) >= 0;
    // A samples folder that cannot be read leaves the palette without
    // sounds, as an empty one does.
    const Result<std::vector<DirectoryEntry>> entries = lister.list("samples");
    if (!entries)
        return;
    for (const DirectoryEntry& entry : entries.value()) {
        if (entry.name == "." || entry.name == "..")
            continue;
        loadOrder.push_back(entry.name);
        chunks[entry.name] = loadSample("samples/" + entry.name);
    }
}

Mix_Chunk* SoundBank::sample(const std::string& name) const
{
    const auto found = chunks.find(name);
    return found == chunks.end() ? nullptr : found->second;
}

Mix_Chunk* SoundBank::load(const std::string& name)
{
    const auto found = chunks.find(name);
    if (found != chunks.end())
        return found->second;
    Mix_Chunk* chunk = SampleFolder::staysInside(name) ? loadSample("samples/" + name) : nullptr;
    chunks[name] = chunk;
    return chunk;
}

SampleFrames SoundBank::frames(const Mix_Chunk* chunk)
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (chunk == nullptr || Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS ||
        channels != AudioFormat::channels)
        return SampleFrames{};
    return SampleFrames{reinterpret_cast<const int16_t*>(chunk->abuf), chunk->alen / 4};
}

std::vector<SampleFrames> SoundBank::framesByNumber(const std::vector<SoundCell>& table) const
{
    std::vector<SampleFrames> byNumber(1);
    for (const SoundCell& sound : table)
        byNumber.push_back(frames(sample(sound.sample)));
    return byNumber;
}

std::vector<std::string> SoundBank::missingSamples(const Song& song) const
{
    std::vector<std::string> missing;
    for (SoundNumber number : song.sounds.data) {
        const SoundCell* sound = song.sound(number);
        if (sound != nullptr && sample(sound->sample) == nullptr &&
            std::find(missing.begin(), missing.end(), sound->sample) == missing.end())
            missing.push_back(sound->sample);
    }
    return missing;
}
