#pragma once

#include <map>
#include <string>

#include "support/Result.h"

// The settings table read from a "key = [value]" file. The file is read once
// by load; lookups never fail and never report anything.
class Config {
public:
    // Stores the path; the file is not touched until load.
    explicit Config(const std::string& filename);

    // Reads every record of the file. Fails when it is not a regular file or
    // cannot be opened or read (entries stay empty); problems inside the
    // file are not reported.
    Status load();

    // The value as a base-10 integer (strtol rules, clamped to 32 bits);
    // 0 for a missing key or a value without leading digits.
    int getInt(const std::string& key) const;

    // A copy of the value; the empty text for a missing key.
    std::string getString(const std::string& key) const;

    std::string filename;
    std::map<std::string, std::string> entries;
};
