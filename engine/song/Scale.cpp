/*
 * Holds a fixed table of scales and answers questions about them by number. Lookups by number go
 * through entry, which turns a number outside the table into null, so callers get an empty name or
 * 0 semitones; byName goes the other way and searches the table.
 */
#include "engine/song/Scale.h"

#include <cstddef>
#include <iterator>

namespace {

struct Entry {
    const char* name;
    const char* shortName;
    // Semitones of each degree above the root within one octave.
    int8_t steps[12];
    size_t degrees;
};

// A scale's number is its place here plus one, so inserting or reordering rows renumbers the
// scales behind them. The last value of a row must equal the steps listed, since semitones divides
// by it.
const Entry scales[] = {
    {"chromatic", "chrom", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12},
    {"major", "major", {0, 2, 4, 5, 7, 9, 11}, 7},
    {"minor", "minor", {0, 2, 3, 5, 7, 8, 10}, 7},
    {"dorian", "dor", {0, 2, 3, 5, 7, 9, 10}, 7},
    {"phrygian", "phryg", {0, 1, 3, 5, 7, 8, 10}, 7},
    {"lydian", "lyd", {0, 2, 4, 6, 7, 9, 11}, 7},
    {"mixolydian", "mixo", {0, 2, 4, 5, 7, 9, 10}, 7},
    {"locrian", "locr", {0, 1, 3, 5, 6, 8, 10}, 7},
    {"harmonic-minor", "hmin", {0, 2, 3, 5, 7, 8, 11}, 7},
    {"melodic-minor", "mmin", {0, 2, 3, 5, 7, 9, 11}, 7},
    {"major-pentatonic", "pmaj", {0, 2, 4, 7, 9}, 5},
    {"minor-pentatonic", "pmin", {0, 3, 5, 7, 10}, 5},
    {"blues", "blues", {0, 3, 5, 6, 7, 10}, 6},
    {"whole-tone", "whole", {0, 2, 4, 6, 8, 10}, 6},
};

const Entry* entry(int32_t scale)
{
    return scale >= 1 && scale <= Scale::count() ? &scales[scale - 1] : nullptr;
}

}  // namespace

int32_t Scale::count()
{
    return static_cast<int32_t>(std::size(scales));
}

const char* Scale::name(int32_t scale)
{
    return entry(scale) != nullptr ? entry(scale)->name : "";
}

const char* Scale::shortName(int32_t scale)
{
    return entry(scale) != nullptr ? entry(scale)->shortName : "";
}

int32_t Scale::byName(const std::string& name)
{
    for (int32_t scale = 1; scale <= count(); ++scale)
        if (name == scales[scale - 1].name)
            return scale;
    return none;
}

int32_t Scale::semitones(int32_t scale, uint32_t degree)
{
    const Entry* found = entry(scale);
    if (found == nullptr)
        return 0;
    // Degree 9 of major is one whole octave of 7 degrees plus degree 2: 12 + 4 = 16 semitones.
    return static_cast<int32_t>(12 * (degree / found->degrees)) + found->steps[degree % found->degrees];
}
