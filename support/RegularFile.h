#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Opens files of the run directory only when they are regular files, after
// following symbolic links. The directory is the user's: a named pipe there
// would block an ordinary open for ever, and a device or directory is no
// picture, font or sample either.
class RegularFile {
public:
    // A descriptor open for reading, or -1 with errno set: EINVAL when path
    // is not a regular file, the system's reason when it is missing or
    // unreadable. Never waits for a writer.
    static int open(const std::string& path);

    // True when path names a regular file.
    static bool exists(const std::string& path);

    // The whole content; false when the file cannot be opened or read.
    static bool read(const std::string& path, std::vector<uint8_t>& bytes);
};
