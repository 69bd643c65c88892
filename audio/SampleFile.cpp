#include "audio/SampleFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <memory>

#include "audio/RateConverter.h"
#include "support/ErrorText.h"
#include "support/RegularFile.h"

namespace {

// Frames read from the file at a time.
const size_t passFrames = 4096;

// Rates a recorder or a synthesiser writes, far beyond which a header is
// more likely damaged than meant.
const int lowestRate = 1000;
const int highestRate = 768000;

// Channels past the first two go to both sides 3 dB down, as a centre
// channel is folded into stereo.
const float foldedLevel = 0.70710678f;

struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, Closer>;

// The file's bytes in memory, read through libsndfile's virtual I/O.
struct Memory {
    const uint8_t* bytes;
    sf_count_t size;
    sf_count_t at;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<Memory*>(user)->size;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    Memory& memory = *static_cast<Memory*>(user);
    const sf_count_t base = whence == SEEK_CUR ? memory.at : whence == SEEK_END ? memory.size : 0;
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > memory.size - base))
        return -1;
    memory.at = base + offset;
    return memory.at;
}

sf_count_t memoryRead(void* into, sf_count_t count, void* user)
{
    Memory& memory = *static_cast<Memory*>(user);
    const sf_count_t left = std::max<sf_count_t>(memory.size - memory.at, 0);
    const sf_count_t got = std::clamp<sf_count_t>(count, 0, left);
    std::copy_n(memory.bytes + memory.at, got, static_cast<uint8_t*>(into));
    memory.at += got;
    return got;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<Memory*>(user)->at;
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Why libsndfile did not open a file, in words for a musician.
std::string openFailure(int error)
{
    switch (error) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return "not a sound file that can be read (WAV, AIFF, FLAC or Ogg Vorbis)";
    case SF_ERR_UNSUPPORTED_ENCODING:
        return "its encoding is not supported";
    case SF_ERR_MALFORMED_FILE:
        return "the file is damaged";
    default:
        return std::string("it cannot be read: ") + sf_error_number(error);
    }
}

std::string tooLong(sf_count_t frames, int rate)
{
    return "it lasts " + seconds(static_cast<double>(frames) / rate) + " s, longer than the " +
           std::to_string(SampleFile::maxSeconds) + " s a sample may";
}

// A reason the file's format cannot become a sample, or "".
std::string formatProblem(const SF_INFO& info)
{
    if (info.channels < 1)
        return "the file has no channels";
    if (info.samplerate < lowestRate || info.samplerate > highestRate)
        return "a sample rate of " + std::to_string(info.samplerate) + " Hz is not supported";
    if (info.frames > sf_count_t{SampleFile::maxSeconds} * info.samplerate)
        return tooLong(info.frames, info.samplerate);
    return "";
}

// count frames of channels channels as stereo, appended to stereo.
void foldToStereo(const std::vector<float>& frames, size_t count, int channels, std::vector<float>& stereo)
{
    stereo.clear();
    for (size_t i = 0; i < count; ++i) {
        const float* frame = frames.data() + i * static_cast<size_t>(channels);
        float left = frame[0];
        float right = channels > 1 ? frame[1] : frame[0];
        for (int c = 2; c < channels; ++c) {
            left += foldedLevel * frame[c];
            right += foldedLevel * frame[c];
        }
        stereo.push_back(left);
        stereo.push_back(right);
    }
}

// Rounds as a 16-bit file reads back exactly, clipping what is over full
// scale; a float file's values that are no numbers are silence.
void appendAs16Bit(const std::vector<float>& values, std::vector<int16_t>& out)
{
    for (float value : values) {
        const float scaled = std::isnan(value) ? 0.0f : std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
        out.push_back(static_cast<int16_t>(std::lrint(scaled)));
    }
}

