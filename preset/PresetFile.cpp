#include "preset/PresetFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "preset/TextFile.h"
#include "support/AtomicFile.h"

namespace {

const char* const header = "gliderbeat preset ";
const char* const version = "1";

// Cell letters: 'o' is left out because its upper case is the living cell
// without sound.
bool isLegendLetter(char c)
{
    return c >= 'a' && c <= 'z' && c != 'o';
}

std::string lineText(size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

// Whole decimal numbers only: no blanks, no "+", nothing after the digits.
bool readNumber(const std::string& text, bool allowMinus, long long low, long long high, long long& number)
{
    size_t i = 0;
    bool negative = false;
    if (allowMinus && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size())
        return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        if (value > high + 1)  // stops growth long before overflow
            return false;
    }
    number = negative ? -value : value;
    return number >= low && number <= high;
}

struct Record {
    std::string key;
    std::string value;
    size_t line;       // where the key stands
    size_t valueLine;  // where the value begins
};

// Splits the text after the version line into "key = [value]" records. The
// value runs to the next "]" and may span lines, which only the grid uses.
class RecordReader {
public:
    RecordReader(const std::string& text, size_t start, size_t line) : text(text), at(start), line(line) {}

    // "" and the next record in record, or "" with record.key empty at the
    // end of the text, or the message.
    std::string next(Record& record)
    {
        skipBlanks();
        record = Record();
        if (at == text.size())
            return "";
        record.line = line;
        record.key = word();
        const size_t keyEnd = at;
        skipBlanks(false);
        if (at == keyEnd || word() != "=")
            return lineText(record.line) + "want 'key = [value]'";
        skipBlanks(false);
        if (at == text.size() || text[at] != '[')
            return lineText(record.line) + "want '[' after '" + record.key + " ='";
        ++at;
        record.valueLine = line;
        const size_t close = text.find(']', at);
        if (close == std::string::npos)
            return lineText(record.line) + record.key + " has no closing ']'";
        record.value = text.substr(at, close - at);
        for (char c : record.value)
            line += c == '\n';
        at = close + 1;
        return "";
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Line ends count as blanks only between records: a record's key, "="
    // and "[" stand on one line.
    void skipBlanks(bool lineEnds = true)
    {
        while (at < text.size() && isBlank(text[at]) && (lineEnds || text[at] != '\n')) {
            line += text[at] == '\n';
            ++at;
        }
    }

    std::string word()
    {
        const size_t start = at;
        while (at < text.size() && !isBlank(text[at]))
            ++at;
        return text.substr(start, at - start);
    }

    const std::string& text;
    size_t at;
    size_t line;
};

// The grid value: a line end right after "[", then one line per row, then
// the closing "]" at the start of a line. A "\r" before a line end is
// dropped, so files edited on other systems read the same.
std::string readGrid(const Record& record, size_t rows, size_t cols, std::vector<std::string>& lines)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = record.value.find('\n', start);
        std::string part = record.value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end != std::string::npos && !part.empty() && part.back() == '\r')
            part.pop_back();
        parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() < 2 || !parts.front().empty())
        return lineText(record.valueLine) + "the grid starts on the line after 'grid = ['";
    const size_t lastLine = record.valueLine + parts.size() - 1;
    if (!parts.back().empty())
        return lineText(lastLine) + "want ']' alone at the start of the line";
    const size_t found = parts.size() - 2;
    if (found != rows)
        return lineText(lastLine) + std::to_string(found) + " rows, want " + std::to_string(rows);
    for (size_t r = 0; r < rows; ++r) {
        const std::string& row = parts[r + 1];
        if (row.size() != cols)
            return lineText(record.valueLine + 1 + r) + std::to_string(row.size()) + " cells, want " +
                   std::to_string(cols);
    }
    lines.assign(parts.begin() + 1, parts.end() - 1);
    return "";
}

