#include "engine/time/TapTempo.h"

#include <algorithm>

#include "engine/song/SongSettings.h"

int32_t TapTempo::tap(uint64_t frame)
{
    // The slowest tempo's beat in frames: 60 seconds at lowestBpm tenths.
    const uint64_t longestGap = uint64_t{600} * rate_ / SongSettings::lowestBpm;
    const uint64_t last = count_ > 0 ? taps_[count_ - 1] : 0;
    if (count_ > 0 && frame == last)
        return 0;
    if (count_ == 0 || frame < last || frame - last > longestGap) {
        count_ = 0;
        run_ = 0;
    }
    if (count_ == kept) {
        std::rotate(taps_.begin(), taps_.begin() + 1, taps_.end());
        --count_;
    }
    taps_[count_++] = frame;
    ++run_;
    if (count_ < 2)
        return 0;
    // 600 * rate / gap tenths a minute for the average gap, rounded.
    const uint64_t span = frame - taps_[0];
    const uint64_t gaps = count_ - 1;
    const uint64_t tenths = (uint64_t{600} * rate_ * gaps + span / 2) / span;
    return static_cast<int32_t>(
        std::clamp<uint64_t>(tenths, SongSettings::lowestBpm, SongSettings::highestBpm));
}
