#include "audio/WaveWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

#include "audio/RateConverter.h"

namespace {

// Frames read or written at a time when the file is gone over again.
const uint64_t passFrames = 4096;
// Frames kept gather to a megabyte before they are written: a write for
// every block of the render took a fifth of its time in the system.
const size_t gatheredBytes = size_t{1} << 20;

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

// Adds count frames (interleaved stereo) to bytes as the file holds them,
// little-endian whatever the machine.
void appendFrames(std::vector<uint8_t>& bytes, const int16_t* frames, uint64_t count)
{
    const size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(4 * count));
    for (size_t i = 0; i < 2 * count; ++i) {
        const auto value = static_cast<uint16_t>(frames[i]);
        bytes[at + 2 * i] = static_cast<uint8_t>(value);
        bytes[at + 2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
}

// Writes count frames at frame at of a file whose frame 0 stands at byte
// start; bytes is the room for them, kept from block to block.
bool writeFrames(int fd, uint64_t start, uint64_t at, const int16_t* frames, uint64_t count,
                 std::vector<uint8_t>& bytes)
{
    bytes.clear();
    appendFrames(bytes, frames, count);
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

// Frames of a loop's end the filter is given before its start, at least.
const uint64_t rollFrames = 512;

uint32_t frameBytes(WaveWriter::Values values)
{
    return values == WaveWriter::Values::S16 ? 4 : values == WaveWriter::Values::S24 ? 6 : 8;
}

}  // namespace

WaveWriter::WaveWriter(int out, int scratch, const Shape& shape)
    : out_(out), stage_(needsScratch(shape) ? scratch : out), stageStart_(needsScratch(shape) ? 0 : headerBytes),
      shape_(shape)
{
}

bool WaveWriter::needsScratch(const Shape& shape)
{
    return shape.rate != shape.source || shape.values != Values::S16;
}

uint64_t WaveWriter::maxFramesOf(Values values)
{
    return (UINT32_MAX - 36) / frameBytes(values);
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
    if (framesAt(kept_ + count, shape_.source, shape_.rate) > maxFramesOf(shape_.values)) {
        errno = EFBIG;
        return false;
    }
    appendFrames(gathered_, frames, count);
    kept_ += count;
    return gathered_.size() < gatheredBytes || writeGathered();
}

bool WaveWriter::writeGathered()
{
    const uint64_t from = kept_ - gathered_.size() / 4;
    const bool wrote = writeBytes(stage_, stageStart_ + 4 * from, gathered_);
    gathered_.clear();
    return wrote;
}

bool WaveWriter::finish()
{
    if (!padToSpan() || !writeGathered() || !foldTail())
        return false;
    if (!needsScratch(shape_))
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

// Frames of a loop put before and after it for the filter, which reaches
// this far into the past and the future: the start of a loop is converted
// as the end leading into it. A whole number of the rates' common steps, so
// that the loop's first frame falls on the output's first.
uint64_t WaveWriter::loopRoll() const
{
    const uint64_t source = shape_.source;
    const uint64_t step = source / std::gcd(source, uint64_t{shape_.rate});
    return (rollFrames + step - 1) / step * step;
}

// Reads the stage back and writes it out at the rate, in the values asked
// for; a loop is converted as played round and round.
bool WaveWriter::convert()
{
    length_ = framesAt(kept_, shape_.source, shape_.rate);
    if (length_ > maxFramesOf(shape_.values)) {
        errno = EFBIG;
        return false;
    }
    if (shape_.rate == shape_.source)
        return stageInto(nullptr, 0, kept_, true) && writeHeader(length_);
    RateConverter converter(shape_.source, shape_.rate);
    if (!shape_.loop || kept_ == 0)
        return stageInto(&converter, 0, kept_, true) && writeHeader(length_);
    const uint64_t roll = loopRoll();
    skip_ = framesAt(roll, shape_.source, shape_.rate);
    return stageInto(&converter, kept_ - roll % kept_, roll, false) && stageInto(&converter, 0, kept_, false) &&
           stageInto(&converter, 0, roll, true) && writeHeader(length_);
}

// Passes count frames of the stage from frame from on, round from its end
// to its start, through converter (or as they are, for none) and out.
bool WaveWriter::stageInto(RateConverter* converter, uint64_t from, uint64_t count, bool last)
{
    std::vector<int16_t> read(2 * passFrames);
    std::vector<float> values;
    std::vector<float> converted;
    uint64_t done = 0;
    do {
        const uint64_t at = (from + done) % std::max<uint64_t>(kept_, 1);
        const uint64_t now = std::min({passFrames, count - done, kept_ - at});
        if (now > 0 && !readFrames(stage_, stageStart_, at, read.data(), now, bytes_))
            return false;
        done += now;
        values.resize(static_cast<size_t>(2 * now));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(read[i]) / 32768.0f;
        const std::vector<float>* out = &values;
        if (converter != nullptr) {
            converted.clear();
            if (!converter->convert(values.data(), static_cast<size_t>(now), last && done == count, converted)) {
                errno = EINVAL;
                return false;
            }
            out = &converted;
        }
        if (!putOut(*out))
            return false;
    } while (done < count);
    return true;
}

// Writes the frames of values that fall into the window going out.
bool WaveWriter::putOut(const std::vector<float>& values)
{
    bytes_.clear();
    const uint64_t first = written_;
    for (size_t i = 0; i + 1 < values.size(); i += 2, ++given_) {
        if (given_ < skip_ || written_ >= length_)
            continue;
        encode(values[i]);
        encode(values[i + 1]);
        ++written_;
    }
    return writeBytes(out_, headerBytes + frameBytes(shape_.values) * first, bytes_);
}

// Rounds as the stream does, so that silence stays digital silence, with
// TPDF dither of one step either way when asked for in 16 bits.
void WaveWriter::encode(float value)
{
    switch (shape_.values) {
    case Values::S16: {
        double scaled = double{value} * 32768.0;
        if (shape_.dither) {
            const double step = 1.0 / std::minstd_rand::max();
            scaled += static_cast<double>(dither_()) * step - static_cast<double>(dither_()) * step;
        }
        put16(bytes_, static_cast<uint16_t>(std::lrint(std::clamp(scaled, -32768.0, 32767.0))));
        break;
    }
    case Values::S24: {
        const long scaled = std::lrint(std::clamp(double{value} * 8388608.0, -8388608.0, 8388607.0));
        const auto bits = static_cast<uint32_t>(scaled);
        put16(bytes_, bits & 0xFFFF);
        bytes_.push_back(static_cast<uint8_t>(bits >> 16));
        break;
    }
    case Values::F32: {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        put32(bytes_, bits);
        break;
    }
    }
}

bool WaveWriter::writeHeader(uint64_t frames)
{
    if (frames > maxFramesOf(shape_.values)) {
        errno = EFBIG;
        return false;
    }
    const auto bytes = static_cast<uint32_t>(frames * frameBytes(shape_.values));
    std::vector<uint8_t> header;
    putTag(header, "RIFF");
    put32(header, 36 + bytes);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, 16);
    const uint32_t block = frameBytes(shape_.values);
    put16(header, shape_.values == Values::F32 ? 3 : 1);  // IEEE float or PCM
    put16(header, AudioFormat::channels);
    put32(header, shape_.rate);
    put32(header, shape_.rate * block);  // bytes per second
    put16(header, block);
    put16(header, block / AudioFormat::channels * 8);  // bits per value
    putTag(header, "data");
    put32(header, bytes);
    return writeBytes(out_, 0, header);
}
