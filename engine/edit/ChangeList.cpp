#include "engine/edit/ChangeList.h"

#include <cstddef>

// The bytes hold runs of neighbouring cells: the cells skipped since the
// end of the last run and the length of the run, each as a variable-length
// number (seven bits a byte, low bits first), then one change per cell.
namespace {

constexpr uint8_t wideChange = 0xFF;  // both values follow as numbers of their own
constexpr int32_t largestPacked = 14;

void putNumber(std::vector<uint8_t>& bytes, uint32_t number)
{
    while (number >= 0x80) {
        bytes.push_back(static_cast<uint8_t>(number | 0x80));
        number >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(number));
}

uint32_t takeNumber(const std::vector<uint8_t>& bytes, size_t& at)
{
    uint32_t number = 0;
    for (int shift = 0; at < bytes.size(); shift += 7) {
        const uint8_t byte = bytes[at++];
        number |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            break;
    }
    return number;
}

// Small negative values stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
uint32_t zigzag(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}

int32_t unzigzag(uint32_t number)
{
    return static_cast<int32_t>((number >> 1) ^ (0u - (number & 1)));
}

bool packs(int32_t value)
{
    return value >= 0 && value <= largestPacked;
}

void putChange(std::vector<uint8_t>& bytes, const CellChange& change)
{
    if (packs(change.before) && packs(change.after)) {
        bytes.push_back(static_cast<uint8_t>(change.before << 4 | change.after));
        return;
    }
    bytes.push_back(wideChange);
    putNumber(bytes, zigzag(change.before));
    putNumber(bytes, zigzag(change.after));
}

}  // namespace

ChangeList::ChangeList(const std::vector<CellChange>& changes)
{
    uint32_t end = 0;  // the index after the last run
    for (size_t first = 0; first < changes.size();) {
        size_t last = first;
        while (last + 1 < changes.size() && changes[last + 1].index == changes[last].index + 1)
            ++last;
        putNumber(bytes, changes[first].index - end);
        putNumber(bytes, static_cast<uint32_t>(last - first + 1));
        for (size_t k = first; k <= last; ++k)
            putChange(bytes, changes[k]);
        end = changes[last].index + 1;
        first = last + 1;
    }
    bytes.shrink_to_fit();
}

std::vector<CellChange> ChangeList::unpack() const
{
    std::vector<CellChange> changes;
    uint32_t index = 0;
    for (size_t at = 0; at < bytes.size();) {
        index += takeNumber(bytes, at);
        for (uint32_t count = takeNumber(bytes, at); count > 0 && at < bytes.size(); --count) {
            CellChange change{index++, 0, 0};
            const uint8_t byte = bytes[at++];
            if (byte == wideChange) {
                change.before = unzigzag(takeNumber(bytes, at));
                change.after = unzigzag(takeNumber(bytes, at));
            } else {
                change.before = byte >> 4;
                change.after = byte & 0x0F;
            }
            changes.push_back(change);
        }
    }
    return changes;
}
