#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/Result.h"

// The settings table read from a file of "key = [value]" lines. The file is
// read once by load; lookups never fail and never report anything.
class Config {
public:
    // Stores the path; the file is not touched until load.
    explicit Config(const std::string& filename);

    // Reads every setting of the file, one "key = [value]" a line; a blank
    // line and one that starts with "#" are skipped quietly, any other line
    // that is no setting or is too long is skipped and noted in problems.
    // Fails when the file is not a regular file or cannot be opened or read
    // (entries stay empty).
    Status load();

    // The value as a base-10 integer (strtol rules, clamped to 32 bits);
    // 0 for a missing key or a value without leading digits.
    int getInt(const std::string& key) const;

    // A copy of the value; the empty text for a missing key.
    std::string getString(const std::string& key) const;

    std::string filename;
    std::map<std::string, std::string> entries;
    // One line for each line skipped, naming the file and the line:
    // "config.ini line 12: not a setting, skipped".
    std::vector<std::string> problems;
};
