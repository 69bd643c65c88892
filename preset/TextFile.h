#pragma once

#include <cstddef>
#include <string>

#include "support/Result.h"

// Preset files are small; anything bigger is refused before it is read.
const size_t maxTextFileSize = 64 * 1024;

// The text of a regular file of at most maxSize bytes, or why it cannot be
// had ("couldn't read presets/x.preset: permission denied", "presets/x.preset
// is over 64 KiB"). Never waits on a pipe or device that stands where a file
// is expected.
Result<std::string> readTextFile(const std::string& path, size_t maxSize);

// A byte for a message: 'c' when printable, else its code (0x09).
std::string shownByte(char c);
