#pragma once

#include <cstdint>
#include <string>

// The scales a note sample can be played in, by number: 0 is none (the
// sample plays at its own pitch on every row), 1 to count the named ones.
namespace Scale {

constexpr int32_t none = 0;
// How many named scales there are.
int32_t count();

// The scale's name as a preset writes it ("harmonic-minor"), "" for none
// or a number out of range.
const char* name(int32_t scale);
// A short name of at most five characters, for the sound page ("hmin").
const char* shortName(int32_t scale);
// The number of a name, or none for a name that is no scale's.
int32_t byName(const std::string& name);

// The semitones above the root of degree (0 the root) of scale: the
// degrees go on through as many octaves as they reach. 0 for none.
int32_t semitones(int32_t scale, uint32_t degree);

}  // namespace Scale
