#include "audio/RateConverter.h"

#include <soxr.h>

#include <algorithm>
#include <new>

namespace {

// Frames handed to the filter at a time, and the room given for what
// comes out of them.
const size_t passFrames = 4096;

// The highest ratio either way a converter is made for.
const double widestRatio = 256.0;

}  // namespace

bool RateConverter::converts(uint32_t from, uint32_t to)
{
    if (from == 0 || to == 0)
        return false;
    const double ratio = static_cast<double>(to) / from;
    return ratio <= widestRatio && ratio >= 1.0 / widestRatio;
}

// soxr's high quality: a linear-phase filter good to 20 bits, more than
// the stream's 16, at a small part of the cost of the longest sincs.
RateConverter::RateConverter(uint32_t from, uint32_t to)
    : from_(from), to_(to), ratio_(static_cast<double>(to) / from)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    state_ = soxr_create(from, to, channels, &error, &io, &quality, nullptr);
    if (state_ == nullptr || error != nullptr)
        throw std::bad_alloc();
}

RateConverter::~RateConverter()
{
    soxr_delete(state_);
}

uint64_t RateConverter::framesAt(uint64_t count, uint32_t from, uint32_t to)
{
    if (to != 0 && count > (UINT64_MAX - from) / to)
        return UINT64_MAX;
    return (count * to + from / 2) / from;
}

bool RateConverter::convert(const float* frames, size_t count, bool last, std::vector<float>& out)
{
    const size_t room = static_cast<size_t>(passFrames * ratio_) + 16;
    block_.resize(channels * room);
    taken_ += count;
    while (count > 0) {
        const size_t now = std::min(count, passFrames);
        size_t used = 0;
        size_t made = 0;
        if (soxr_process(state_, frames, now, &used, block_.data(), room, &made) != nullptr)
            return false;
        if (used == 0 && made == 0)
            return false;
        keep(made, out);
        frames += channels * used;
        count -= used;
    }
    // A null input tells the filter that no more comes: it gives its end
    // until it has nothing left.
    for (size_t made = 1; last && made > 0;) {
        made = 0;
        if (soxr_process(state_, nullptr, 0, nullptr, block_.data(), room, &made) != nullptr)
            return false;
        keep(made, out);
    }
    if (last)
        endAtLength(out);
    return true;
}

void RateConverter::keep(size_t made, std::vector<float>& out)
{
    out.insert(out.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(channels * made));
    given_ += made;
}

// The filter gives a few frames more or fewer than the rates make of the
// input; the end is cut or padded with silence so that a render's length
// is known before it is made.
void RateConverter::endAtLength(std::vector<float>& out)
{
    const uint64_t length = framesAt(taken_, from_, to_);
    if (given_ > length) {
        const uint64_t extra = std::min<uint64_t>(given_ - length, out.size() / channels);
        out.resize(out.size() - static_cast<size_t>(channels * extra));
    } else {
        out.insert(out.end(), static_cast<size_t>(channels * (length - given_)), 0.0f);
    }
    given_ = length;
}