Result<std::vector<int16_t>> readAll(SNDFILE* file, const SF_INFO& info, uint32_t rate)
{
    const std::string problem = formatProblem(info);
    if (!problem.empty())
        return fail(problem);
    const auto from = static_cast<uint32_t>(info.samplerate);
    std::unique_ptr<RateConverter> converter;
    if (from != rate)
        converter = std::make_unique<RateConverter>(from, rate);
    const sf_count_t limit = sf_count_t{SampleFile::maxSeconds} * info.samplerate;
    std::vector<int16_t> out;
    out.reserve(2 * RateConverter::framesAt(static_cast<uint64_t>(std::max<sf_count_t>(info.frames, 0)), from, rate));
    std::vector<float> read(passFrames * static_cast<size_t>(info.channels));
    std::vector<float> stereo;
    std::vector<float> converted;
    sf_count_t total = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file, read.data(), static_cast<sf_count_t>(passFrames));
        if (got <= 0)
            break;
        total += got;
        if (total > limit)
            return fail(tooLong(total, info.samplerate));
        foldToStereo(read, static_cast<size_t>(got), info.channels, stereo);
        converted.clear();
        if (converter && !converter->convert(stereo.data(), stereo.size() / 2, false, converted))
            return fail("its sample rate could not be converted");
        appendAs16Bit(converter ? converted : stereo, out);
    }
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return fail(std::string("the file is damaged: ") + sf_strerror(file));
    converted.clear();
    if (converter && !converter->convert(nullptr, 0, true, converted))
        return fail("its sample rate could not be converted");
    appendAs16Bit(converted, out);
    if (total == 0)
        return fail("the file holds no sound");
    return out;
}

uint32_t littleEndian(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t{at[i]} << (8 * i);
    return value;
}

// What libsndfile would read wrongly rather than refuse: a WAV whose values
// are narrower than their bytes and packed together (two 12-bit values in
// three bytes). "" for any other file; only the first bytes are looked at.
std::string packedPcm(const uint8_t* bytes, size_t size)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return "";
    for (uint64_t at = 12; at + 8 <= size; at += 8 + uint64_t{littleEndian(bytes + at + 4, 4)}) {
        if (std::memcmp(bytes + at, "fmt ", 4) != 0)
            continue;
        if (littleEndian(bytes + at + 4, 4) < 16 || at + 8 + 16 > size)
            return "";
        const uint8_t* format = bytes + at + 8;
        const uint32_t encoding = littleEndian(format, 2);
        const uint32_t channels = littleEndian(format + 2, 2);
        const uint32_t blockAlign = littleEndian(format + 12, 2);
        const uint32_t bits = littleEndian(format + 14, 2);
        const bool pcm = encoding == 1 || encoding == 0xFFFE;
        if (pcm && bits % 8 != 0 && blockAlign < channels * ((bits + 7) / 8))
            return std::to_string(bits) + "-bit packed PCM is not supported";
        return "";
    }
    return "";
}

// The same for the start of the file open at fd, read without moving its
// offset.
std::string packedPcm(int fd)
{
    std::vector<uint8_t> head(4096);
    const ssize_t got = pread(fd, head.data(), head.size(), 0);
    return got > 0 ? packedPcm(head.data(), static_cast<size_t>(got)) : "";
}

// Why path could not be opened, without its name: the bank names it.
std::string whyUnopened(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return errorText(errno);
    return S_ISREG(status.st_mode) ? "it cannot be read" : "it is not a regular file";
}

}  // namespace

Result<std::vector<int16_t>> SampleFile::decode(const uint8_t* bytes, size_t size, uint32_t rate)
{
    const std::string packed = packedPcm(bytes, size);
    if (!packed.empty())
        return fail(packed);
    Memory memory{bytes, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    const SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file)
        return fail(openFailure(sf_error(nullptr)));
    return readAll(file.get(), info, rate);
}

Result<std::vector<int16_t>> SampleFile::load(const std::string& path, uint32_t rate)
{
    const Result<int> opened = RegularFile::open(path);
    if (!opened)
        return fail(whyUnopened(path));
    const int fd = opened.value();
    struct stat status;
    if (fstat(fd, &status) != 0 || static_cast<uint64_t>(status.st_size) > maxBytes) {
        close(fd);
        return fail("the file is larger than " + std::to_string(maxBytes >> 20) + " MB");
    }
    const std::string packed = packedPcm(fd);
    if (!packed.empty()) {
        close(fd);
        return fail(packed);
    }
    SF_INFO info{};
    // libsndfile closes the descriptor with the file, or on a failed open.
    const SoundFile file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
    if (!file)
        return fail(openFailure(sf_error(nullptr)));
    return readAll(file.get(), info, rate);
}
