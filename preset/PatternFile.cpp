#include "preset/PatternFile.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "preset/TextFile.h"

namespace {

// Pattern collections carry long comments; the size of the pattern itself is
// checked against the grid before anything is allocated for it.
const size_t maxPatternFileSize = 1024 * 1024;

// Larger counts are kept at this value; they exceed any grid all the same.
const uint64_t countLimit = 1000000000;

std::string lineText(size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

std::string tooLarge(uint64_t width, uint64_t height, uint32_t maxWidth, uint32_t maxHeight)
{
    return "pattern is " + std::to_string(width) + " by " + std::to_string(height) + ", the grid holds " +
           std::to_string(maxWidth) + " by " + std::to_string(maxHeight);
}

// Makes pattern all dead at width by height, or returns why it cannot be:
// a pattern larger than the grid is refused before anything is allocated.
std::string makeDead(uint64_t width, uint64_t height, uint32_t maxWidth, uint32_t maxHeight, Pattern& pattern)
{
    if (width > maxWidth || height > maxHeight)
        return tooLarge(width, height, maxWidth, maxHeight);
    pattern.width = static_cast<uint32_t>(width);
    pattern.height = static_cast<uint32_t>(height);
    pattern.alive.assign(width * height, 0);
    return "";
}

// The lines of text without their line ends; a "\r" before "\n" is dropped.
std::vector<std::pair<size_t, size_t>> splitLines(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> lines;  // start and length
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t length = end - start;
        if (length > 0 && text[start + length - 1] == '\r')
            --length;
        lines.emplace_back(start, length);
        start = end + 1;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads "name = number" at text[at...], blanks allowed around "=".
bool readField(const std::string& line, size_t& at, const std::string& name, uint64_t& number)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (line.compare(at, name.size(), name) != 0)
        return false;
    at += name.size();
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at == line.size() || line[at] != '=')
        return false;
    ++at;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at == line.size() || !std::isdigit(static_cast<unsigned char>(line[at])))
        return false;
    number = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
        number = std::min(countLimit, number * 10 + static_cast<uint64_t>(line[at] - '0'));
        ++at;
    }
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return true;
}

// Conway's rule in either of its usual spellings.
bool isLifeRule(std::string rule)
{
    for (char& c : rule)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return rule == "B3/S23" || rule == "23/3";
}

// "x = W, y = H" with an optional ", rule = R".
std::string readRleHeader(const std::string& line, size_t lineNumber, uint64_t& width, uint64_t& height)
{
    const std::string want = lineText(lineNumber) + "want the header 'x = WIDTH, y = HEIGHT'";
    size_t at = 0;
    if (!readField(line, at, "x", width) || at == line.size() || line[at] != ',')
        return want;
    ++at;
    if (!readField(line, at, "y", height))
        return want;
    if (at == line.size())
        return "";
    if (line[at] != ',')
        return want;
    ++at;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (line.compare(at, 4, "rule") != 0)
        return want;
    at += 4;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at == line.size() || line[at] != '=')
        return want;
    size_t end = line.size();
    while (end > at + 1 && isBlank(line[end - 1]))
        --end;
    size_t start = at + 1;
    while (start < end && isBlank(line[start]))
        ++start;
    const std::string rule = line.substr(start, end - start);
    if (!isLifeRule(rule))
        return lineText(lineNumber) + "rule " + rule + " is not Life (B3/S23)";
    return "";
}

}  // namespace

