#pragma once

#include <cstdint>
#include <string>

#include "engine/Pattern.h"

// The plain-text ".cells" and run-length ".rle" Life pattern formats, read only.
class PatternFile {
public:
    // Each returns "" or the message; pattern unchanged on failure. A pattern wider than maxWidth or
    // taller than maxHeight is refused ("pattern is 48 by 10, too large: the grid holds 40 by 26")
    // without allocating for it.
    static std::string parseCells(const std::string& text, Pattern& pattern, uint32_t maxWidth, uint32_t maxHeight);
    static std::string parseRle(const std::string& text, Pattern& pattern, uint32_t maxWidth, uint32_t maxHeight);
    // By the file's ending (".cells" or ".rle"); regular files only, bounded size. A file of
    // another kind is refused, or reported missing when it does not exist.
    static std::string load(const std::string& path, Pattern& pattern, uint32_t maxWidth, uint32_t maxHeight);
};