// Reads every record into song, which the caller throws away on failure.
std::string parseRecords(const std::string& text, size_t start, Song& song)
{
    const size_t cols = song.cells.cols;
    const size_t rows = cols == 0 ? 0 : song.cells.data.size() / cols;
    RecordReader reader(text, start, 2);
    std::map<std::string, size_t> seen;  // key to its line
    std::map<char, SoundCell> legend;
    std::vector<std::string> gridLines;
    size_t gridLine = 0;
    size_t lastLine = 1;
    Record record;
    for (;;) {
        const std::string message = reader.next(record);
        if (!message.empty())
            return message;
        if (record.key.empty())
            break;
        lastLine = record.line;
        const std::string at = lineText(record.line);
        if (!seen.emplace(record.key, record.line).second)
            return at + record.key + " again, first on line " + std::to_string(seen[record.key]);
        long long number = 0;
        if (record.key == "tempo") {
            if (!readNumber(record.value, true, INT32_MIN, INT32_MAX, number))
                return at + "tempo must be a whole number from -2147483648 to 2147483647";
            song.tempo = static_cast<int32_t>(number);
        } else if (record.key == "loop.mode") {
            if (record.value != "0" && record.value != "1")
                return at + "loop.mode must be 0 or 1";
            song.loopMode = static_cast<uint8_t>(record.value[0] - '0');
        } else if (record.key == "loop.length") {
            if (!readNumber(record.value, false, 0, UINT32_MAX, number))
                return at + "loop.length must be a whole number from 0 to 4294967295";
            song.loopLength = static_cast<uint32_t>(number);
        } else if (record.key.compare(0, 6, "sound.") == 0 && record.key.size() == 7) {
            const char letter = record.key[6];
            if (!isLegendLetter(letter))
                return at + "sound letters are a to z without o";
            const size_t space = record.value.find(' ');
            if (space == 0 || space == std::string::npos || space + 1 == record.value.size())
                return at + record.key + " wants a colour and a sample";
            if (record.value.find_first_of("\r\n") != std::string::npos)
                return at + record.key + " must stay on one line";
            legend[letter] = SoundCell{record.value.substr(0, space), record.value.substr(space + 1)};
        } else if (record.key == "grid") {
            gridLine = record.valueLine + 1;
            const std::string gridMessage = readGrid(record, rows, cols, gridLines);
            if (!gridMessage.empty())
                return gridMessage;
        }
        // Any other key belongs to a later version and is skipped.
    }
    for (const char* key : {"tempo", "loop.mode", "loop.length", "grid"})
        if (seen.count(key) == 0)
            return lineText(lastLine) + "no " + key + " in the file";

    // The song's table holds the legend in letter order.
    std::map<char, SoundNumber> numbers;
    for (const auto& [letter, sound] : legend) {
        song.table.push_back(sound);
        numbers[letter] = static_cast<SoundNumber>(song.table.size());
    }
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) {
            const char cell = gridLines[r][c];
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(cell)));
            const bool known = cell == '.' || cell == 'O' || (std::isalpha(static_cast<unsigned char>(cell)) &&
                                                                isLegendLetter(letter));
            if (!known)
                return lineText(gridLine + r) + "unknown cell " + shownByte(cell);
            song.cells[r][c] = std::isupper(static_cast<unsigned char>(cell)) ? 1 : 0;
            if (cell == '.' || cell == 'O')
                continue;
            const auto number = numbers.find(letter);
            if (number == numbers.end())
                return lineText(gridLine + r) + "letter '" + letter + "' has no sound." + letter;
            song.sounds[r][c] = number->second;
        }
    }
    return "";
}

// Names go between "[" and "]" on one line, and the colour ends at the
// first blank.
std::string unwritable(const SoundCell& sound)
{
    if (sound.color.empty() || sound.color.find_first_of(" ]\r\n") != std::string::npos)
        return "can't write the colour name '" + sound.color + "'";
    if (sound.sample.empty() || sound.sample.find_first_of("]\r\n") != std::string::npos)
        return "can't write the sample name '" + sound.sample + "'";
    if (sound.color.find('\0') != std::string::npos || sound.sample.find('\0') != std::string::npos)
        return "can't write a name holding a NUL byte";
    return "";
}

}  // namespace

