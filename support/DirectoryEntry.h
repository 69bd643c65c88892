#pragma once

#include <cstdint>
#include <string>

// One entry of a directory listing.
struct DirectoryEntry {
    std::string name;      // as the directory reports it, no path part
    uint8_t isDirectory;   // 1 when stat reports a directory
    int64_t size;          // bytes; 0 when stat fails (a dangling link)
};
