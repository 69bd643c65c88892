#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Result.h"

// Opens files of the run directory only when they are regular files, after
// following symbolic links. The directory is the user's: a named pipe there
// would block an ordinary open for ever, and a device or directory is no
// picture, font or sample either.
class RegularFile {
public:
    // A descriptor open for reading, which the caller closes, or why there
    // is none: "NAME is not a regular file", or the system's reason
    // ("couldn't read NAME: permission denied"). Never waits for a writer.
    static Result<int> open(const std::string& path);

    // True when path names a regular file.
    static bool exists(const std::string& path);

    // The whole content, or why the file could not be opened or read.
    static Result<std::vector<uint8_t>> read(const std::string& path);
};
