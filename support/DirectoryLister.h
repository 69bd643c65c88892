#pragma once

#include <string>
#include <vector>

#include "support/DirectoryEntry.h"
#include "support/Result.h"

// Lists a directory: directories first, then everything else, each group in
// ASCII case-folded name order. Holds no state.
class DirectoryLister {
public:
    // Every entry of path, "." and ".." included, or why the directory could
    // not be opened: "samples/ is missing", "samples is not a folder",
    // "couldn't read samples/: permission denied". Never prints.
    Result<std::vector<DirectoryEntry>> list(const std::string& path) const;

    // True when a comes before b in case-folded byte order.
    static bool nameLess(const std::string& a, const std::string& b);
};
