#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "support/Result.h"

// Replaces a file as a whole: the new content goes into a temporary file in
// the same directory, which is renamed over the old one only once it has been
// written and synced completely. A reader sees the old file or the new one,
// never a part; a symbolic link at the path is replaced, not followed. The
// temporary file's name is the file's own with its last seven bytes replaced
// by "." and six random characters ("autosave.preset" writes through
// "autosave.k3Xq9Z"), so any file whose name the folder holds can be replaced.
class AtomicFile {
public:
    // Calls fill with the temporary file open for writing; fill returns false
    // when it could not write everything. Succeeds when path holds the new
    // content. Otherwise path is untouched, the temporary file is gone, and
    // the reason names the folder when the temporary file could not be
    // written ("couldn't write presets/: no space left on device") or path
    // when it could not replace it ("couldn't write presets/a: is a
    // directory").
    static Status write(const std::string& path, const std::function<bool(std::FILE*)>& fill);
};
