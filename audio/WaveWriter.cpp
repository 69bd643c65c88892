#include "audio/WaveWriter.h"

#include "engine/mix/AudioFormat.h"

#include <vector>

namespace {

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool WaveWriter::writeHeader(std::FILE* file, uint64_t frames)
{
    if (frames > maxFrames)
        return false;
    const uint32_t bytes = static_cast<uint32_t>(frames * 4);
    std::vector<uint8_t> header;
    putTag(header, "RIFF");
    put32(header, 36 + bytes);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, AudioFormat::channels);
    put32(header, AudioFormat::rate);
    put32(header, AudioFormat::rate * 4);  // bytes per second
    put16(header, 4);         // bytes per frame
    put16(header, 16);        // bits per value
    putTag(header, "data");
    put32(header, bytes);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

bool WaveWriter::writeFrames(std::FILE* file, const int16_t* frames, uint32_t count)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(4 * size_t{count});
    for (size_t i = 0; i < 2 * size_t{count}; ++i)
        put16(bytes, static_cast<uint16_t>(frames[i]));
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}
