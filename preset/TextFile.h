#pragma once

#include <cstddef>
#include <string>

// Preset files are small; anything bigger is refused before it is read.
const size_t maxTextFileSize = 64 * 1024;

// Reads a regular file of at most maxSize bytes into text. Returns "" or the
// message ("couldn't read presets/x.preset: permission denied"). Never waits
// on a pipe or device that stands where a file is expected.
std::string readTextFile(const std::string& path, size_t maxSize, std::string& text);

// strerror's text starting in lower case, to follow "couldn't read NAME: ".
std::string errorText(int error);

// A byte for a message: 'c' when printable, else its code (0x09).
std::string shownByte(char c);
