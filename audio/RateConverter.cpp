#include "audio/RateConverter.h"

#include <samplerate.h>

#include <algorithm>
#include <new>

namespace {

// Frames handed to the filter at a time, and the room given for what
// comes out of them.
const size_t passFrames = 4096;

}  // namespace

bool RateConverter::converts(uint32_t from, uint32_t to)
{
    return from != 0 && to != 0 && src_is_valid_ratio(static_cast<double>(to) / from) != 0;
}

RateConverter::RateConverter(uint32_t from, uint32_t to)
    : from_(from), to_(to), ratio_(static_cast<double>(to) / from)
{
    int error = 0;
    state_ = src_new(SRC_SINC_BEST_QUALITY, channels, &error);
    if (state_ == nullptr)
        throw std::bad_alloc();
}

RateConverter::~RateConverter()
{
    src_delete(state_);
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
    // libsamplerate gives nothing, not even the filter's end, for no input
    // at all; it wants some pointer even for no frames.
    const float none[channels] = {};
    if (frames == nullptr)
        frames = none;
    for (;;) {
        const size_t now = std::min(count, passFrames);
        SRC_DATA data{};
        data.data_in = frames;
        data.input_frames = static_cast<long>(now);
        data.data_out = block_.data();
        data.output_frames = static_cast<long>(room);
        data.end_of_input = last && now == count ? 1 : 0;
        data.src_ratio = ratio_;
        if (src_process(state_, &data) != 0)
            return false;
        out.insert(out.end(), block_.begin(), block_.begin() + channels * data.output_frames_gen);
        given_ += static_cast<uint64_t>(data.output_frames_gen);
        frames += channels * data.input_frames_used;
        count -= static_cast<size_t>(data.input_frames_used);
        // Done once the input is used up and, at the end, the filter has
        // nothing more to give.
        if (count == 0 && (!last || data.output_frames_gen == 0))
            break;
    }
    if (last)
        endAtLength(out);
    return true;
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
