#include "audio/SoundBank.h"

#include <samplerate.h>

#include <algorithm>
#include <vector>

#include "audio/WaveCheck.h"
#include "engine/mix/AudioFormat.h"
#include "support/DirectoryLister.h"
#include "support/RegularFile.h"

namespace {

void putLittle(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// A 16-bit PCM WAV file of frames (channels values each) at rate.
std::vector<uint8_t> waveOf(const std::vector<int16_t>& values, int channels, int rate)
{
    const auto data = static_cast<uint32_t>(2 * values.size());
    std::vector<uint8_t> out;
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    out.insert(out.end(), tags[0], tags[0] + 4);
    putLittle(out, 36 + data, 4);
    out.insert(out.end(), tags[1], tags[1] + 4);
    out.insert(out.end(), tags[2], tags[2] + 4);
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);
    putLittle(out, static_cast<uint32_t>(channels), 2);
    putLittle(out, static_cast<uint32_t>(rate), 4);
    putLittle(out, static_cast<uint32_t>(rate * channels * 2), 4);
    putLittle(out, static_cast<uint32_t>(channels * 2), 2);
    putLittle(out, 16, 2);
    out.insert(out.end(), tags[3], tags[3] + 4);
    putLittle(out, data, 4);
    for (int16_t value : values)
        putLittle(out, static_cast<uint16_t>(value), 2);
    return out;
}

// The WAV in bytes at the device's rate, when it was made at another:
// SDL's own conversion only halves (48,000 Hz came out at 24,000 frames a
// second, a semitone and a half too low), so the rate is converted here,
// band-limited, and SDL converts only the format and the channels. Empty when the file needs no conversion or SDL cannot
// decode it.
std::vector<uint8_t> atDeviceRate(const std::vector<uint8_t>& bytes, int frequency)
{
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &spec, &buffer,
                       &length) == nullptr)
        return {};
    std::vector<uint8_t> decoded(buffer, buffer + length);
    SDL_FreeWAV(buffer);
    if (spec.freq == frequency || spec.freq <= 0 || spec.channels == 0)
        return {};
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels, spec.freq) < 0)
        return {};
    decoded.resize(decoded.size() * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    cvt.buf = decoded.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
        return {};
    const size_t values = static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len) / 2;
    const long frames = static_cast<long>(values / spec.channels);
    std::vector<float> in(values);
    src_short_to_float_array(reinterpret_cast<const short*>(decoded.data()), in.data(), static_cast<int>(values));
    const double ratio = static_cast<double>(frequency) / spec.freq;
    std::vector<float> out(static_cast<size_t>(static_cast<double>(frames) * ratio + 2) * spec.channels);
    SRC_DATA data{};
    data.data_in = in.data();
    data.data_out = out.data();
    data.input_frames = frames;
    data.output_frames = static_cast<long>(out.size() / spec.channels);
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, spec.channels) != 0)
        return {};
    std::vector<int16_t> converted(static_cast<size_t>(data.output_frames_gen) * spec.channels);
    src_float_to_short_array(out.data(), converted.data(), static_cast<int>(converted.size()));
    return waveOf(converted, spec.channels, frequency);
}

// The sample decoded and converted by the mixer, or null when the file is not
// a regular file, cannot be read, would make SDL crash, or cannot be decoded.
// The file is read once; the mixer decodes the bytes already in memory.
Mix_Chunk* loadSample(const std::string& path, int frequency)
{
    const Result<std::vector<uint8_t>> read = RegularFile::read(path);
    if (!read)
        return nullptr;
    const std::vector<uint8_t>& bytes = read.value();
    if (!WaveCheck::loadable(bytes.data(), bytes.size()))
        return nullptr;
    const std::vector<uint8_t> converted = atDeviceRate(bytes, frequency);
    const std::vector<uint8_t>& loaded = converted.empty() ? bytes : converted;
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(loaded.data(), static_cast<int>(loaded.size())), 1);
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
        chunks[entry.name] = loadSample("samples/" + entry.name, frequency);
    }
}

Mix_Chunk* SoundBank::sample(const std::string& name) const
{
    const auto found = chunks.find(name);
    return found == chunks.end() ? nullptr : found->second;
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
