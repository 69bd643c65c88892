#pragma once

#include <cstddef>
#include <string>

#include "support/Result.h"

// Song files are small; anything bigger is refused before it is read. The
// largest song the program writes (every cell of the grid with a sound of
// its own, each sample named with the 255 bytes a file name can have) takes
// about 290 KiB, so everything it writes it reads again; the writer refuses
// anything larger.
const size_t maxSongFileSize = 512 * 1024;

// The text of a regular file of at most maxSize bytes, or why it cannot be
// had ("couldn't read presets/x.preset: permission denied", "presets/x.preset
// is over 512 KiB"). Never waits on a pipe or device that stands where a file
// is expected.
Result<std::string> readTextFile(const std::string& path, size_t maxSize);

// A byte for a message: 'c' when printable, else its code (0x09).
std::string shownByte(char c);