std::string PatternFile::parseCells(const std::string& text, Pattern& pattern, uint32_t maxWidth,
                                    uint32_t maxHeight)
{
    const auto lines = splitLines(text);
    // First pass: check every character and measure, allocating nothing.
    // Rows run from the first line after the comments to the last line with
    // cells; empty lines between them are rows of dead cells.
    uint64_t width = 0;
    uint64_t rows = 0;
    uint64_t height = 0;
    size_t firstRow = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto [start, length] = lines[i];
        if (length > 0 && text[start] == '!')
            continue;
        size_t used = length;
        while (used > 0 && (text[start + used - 1] == ' ' || text[start + used - 1] == '\t'))
            --used;
        for (size_t c = 0; c < used; ++c)
            if (text[start + c] != '.' && text[start + c] != 'O')
                return lineText(i + 1) + "unknown cell " + shownByte(text[start + c]);
        firstRow = std::min(firstRow, i);
        ++rows;
        if (used > 0)
            height = rows;
        width = std::max<uint64_t>(width, used);
    }
    if (width == 0)
        return "the pattern is empty";
    Pattern read;
    const std::string refusal = makeDead(width, height, maxWidth, maxHeight, read);
    if (!refusal.empty())
        return refusal;
    uint32_t row = 0;
    for (size_t i = firstRow; i < lines.size() && row < height; ++i) {
        const auto [start, length] = lines[i];
        if (length > 0 && text[start] == '!')
            continue;
        for (size_t c = 0; c < length && c < width; ++c)
            read.alive[row * width + c] = text[start + c] == 'O';
        ++row;
    }
    pattern = std::move(read);
    return "";
}

std::string PatternFile::parseRle(const std::string& text, Pattern& pattern, uint32_t maxWidth,
                                  uint32_t maxHeight)
{
    const auto lines = splitLines(text);
    size_t i = 0;
    while (i < lines.size() && (lines[i].second == 0 || text[lines[i].first] == '#'))
        ++i;
    if (i == lines.size())
        return "no header 'x = WIDTH, y = HEIGHT'";
    uint64_t width = 0;
    uint64_t height = 0;
    const std::string message =
        readRleHeader(text.substr(lines[i].first, lines[i].second), i + 1, width, height);
    if (!message.empty())
        return message;
    if (width == 0 || height == 0)
        return "the pattern is empty";
    Pattern read;
    const std::string refusal = makeDead(width, height, maxWidth, maxHeight, read);
    if (!refusal.empty())
        return refusal;
    uint64_t row = 0;
    uint64_t col = 0;
    for (++i; i < lines.size(); ++i) {
        const auto [start, length] = lines[i];
        const std::string at = lineText(i + 1);
        if (length > 0 && text[start] == '#')
            continue;
        uint64_t count = 0;
        bool counted = false;
        for (size_t k = start; k < start + length; ++k) {
            const char c = text[k];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                count = std::min(countLimit, count * 10 + static_cast<uint64_t>(c - '0'));
                counted = true;
                continue;
            }
            if (isBlank(c))
                continue;
            const uint64_t run = counted ? count : 1;
            count = 0;
            counted = false;
            if (c == '!') {
                pattern = std::move(read);
                return "";
            }
            if (c == '$') {
                row += run;
                col = 0;
                if (row > height)
                    return at + "more than y = " + std::to_string(height) + " rows";
                continue;
            }
            if (c != 'b' && c != 'o') {
                if ((c >= 'A' && c <= 'X') || (c >= 'p' && c <= 'y') || c == '.')
                    return at + "multi-state cell " + shownByte(c) + " is not Life";
                return at + "unknown character " + shownByte(c);
            }
            if (row >= height)
                return at + "more than y = " + std::to_string(height) + " rows";
            if (run > width - col)
                return at + "row " + std::to_string(row + 1) + " longer than x = " + std::to_string(width);
            if (c == 'o')
                for (uint64_t n = 0; n < run; ++n)
                    read.alive[row * width + col + n] = 1;
            col += run;
        }
        if (counted)
            return at + "a count without a cell";
    }
    return "the pattern ends without '!'";
}

std::string PatternFile::load(const std::string& path, Pattern& pattern, uint32_t maxWidth, uint32_t maxHeight)
{
    std::string ending = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.'));
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending != ".cells" && ending != ".rle")
        return path + " is neither a .cells nor a .rle pattern";
    std::string text;
    const std::string message = readTextFile(path, maxPatternFileSize, text);
    if (!message.empty())
        return message;
    return ending == ".cells" ? parseCells(text, pattern, maxWidth, maxHeight)
                              : parseRle(text, pattern, maxWidth, maxHeight);
}
