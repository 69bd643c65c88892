#include "config/Config.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "support/RegularFile.h"
#include "support/TextLines.h"

namespace {

// A longer line is refused whole rather than read in parts.
const std::size_t maxLineLength = 4096;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The next word of line from at, moving at past it and the blanks before.
std::string_view word(std::string_view line, std::size_t& at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at]))
        ++at;
    return line.substr(start, at - start);
}

// Reads "key separator [value]" from one line: the key and the separator
// are words, any one character opens the value (by convention "["), the
// value runs to the line's first "]", and only blanks may follow it.
// Returns false when the line is no such setting.
bool readSetting(std::string_view line, std::string& key, std::string& value)
{
    std::size_t at = 0;
    const std::string_view name = word(line, at);
    const std::string_view separator = word(line, at);
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (name.empty() || separator.empty() || at == line.size())
        return false;
    const std::size_t close = line.find(']', at + 1);
    if (close == std::string_view::npos)
        return false;
    for (std::size_t rest = close + 1; rest < line.size(); ++rest) {
        if (!isBlank(line[rest]))
            return false;
    }
    key = std::string(name);
    value = std::string(line.substr(at + 1, close - at - 1));
    return true;
}

// A line without anything but blanks, or a comment: "#" first.
bool isQuiet(std::string_view line)
{
    for (const char c : line) {
        if (!isBlank(c))
            return c == '#';
    }
    return true;
}

}  // namespace

Config::Config(const std::string& filename)
    : filename(filename)
{
}

Status Config::load()
{
    // Only a regular file is read: a named pipe could wait forever, and a
    // file that breaks off with a read error counts as unreadable, not as
    // one with fewer settings.
    const Result<std::vector<uint8_t>> read = RegularFile::read(filename);
    if (!read)
        return fail(read.error());
    const std::vector<uint8_t>& bytes = read.value();
    const std::string text(bytes.begin(), bytes.end());
    // Each setting is one line, so that a line the reader cannot take costs
    // that line alone and never the setting on the next.
    const std::vector<std::string_view> lines = TextLines::split(text);
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string_view line = lines[number - 1];
        const std::string at = filename + " line " + std::to_string(number) + ": ";
        std::string key;
        std::string value;
        if (line.size() > maxLineLength)
            problems.push_back(at + "longer than " + std::to_string(maxLineLength) + " characters, skipped");
        else if (isQuiet(line))
            continue;
        else if (readSetting(line, key, value))
            entries.emplace(key, value);  // the first record with a key wins
        else
            problems.push_back(at + "not a setting, skipped");
    }
    return {};
}

int Config::getInt(const std::string& key) const
{
    long value = std::strtol(getString(key).c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int>(value);
}

std::string Config::getString(const std::string& key) const
{
    auto found = entries.find(key);
    return found == entries.end() ? std::string() : found->second;
}