std::string PresetFile::parse(const std::string& text, Song& song)
{
    if (text.size() > maxTextFileSize)
        return "file is over 64 KiB";
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + nul, '\n'));
        return lineText(line) + "binary data (a NUL byte)";
    }
    // Some editors start a UTF-8 file with a byte order mark.
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const size_t end = text.find('\n', start);
    std::string first = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    if (first.compare(0, std::strlen(header), header) != 0)
        return "line 1: not a gliderbeat preset";
    if (first.substr(std::strlen(header)) != version)
        return "line 1: unknown preset version " + first.substr(std::strlen(header));
    const size_t cols = song.cells.cols;
    Song read(cols == 0 ? 0 : song.cells.data.size() / cols, cols);
    const std::string message = parseRecords(text, end == std::string::npos ? text.size() : end + 1, read);
    if (!message.empty())
        return message;
    song = std::move(read);
    return "";
}

std::string PresetFile::format(const Song& song, std::string& text)
{
    const size_t cols = song.cells.cols;
    const size_t rows = cols == 0 ? 0 : song.cells.data.size() / cols;

    // Letters go to sounds in the order they first appear, row by row.
    std::vector<const SoundCell*> legend;
    std::string grid;
    grid.reserve(rows * (cols + 1));
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) {
            const bool alive = song.cells[r][c] != 0;
            const SoundCell* found = song.sound(song.sounds[r][c]);
            if (found == nullptr) {
                grid += alive ? 'O' : '.';
                continue;
            }
            const SoundCell& sound = *found;
            size_t index = 0;
            while (index < legend.size() && *legend[index] != sound)
                ++index;
            if (index == legend.size()) {
                const std::string message = unwritable(sound);
                if (!message.empty())
                    return message;
                legend.push_back(&sound);
            }
            if (legend.size() > 25)
                return "too many different sounds: a preset holds 25";
            char letter = static_cast<char>('a' + index);
            if (letter >= 'o')
                ++letter;
            grid += alive ? static_cast<char>(std::toupper(letter)) : letter;
        }
        grid += '\n';
    }

    std::string out = std::string(header) + version + "\n";
    out += "tempo = [" + std::to_string(song.tempo) + "]\n";
    out += "loop.mode = [" + std::to_string(song.loopMode ? 1 : 0) + "]\n";
    out += "loop.length = [" + std::to_string(song.loopLength) + "]\n";
    for (size_t index = 0; index < legend.size(); ++index) {
        char letter = static_cast<char>('a' + index);
        if (letter >= 'o')
            ++letter;
        out += std::string("sound.") + letter + " = [" + legend[index]->color + " " + legend[index]->sample + "]\n";
    }
    out += "grid = [\n" + grid + "]\n";
    text = std::move(out);
    return "";
}

std::string PresetFile::load(const std::string& path, Song& song)
{
    std::string text;
    const std::string message = readTextFile(path, maxTextFileSize, text);
    if (!message.empty())
        return message;
    return parse(text, song);
}

std::string PresetFile::save(const std::string& path, const Song& song)
{
    std::string text;
    std::string message = format(song, text);
    if (!message.empty())
        return message;

    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string folderShown = slash == std::string::npos ? "./" : folder;

    // A presets folder deleted by hand comes back rather than the song being
    // lost at quit.
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 && errno == ENOENT)
        mkdir(folder.c_str(), 0777);

    const AtomicFile::Result result = AtomicFile::write(path, [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
    if (result == AtomicFile::WriteFailed)
        return "couldn't write " + folderShown + ": " + errorText(errno);
    if (result == AtomicFile::RenameFailed)
        return "couldn't write " + path + ": " + errorText(errno);
    return "";
}
