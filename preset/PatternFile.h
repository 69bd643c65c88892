#pragma once

#include <cstdint>
#include <string>

#include "engine/song/Pattern.h"
#include "support/Result.h"

// The plain-text ".cells" and run-length ".rle" Life pattern formats, read only.
class PatternFile {
public:
    // The pattern of the text, or why it cannot be read ("line 3: unknown cell 'x'"). A pattern
    // wider than maxWidth or taller than maxHeight is refused ("pattern is 48 by 10, too large: the
    // grid holds 40 by 26") without allocating for it.
    static Result<Pattern> parseCells(const std::string& text, uint32_t maxWidth, uint32_t maxHeight);
    static Result<Pattern> parseRle(const std::string& text, uint32_t maxWidth, uint32_t maxHeight);
    // By the file's ending (".cells" or ".rle"); regular files only, bounded size. A file of
    // another kind is refused, or reported missing when it does not exist.
    static Result<Pattern> load(const std::string& path, uint32_t maxWidth, uint32_t maxHeight);
};
