#include "audio/WaveWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

// Frames read or written at a time when the file is gone over again.
const uint64_t passFrames = 4096;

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

// Writes all of bytes at offset; a short write is retried where it stopped.
bool writeBytes(int fd, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// count frames (interleaved stereo) at frame at of a file whose frame 0
// stands at byte start, little-endian whatever the machine; bytes is the
// room for them, kept from block to block.
bool writeFrames(int fd, uint64_t start, uint64_t at, const int16_t* frames, uint64_t count,
                 std::vector<uint8_t>& bytes)
{
    bytes.clear();
    for (uint64_t i = 0; i < 2 * count; ++i)
        put16(bytes, static_cast<uint16_t>(frames[i]));
    return writeBytes(fd, start + 4 * at, bytes);
}

bool readFrames(int fd, uint64_t start, uint64_t at, int16_t* frames, uint64_t count, std::vector<uint8_t>& bytes)
{
    bytes.resize(static_cast<size_t>(4 * count));
    size_t done = 0;
    while (done < bytes.size()) {
        const auto offset = static_cast<off_t>(start + 4 * at + done);
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    for (size_t i = 0; i < 2 * count; ++i)
        frames[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
}

const uint64_t headerBytes = 44;

}  // namespace

WaveWriter::WaveWriter(int out, int scratch, const Shape& shape)
    : out_(out), stage_(shape.rate == shape.source ? out : scratch),
      stageStart_(shape.rate == shape.source ? headerBytes : 0), shape_(shape)
{
}

uint64_t WaveWriter::framesAt(uint64_t count, uint32_t from, uint32_t rate)
{
    const uint64_t source = from;
    if (rate != 0 && count > (UINT64_MAX - source) / rate)
        return UINT64_MAX;
    return (count * rate + source / 2) / source;
}

bool WaveWriter::add(const int16_t* frames, uint32_t count)
{
    const uint64_t left = seen_ < shape_.span ? shape_.span - seen_ : 0;
    const uint64_t room = shape_.span == 0 ? count : std::min<uint64_t>(count, left);
    seen_ += count;
    if (room > 0 && !keep(frames, static_cast<uint32_t>(room)))
        return false;
    // Past the span only a loop wants what rings on, and only the ring-out
    // of the last sounds is held: its length does not grow with the song.
    if (shape_.loop)
        tail_.insert(tail_.end(), frames + 2 * room, frames + 2 * size_t{count});
    return true;
}

bool WaveWriter::keep(const int16_t* frames, uint32_t count)
{
    if (framesAt(kept_ + count, shape_.source, shape_.rate) > maxFrames) {
        errno = EFBIG;
        return false;
    }
    if (!writeFrames(stage_, stageStart_, kept_, frames, count, bytes_))
        return false;
    kept_ += count;
    return true;
}

bool WaveWriter::finish()
{
    if (!padToSpan() || !foldTail())
        return false;
    if (shape_.rate == shape_.source)
        return writeHeader(kept_);
    return convert();
}

// A render that ended before its span is silent up to it.
bool WaveWriter::padToSpan()
{
    const std::vector<int16_t> silence(2 * passFrames, 0);
    while (kept_ < shape_.span) {
        const uint64_t count = std::min(passFrames, shape_.span - kept_);
        if (!keep(silence.data(), static_cast<uint32_t>(count)))
            return false;
    }
    return true;
}

// Adds the ring-out onto the start, clipped, once round for each time it
// is longer than the span, so that the span played over and over sounds as
// the song going on.
bool WaveWriter::foldTail()
{
    const uint64_t tail = tail_.size() / 2;
    if (tail == 0 || kept_ == 0)
        return true;
    std::vector<int16_t> block(2 * passFrames);
    for (uint64_t at = 0; at < std::min(tail, kept_); at += passFrames) {
        const uint64_t count = std::min({passFrames, tail - at, kept_ - at});
        if (!readFrames(stage_, stageStart_, at, block.data(), count, bytes_))
            return false;
        for (uint64_t p = 0; p < 2 * count; ++p) {
            int32_t sum = block[p];
            for (uint64_t i = 2 * at + p; i < tail_.size(); i += 2 * kept_)
                sum = std::clamp(sum + tail_[i], -32768, 32767);
            block[p] = static_cast<int16_t>(sum);
        }
        if (!writeFrames(stage_, stageStart_, at, block.data(), count, bytes_))
            return false;
    }
    tail_.clear();
    return true;
}

// Reads the stage back and writes each frame at the rate between its two
// nearest frames at the stream's; looped, the last leads into the first.
bool WaveWriter::convert()
{
    const uint64_t count = kept_;
    const uint64_t out = framesAt(count, shape_.source, shape_.rate);
    if (out > maxFrames) {
        errno = EFBIG;
        return false;
    }
    const uint64_t source = shape_.source;
    const uint64_t rate = shape_.rate;
    Frame first{};
    if (count > 0 && !readFrames(stage_, stageStart_, 0, first.data(), 1, bytes_))
        return false;
    std::vector<int16_t> read;
    std::vector<int16_t> written(2 * passFrames);
    for (uint64_t j0 = 0; j0 < out; j0 += passFrames) {
        const uint64_t j1 = std::min(out, j0 + passFrames);
        const uint64_t from = j0 * source / rate;
        const uint64_t to = std::min(count, (j1 - 1) * source / rate + 2);
        read.resize(static_cast<size_t>(2 * (to - from)));
        if (!readFrames(stage_, stageStart_, from, read.data(), to - from, bytes_))
            return false;
        for (uint64_t j = j0; j < j1; ++j) {
            // Frame j lies at j * source / rate source frames: whole + part / rate.
            const uint64_t at = j * source;
            const uint64_t whole = at / rate;
            const double part = static_cast<double>(at % rate) / rate;
            const uint64_t next = whole + 1 < count ? whole + 1 : shape_.loop ? 0 : whole;
            for (uint64_t c = 0; c < 2; ++c) {
                const double a = read[static_cast<size_t>(2 * (whole - from) + c)];
                const double b = next == 0 && whole != 0 ? first[c] : read[static_cast<size_t>(2 * (next - from) + c)];
                written[static_cast<size_t>(2 * (j - j0) + c)] = static_cast<int16_t>(std::lround(a + (b - a) * part));
            }
        }
        if (!writeFrames(out_, headerBytes, j0, written.data(), j1 - j0, bytes_))
            return false;
    }
    return writeHeader(out);
}

bool WaveWriter::writeHeader(uint64_t frames)
{
    if (frames > maxFrames) {
        errno = EFBIG;
        return false;
    }
    const uint32_t bytes = static_cast<uint32_t>(frames * 4);
    std::vector<uint8_t> header;
    putTag(header, "RIFF");
    put32(header, 36 + bytes);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, AudioFormat::channels);
    put32(header, shape_.rate);
    put32(header, shape_.rate * 4);  // bytes per second
    put16(header, 4);                // bytes per frame
    put16(header, 16);               // bits per value
    putTag(header, "data");
    put32(header, bytes);
    return writeBytes(out_, 0, header);
}
