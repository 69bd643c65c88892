#include "config/Config.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include "support/RegularFile.h"
#include "support/TextLines.h"

namespace {

// Longer values are cut here; the rest of the text is read as further records.
const std::size_t maxValueLength = 2499;

// Reads the value up to, not including, the closing "]" (or the end of the
// file). The "]" stays in the stream for the closing-bracket step, so an empty
// value leaves the next record untouched.
std::string readValue(std::istream& in)
{
    std::string value;
    while (value.size() < maxValueLength) {
        int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == ']') {
            break;
        }
        value += static_cast<char>(in.get());
    }
    return value;
}

// Skips white space, then drops one character: the bracket by convention,
// but whatever stands there is accepted.
void dropBracket(std::istream& in)
{
    in >> std::ws;
    in.get();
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
    // Records are "key separator [value]", separated by any white space;
    // line ends of every system read alike, and a byte order mark is no part
    // of the first key.
    std::istringstream in(TextLines::joined(std::string(bytes.begin(), bytes.end())));
    std::string key;
    while (in >> key) {
        std::string separator;
        in >> separator;
        dropBracket(in);
        std::string value = in ? readValue(in) : std::string();
        dropBracket(in);
        entries.emplace(key, value);  // the first record with a key wins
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
