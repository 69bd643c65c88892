#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SRC_STATE_tag;

// Converts interleaved stereo frames from one rate to another with
// libsamplerate's best sinc filter, block by block as they come: a tone
// near the top of the band keeps its images far below it, as a linear
// interpolation never does. The output is aligned with the input (frame 0
// at time 0), and after the last block it holds round(count * to / from)
// frames.
class RateConverter {
public:
    static constexpr int channels = 2;

    // Whether from and to are rates a converter can be made for; a ratio
    // beyond 256 either way is not.
    static bool converts(uint32_t from, uint32_t to);

    // Only for rates converts() takes. Throws std::bad_alloc when the
    // filter's state cannot be had.
    RateConverter(uint32_t from, uint32_t to);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Takes count frames, which may be 0, and appends what they give to
    // out; last says that no more come, so the filter's end is given too.
    // Returns false when the converter fails (it never does on valid rates).
    bool convert(const float* frames, size_t count, bool last, std::vector<float>& out);

    // What count frames at from become at to.
    static uint64_t framesAt(uint64_t count, uint32_t from, uint32_t to);

private:
    void endAtLength(std::vector<float>& out);

    SRC_STATE_tag* state_;
    uint32_t from_;
    uint32_t to_;
    double ratio_;
    uint64_t taken_ = 0;  // frames in
    uint64_t given_ = 0;  // frames out
    std::vector<float> block_;
};
