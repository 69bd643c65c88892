/*
 * Reads Life patterns from two text formats into a Pattern whose alive bytes lie row by row, 1 for
 * a living cell. load picks the parser by the file's ending and hands it the text. Both parsers
 * settle the width and height first, from a measuring pass or from the header, then get an
 * all-dead pattern from makeDead and set only what lives. That order keeps a size claimed by the
 * text from being allocated before it is checked against the grid. Failures are returned as
 * messages, with a line number counted from 1 where one line is to blame.
 */
#include "preset/PatternFile.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "preset/PresetFolder.h"
#include "preset/TextFile.h"
#include "support/TextLines.h"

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

// A count kept at countLimit stands for any larger one.
std::string shownCount(uint64_t count)
{
    // A clamped count has lost its true value, so one that reached the limit is shown as "more
    // than 999999999".
    return count >= countLimit ? "more than " + std::to_string(countLimit - 1) : std::to_string(count);
}

std::string tooLarge(uint64_t width, uint64_t height, uint32_t maxWidth, uint32_t maxHeight)
{
    return "pattern is " + shownCount(width) + " by " + shownCount(height) + ", too large: the grid holds " +
           std::to_string(maxWidth) + " by " + std::to_string(maxHeight);
}

// A pattern all dead at width by height, or why there cannot be one: a
// pattern larger than the grid is refused before anything is allocated.
Result<Pattern> makeDead(uint64_t width, uint64_t height, uint32_t maxWidth, uint32_t maxHeight)
{
    if (width > maxWidth || height > maxHeight)
        return fail(tooLarge(width, height, maxWidth, maxHeight));
    Pattern pattern;
    // The check above bounds both sides by 32-bit limits, so these casts lose nothing and the
    // 64-bit product below cannot overflow.
    pattern.width = static_cast<uint32_t>(width);
    pattern.height = static_cast<uint32_t>(height);
    pattern.alive.assign(width * height, 0);
    return pattern;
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
    // Needs at to be no greater than line.size(), as compare throws beyond that. Only a prefix is
    // matched here; a longer name such as "xy" fails at the "=" test.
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
        // Clamping after each digit keeps the product far below the 64-bit limit however many
        // digits follow.
        number = std::min(countLimit, number * 10 + static_cast<uint64_t>(line[at] - '0'));
        ++at;
    }
    // Leaves at on the next separator or at the end of the line, which is where readRleHeader
    // looks for its comma.
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return true;
}

// The neighbour counts a run of digits names, one bit each ("23" gives the
// bits 2 and 3); -1 for anything but the digits 0 to 8.
int neighbourCounts(const std::string& digits)
{
    int counts = 0;
    for (const char c : digits) {
        if (c < '0' || c > '8')
            return -1;
        // Setting bits makes order and repeats irrelevant: "23", "32" and "233" all give 4 + 8 =
        // 12. An empty run gives 0, which matches neither side of the Life rule.
        counts |= 1 << (c - '0');
    }
    return counts;
}

// Conway's Life in any of the spellings Life programs write: births and
// survivals under their letters in either order, with or without a slash
// between them ("B3/S23", "S23B3"), or the older survivals-first "23/3";
// any case, the digits in any order.
bool isLifeRule(std::string rule)
{
    const int births = 1 << 3;
    const int survivals = 1 << 2 | 1 << 3;
    for (char& c : rule)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t b = rule.find('B');
    const size_t s = rule.find('S');
    if (b == std::string::npos && s == std::string::npos) {
        // Without letters the slash is required, since "233" does not show where the survivals
        // end. A second slash is refused because neighbourCounts takes digits only.
        const size_t slash = rule.find('/');
        return slash != std::string::npos && neighbourCounts(rule.substr(0, slash)) == survivals &&
               neighbourCounts(rule.substr(slash + 1)) == births;
    }
    if (b == std::string::npos || s == std::string::npos || std::min(b, s) != 0 ||
        rule.find('B', b + 1) != std::string::npos || rule.find('S', s + 1) != std::string::npos)
        return false;
    // One letter stands at 0 and the other later, so second is at least 1 and the length below
    // cannot wrap. For "B3/S23" second is 3, first is "3/" and then "3", giving 8 for births, and
    // "23" gives 12 for survivals.
    const size_t second = std::max(b, s);
    std::string first = rule.substr(1, second - 1);
    if (!first.empty() && first.back() == '/')
        first.pop_back();
    const int firstCounts = neighbourCounts(first);
    const int secondCounts = neighbourCounts(rule.substr(second + 1));
    return b == 0 ? firstCounts == births && secondCounts == survivals
                  : firstCounts == survivals && secondCounts == births;
}

// "x = W, y = H" with an optional ", rule = R".
Status readRleHeader(const std::string& line, size_t lineNumber, uint64_t& width, uint64_t& height)
{
    const Failure want = fail(lineText(lineNumber) + "want the header 'x = WIDTH, y = HEIGHT'");
    size_t at = 0;
    if (!readField(line, at, "x", width) || at == line.size() || line[at] != ',')
        return want;
    ++at;
    if (!readField(line, at, "y", height))
        return want;
    // A header without a rule is taken as Life.
    if (at == line.size())
        return {};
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
    // The rule is the whole rest of the line, trimmed at both ends, so anything written after it
    // makes isLifeRule refuse it. An empty rule is refused too.
    size_t end = line.size();
    while (end > at + 1 && isBlank(line[end - 1]))
        --end;
    size_t start = at + 1;
    while (start < end && isBlank(line[start]))
        ++start;
    const std::string rule = line.substr(start, end - start);
    if (!isLifeRule(rule))
        return fail(lineText(lineNumber) + "rule " + rule + " is not Life (B3/S23)");
    return {};
}

}  // namespace

