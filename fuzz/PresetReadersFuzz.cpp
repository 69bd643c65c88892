// Feeds any bytes to the three readers of user files: the first byte picks
// the reader ('p' a preset at the grid's size, 'q' a preset of a 2 by 3
// grid, where valid grids are easy to reach, 'r' run-length and 'c' plain
// text patterns; any other byte by its value modulo 4), the rest is the
// file. Besides crashes, hangs and unbounded allocation, it stops on broken
// promises: a refused file changes nothing, a read pattern fits the grid,
// and a read preset is written and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "preset/PatternFile.h"
#include "preset/PresetFile.h"

namespace {

void check(bool promise)
{
    if (!promise)
        std::abort();
}

// The same settings and cells, and every cell plays the same sound, whatever
// numbers the two tables give it.
bool sameSong(const Song& a, const Song& b)
{
    if (a.settings != b.settings ||
        a.cells.data != b.cells.data || a.sounds.data.size() != b.sounds.data.size())
        return false;
    for (size_t i = 0; i < a.sounds.data.size(); ++i) {
        const SoundCell* x = a.sound(a.sounds.data[i]);
        const SoundCell* y = b.sound(b.sounds.data[i]);
        if ((x == nullptr) != (y == nullptr) || (x != nullptr && *x != *y))
            return false;
    }
    return true;
}

void preset(const std::string& text, size_t rows, size_t cols)
{
    Song song(rows, cols);
    const Song untouched = song;
    if (!PresetFile::parse(text, song)) {
        check(sameSong(song, untouched));
        return;
    }
    for (int32_t cell : song.cells.data)
        check(cell == 0 || cell == 1);
    const Result<std::string> written = PresetFile::format(song);
    check(written.ok());
    Song again(rows, cols);
    check(PresetFile::parse(written.value(), again).ok());
    check(sameSong(again, song));
    const Result<std::string> rewritten = PresetFile::format(again);
    check(rewritten.ok());
    check(rewritten.value() == written.value());
}

void pattern(const std::string& text, bool rle)
{
    const Result<Pattern> parsed =
        rle ? PatternFile::parseRle(text, 40, 26) : PatternFile::parseCells(text, 40, 26);
    if (!parsed) {
        check(!parsed.error().empty());
        return;
    }
    const Pattern& read = parsed.value();
    check(read.width >= 1 && read.width <= 40 && read.height >= 1 && read.height <= 26);
    check(read.alive.size() == size_t{read.width} * read.height);
    for (uint8_t cell : read.alive)
        check(cell <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:  // 'p'
        preset(text, 26, 40);
        break;
    case 1:  // 'q'
        preset(text, 2, 3);
        break;
    case 2:  // 'r'
        pattern(text, true);
        break;
    default:  // 'c'
        pattern(text, false);
        break;
    }
    return 0;
}
