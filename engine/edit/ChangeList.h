#pragma once

#include <cstdint>
#include <vector>

// One cell's value before and after an edit; index is row * cols + column.
struct CellChange {
    uint32_t index;
    int32_t before;
    int32_t after;

    bool operator==(const CellChange& other) const
    {
        return index == other.index && before == other.before && after == other.after;
    }
};

// The cells an edit changed in one grid, packed for the undo history, which
// keeps a hundred edits of the whole grid: neighbouring cells share one
// header, and a change takes one byte while both its values lie in 0 to 14,
// as living and dead cells and the palette's sound numbers do. Any other
// value still fits, in a few bytes more.
class ChangeList {
public:
    ChangeList() = default;
    // Packs changes, which must come in increasing order of index.
    explicit ChangeList(const std::vector<CellChange>& changes);

    // The changes as they were packed.
    std::vector<CellChange> unpack() const;
    bool empty() const { return bytes.empty(); }

private:
    std::vector<uint8_t> bytes;
};