Result<Pattern> PatternFile::parseCells(const std::string& text, uint32_t maxWidth, uint32_t maxHeight)
{
    const auto lines = TextLines::split(text);
    // First pass: check every character and measure, allocating nothing.
    // Rows run from the first line after the comments to the last line with
    // cells; empty lines between them are rows of dead cells.
    uint64_t width = 0;
    uint64_t rows = 0;
    // Follows rows only at lines with cells, which drops empty lines at the end: "O", "", "O", ""
    // counts 4 rows but a height of 3.
    uint64_t height = 0;
    size_t firstRow = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (!line.empty() && line[0] == '!')
            continue;
        size_t used = line.size();
        while (used > 0 && (line[used - 1] == ' ' || line[used - 1] == '\t'))
            --used;
        for (size_t c = 0; c < used; ++c)
            if (line[c] != '.' && line[c] != 'O')
                return fail(lineText(i + 1) + "unknown cell " + shownByte(line[c]));
        firstRow = std::min(firstRow, i);
        ++rows;
        if (used > 0)
            height = rows;
        width = std::max<uint64_t>(width, used);
    }
    if (width == 0)
        return fail("the pattern is empty");
    Result<Pattern> read = makeDead(width, height, maxWidth, maxHeight);
    if (!read)
        return read;
    uint32_t row = 0;
    // Must skip the same comment lines as the first pass, or row would no longer match the
    // measured height.
    for (size_t i = firstRow; i < lines.size() && row < height; ++i) {
        const std::string_view line = lines[i];
        if (!line.empty() && line[0] == '!')
            continue;
        // The bound on width keeps trailing blanks, which were not measured, from spilling into
        // the next row. Cells beyond a short line stay dead.
        for (size_t c = 0; c < line.size() && c < width; ++c)
            read.value().alive[row * width + c] = line[c] == 'O';
        ++row;
    }
    return read;
}

// Walks the runs with a row and column cursor. With x = 3, y = 3, "bo$2bo$3o!" sets column 1 of
// row 0, column 2 of row 1 and all of row 2. Rows cut short, or left out before "!", stay dead.
Result<Pattern> PatternFile::parseRle(const std::string& text, uint32_t maxWidth, uint32_t maxHeight)
{
    const auto lines = TextLines::split(text);
    size_t i = 0;
    while (i < lines.size() && (lines[i].empty() || lines[i][0] == '#'))
        ++i;
    if (i == lines.size())
        return fail("no header 'x = WIDTH, y = HEIGHT'");
    uint64_t width = 0;
    uint64_t height = 0;
    const Status header = readRleHeader(std::string(lines[i]), i + 1, width, height);
    if (!header)
        return fail(header.error());
    if (width == 0 || height == 0)
        return fail("the pattern is empty");
    Result<Pattern> read = makeDead(width, height, maxWidth, maxHeight);
    if (!read)
        return read;
    uint64_t row = 0;
    uint64_t col = 0;
    for (++i; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string at = lineText(i + 1);
        if (!line.empty() && line[0] == '#')
            continue;
        // Starts afresh on each line, so a count and its cell must share a line; the check after
        // the loop refuses a count left over.
        uint64_t count = 0;
        bool counted = false;
        for (const char c : line) {
            if (std::isdigit(static_cast<unsigned char>(c))) {
                count = std::min(countLimit, count * 10 + static_cast<uint64_t>(c - '0'));
                counted = true;
                continue;
            }
            if (isBlank(c))
                continue;
            // The flag tells a written 0 from no count: "0o" sets nothing, "o" sets one cell.
            const uint64_t run = counted ? count : 1;
            count = 0;
            counted = false;
            // The only successful end; whatever follows "!" is not looked at.
            if (c == '!')
                return read;
            if (c == '$') {
                // "3$" ends the current row and leaves two dead ones. Row may come to equal
                // height, so a "$" just before "!" is accepted, and only a cell placed there
                // fails.
                row += run;
                col = 0;
                if (row > height)
                    return fail(at + "more than y = " + std::to_string(height) + " rows");
                continue;
            }
            if (c != 'b' && c != 'o') {
                if ((c >= 'A' && c <= 'X') || (c >= 'p' && c <= 'y') || c == '.')
                    return fail(at + "multi-state cell " + shownByte(c) + " is not Life");
                return fail(at + "unknown character " + shownByte(c));
            }
            if (row >= height)
                return fail(at + "more than y = " + std::to_string(height) + " rows");
            // Since col never exceeds width, the subtraction cannot wrap. Dead runs are held to
            // the width as well, and this check is what keeps the writes below inside the row.
            if (run > width - col)
                return fail(at + "row " + std::to_string(row + 1) + " longer than x = " + std::to_string(width));
            if (c == 'o')
                for (uint64_t n = 0; n < run; ++n)
                    read.value().alive[row * width + col + n] = 1;
            col += run;
        }
        if (counted)
            return fail(at + "a count without a cell");
    }
    return fail("the pattern ends without '!'");
}

Result<Pattern> PatternFile::load(const std::string& path, uint32_t maxWidth, uint32_t maxHeight)
{
    // A path without a dot gives an empty ending, which is refused below. Lower case lets ".RLE"
    // and ".Cells" match.
    std::string ending = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.'));
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending != ".cells" && ending != ".rle")
        return PresetFolder::neitherKind(path);
    const Result<std::string> text = readTextFile(path, maxPatternFileSize);
    if (!text)
        return fail(text.error());
    return ending == ".cells" ? parseCells(text.value(), maxWidth, maxHeight)
                              : parseRle(text.value(), maxWidth, maxHeight);
}
