#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Replaces a file as a whole: the new content goes into a temporary file in
// the same directory, which is renamed over the old one only once it has been
// written completely. A reader sees the old file or the new one, never a part;
// a symbolic link at the path is replaced, not followed.
class AtomicFile {
public:
    // Calls fill with the temporary file open for writing; fill returns false
    // when it could not write everything. Returns true when path now holds
    // the new content; otherwise path is untouched and the temporary file is
    // gone.
    static bool write(const std::string& path, const std::function<bool(std::FILE*)>& fill);
};
