/*
 * Opens the audio device and turns the files of the samples folder into mixer chunks kept by name.
 * The constructor fills the map through readSample, which has SampleFile decode to 16-bit stereo
 * and chunkOf copy the frames into SDL memory; load adds further names later. A name with a null
 * chunk is known but silent, and problems holds the reason when decoding failed. The bank owns its
 * chunks until the destructor frees them.
 */
#include "audio/SoundBank.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/SampleFile.h"
#include "engine/mix/AudioFormat.h"
#include "preset/SampleFolder.h"
#include "support/DirectoryLister.h"
#include "support/RegularFile.h"

namespace {

// A chunk the mixer can free as one of its own: its bytes come from SDL's
// allocator. Null when there is no memory for it.
Mix_Chunk* chunkOf(const std::vector<int16_t>& frames)
{
    const size_t bytes = frames.size() * sizeof(int16_t);
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    // An empty sound still gets one byte, since a zero-size request may return null and would pass
    // for a lack of memory below.
    auto* buffer = static_cast<Uint8*>(SDL_malloc(bytes == 0 ? 1 : bytes));
    if (chunk == nullptr || buffer == nullptr) {
        SDL_free(chunk);
        SDL_free(buffer);
        return nullptr;
    }
    // The leading 1 in the chunk marks the buffer as allocated, so Mix_FreeChunk releases it too.
    std::memcpy(buffer, frames.data(), bytes);
    *chunk = Mix_Chunk{1, buffer, static_cast<Uint32>(bytes), MIX_MAX_VOLUME};
    return chunk;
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
        chunks[entry.name] = deviceOpen ? readSample(entry.name) : nullptr;
    }
}

SoundBank::~SoundBank()
{
    for (const auto& [name, chunk] : chunks)
        Mix_FreeChunk(chunk);
}

Mix_Chunk* SoundBank::readSample(const std::string& name)
{
    const Result<std::vector<int16_t>> frames = SampleFile::load("samples/" + name, static_cast<uint32_t>(frequency));
    if (!frames) {
        problems[name] = frames.error();
        return nullptr;
    }
    return chunkOf(frames.value());
}

std::string SoundBank::problemLine(const std::string& name) const
{
    const auto found = problems.find(name);
    return found == problems.end() ? std::string() : "samples/" + name + ": " + found->second;
}

Mix_Chunk* SoundBank::sample(const std::string& name) const
{
    const auto found = chunks.find(name);
    return found == chunks.end() ? nullptr : found->second;
}

// A failure is stored as null as well, so a second call for the same name returns that null
// without reading the file again.
Mix_Chunk* SoundBank::load(const std::string& name)
{
    const auto found = chunks.find(name);
    if (found != chunks.end())
        return found->second;
    Mix_Chunk* chunk = deviceOpen && SampleFolder::staysInside(name) ? readSample(name) : nullptr;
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
    // A stereo 16-bit frame takes 4 bytes, so 400 bytes make 100 frames. The pointer leads into
    // the chunk's own buffer and must not be used after the bank frees it.
    return SampleFrames{reinterpret_cast<const int16_t*>(chunk->abuf), chunk->alen / 4};
}

std::vector<SampleFrames> SoundBank::framesByNumber(const std::vector<SoundCell>& table) const
{
    // Entry 0 stays empty, so the table's first sound lands at number 1.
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
        // A null covers both a name never loaded and one that failed; a sound used in many cells
        // is listed once, in order of first use.
        if (sound != nullptr && sample(sound->sample) == nullptr &&
            std::find(missing.begin(), missing.end(), sound->sample) == missing.end())
            missing.push_back(sound->sample);
    }
    return missing;
}
