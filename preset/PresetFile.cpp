#include "preset/PresetFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "engine/song/Scale.h"
#include "preset/TextFile.h"
#include "support/AtomicFile.h"
#include "support/TextLines.h"

namespace {

const char* const header = "gliderbeat preset ";

// Version 1 names sounds by letters in the grid itself, so it holds 25;
// version 2 numbers them in a layer of their own and holds as many as there
// are cells. A song is written in version 1 whenever it fits.
const size_t letterCount = 25;

// Cell letters: 'o' is left out because its upper case is the living cell
// without sound.
bool isLegendLetter(char c)
{
    return c >= 'a' && c <= 'z' && c != 'o';
}

char letterOf(size_t index)
{
    const char letter = static_cast<char>('a' + index);
    return letter >= 'o' ? static_cast<char>(letter + 1) : letter;
}

// The program's sound colours, each a picture of its own.
const char* const knownColors[] = {"color01", "color02", "color03", "color04",
                                   "color05", "color06", "color07", "color08"};

bool isKnownColor(const std::string& name)
{
    return std::find(std::begin(knownColors), std::end(knownColors), name) != std::end(knownColors);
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
        if (value > std::max(high, -low) + 1)  // stops growth long before overflow
            return false;
    }
    number = negative ? -value : value;
    return number >= low && number <= high;
}

// A tempo in beats a minute as tenths: digits, then at most one decimal
// ("128", "128.0", "117.5").
bool readTenths(const std::string& text, long long& tenths)
{
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    long long number = 0;
    if (!readNumber(whole, false, 0, 100000, number))
        return false;
    long long decimal = 0;
    if (point != std::string::npos) {
        const std::string part = text.substr(point + 1);
        if (part.size() != 1 || !readNumber(part, false, 0, 9, decimal))
            return false;
    }
    tenths = number * 10 + decimal;
    return true;
}

// The milliseconds a step of settings' beats lasts, rounded: the tempo an
// older reader, which knows no beats, plays such a song at.
int32_t tempoOfBeats(const SongSettings& settings)
{
    const int64_t per = int64_t{settings.bpm} * settings.stepsPerBeat;
    return static_cast<int32_t>((600000 + per / 2) / per);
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

    // The next record in record, record.key empty at the end of the text;
    // fails on a record that is not "key = [value]".
    Status next(Record& record)
    {
        skipBlanks();
        record = Record();
        if (at == text.size())
            return {};
        record.line = line;
        record.key = word();
        const size_t keyEnd = at;
        skipBlanks(false);
        if (at == keyEnd || word() != "=")
            return fail(lineText(record.line) + "want 'key = [value]'");
        skipBlanks(false);
        if (at == text.size() || text[at] != '[')
            return fail(lineText(record.line) + "want '[' after '" + record.key + " ='");
        ++at;
        record.valueLine = line;
        const size_t close = text.find(']', at);
        if (close == std::string::npos)
            return fail(lineText(record.line) + record.key + " has no closing ']'");
        record.value = text.substr(at, close - at);
        for (char c : record.value)
            line += c == '\n';
        at = close + 1;
        return {};
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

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

// A sound's own record: "sound." and its letter (version 1) or number
// (version 2). Keys below a sound ("sound.1.level") belong to a later
// version, as do longer names in version 1.
bool isSoundKey(const std::string& key, int version)
{
    if (key.compare(0, 6, "sound.") != 0)
        return false;
    const std::string label = key.substr(6);
    return version == 1 ? label.size() == 1 : label.find('.') == std::string::npos;
}

// A sound's mix: "sound.", its letter or number, and one of these. Another
// name below a sound belongs to a later version.
const char* const mixFields[] = {"level", "pan", "tune", "choke", "mute", "solo", "midi", "scale"};

// Splits a key such as "sound.a.level" into its label and a known field.
bool isMixKey(const std::string& key, std::string& label, std::string& field)
{
    if (key.compare(0, 6, "sound.") != 0)
        return false;
    const size_t dot = key.find('.', 6);
    if (dot == std::string::npos || dot == 6)
        return false;
    field = key.substr(dot + 1);
    label = key.substr(6, dot - 6);
    return std::find(std::begin(mixFields), std::end(mixFields), field) != std::end(mixFields);
}

// Tenths written as a decimal with one digit after the point, or none for
// a whole number: "-12.5", "7".
bool readTenths(const std::string& text, long long low, long long high, long long& tenths)
{
    const size_t point = text.find('.');
    if (point == std::string::npos) {
        long long whole = 0;
        if (!readNumber(text, true, low / 10, high / 10, whole))
            return false;
        tenths = whole * 10;
        return true;
    }
    if (point + 2 != text.size() || text[point + 1] < '0' || text[point + 1] > '9')
        return false;
    const bool negative = !text.empty() && text[0] == '-';
    long long whole = 0;
    if (point == (negative ? 1u : 0u) || !readNumber(text.substr(0, point), true, -high, high, whole))
        return false;
    const long long digit = text[point + 1] - '0';
    tenths = whole * 10 + (negative ? -digit : digit);
    return tenths >= low && tenths <= high;
}

std::string tenthsText(int32_t tenths)
{
    const int32_t size = tenths < 0 ? -tenths : tenths;
    std::string text = (tenths < 0 ? "-" : "") + std::to_string(size / 10);
    if (size % 10 != 0)
        text += "." + std::to_string(size % 10);
    return text;
}

// One field of a sound's mix from its record's value.
Status readMixField(const Record& record, const std::string& field, SoundMix& mix)
{
    const std::string at = lineText(record.line) + record.key;
    long long number = 0;
    if (field == "level") {
        if (!readNumber(record.value, true, SoundMix::levelOff, SoundMix::levelMax, number))
            return fail(at + " must be a whole number of dB from -60 to 6");
        mix.level = static_cast<int32_t>(number);
    } else if (field == "pan") {
        if (!readNumber(record.value, true, -SoundMix::panMax, SoundMix::panMax, number))
            return fail(at + " must be a whole number from -100 to 100");
        mix.pan = static_cast<int32_t>(number);
    } else if (field == "tune") {
        if (!readTenths(record.value, -SoundMix::tuneMax, SoundMix::tuneMax, number))
            return fail(at + " must be semitones from -24 to 24 in steps of 0.1");
        mix.tune = static_cast<int32_t>(number);
    } else if (field == "choke") {
        if (!readNumber(record.value, false, 0, SoundMix::chokeGroups, number))
            return fail(at + " must be 0 (none) or a group from 1 to 8");
        mix.choke = static_cast<int32_t>(number);
    } else if (field == "midi") {
        // "channel note": the sound's sample decides later whether that is
        // its default.
        const size_t space = record.value.find(' ');
        long long note = 0;
        if (space == std::string::npos ||
            !readNumber(record.value.substr(0, space), false, 0, SoundMix::midiChannels, number) ||
            !readNumber(record.value.substr(space + 1), false, 0, SoundMix::midiNoteMax, note))
            return fail(at + " must be a channel from 0 (none) to 16 and a note from 0 to 127");
        mix.midiChannel = static_cast<int32_t>(number);
        mix.midiNote = static_cast<int32_t>(note);
    } else if (field == "scale") {
        // "name root": a scale of Scale.h and the MIDI note of the sample.
        const size_t space = record.value.find(' ');
        const int32_t scale = Scale::byName(record.value.substr(0, space));
        long long root = 0;
        if (space == std::string::npos || scale == Scale::none ||
            !readNumber(record.value.substr(space + 1), false, 0, SoundMix::midiNoteMax, root))
            return fail(at + " must be a scale (major, minor, blues, ...) and a root note from 0 to 127");
        mix.scale = scale;
        mix.scaleRoot = static_cast<int32_t>(root);
    } else {
        if (record.value != "0" && record.value != "1")
            return fail(at + " must be 0 or 1");
        (field == "mute" ? mix.mute : mix.solo) = record.value == "1";
    }
    return {};
}

// The records of a sound's mix that differ from the defaults, in the order
// of mixFields.
std::string mixRecords(const std::string& label, const SoundMix& mix)
{
    const SoundMix plain;
    const std::string key = "sound." + label + ".";
    std::string out;
    if (mix.level != plain.level)
        out += key + "level = [" + std::to_string(mix.level) + "]\n";
    if (mix.pan != plain.pan)
        out += key + "pan = [" + std::to_string(mix.pan) + "]\n";
    if (mix.tune != plain.tune)
        out += key + "tune = [" + tenthsText(mix.tune) + "]\n";
    if (mix.choke != plain.choke)
        out += key + "choke = [" + std::to_string(mix.choke) + "]\n";
    if (mix.mute != plain.mute)
        out += key + "mute = [1]\n";
    if (mix.solo != plain.solo)
        out += key + "solo = [1]\n";
    if (mix.midiChannel != SoundMix::midiBySample)
        out += key + "midi = [" + std::to_string(mix.midiChannel) + " " + std::to_string(mix.midiNote) + "]\n";
    if (mix.scale != Scale::none)
        out += key + "scale = [" + Scale::name(mix.scale) + " " + std::to_string(mix.scaleRoot) + "]\n";
    return out;
}

// Sound numbers of version 2: 1 to 65535 in plain digits, no leading zero,
// so that one number has one spelling.
const long long largestSoundNumber = 65535;

bool readSoundNumber(const std::string& text, long long& number)
{
    return !text.empty() && text[0] != '0' && readNumber(text, false, 1, largestSoundNumber, number);
}

// A block value (the grid, version 2's sounds): a line end right after "[",
// then one line per row, then the closing "]" at the start of a line.
Status readRows(const Record& record, size_t rows, std::vector<std::string>& lines)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = record.value.find('\n', start);
        parts.push_back(record.value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() < 2 || !parts.front().empty())
        return fail(lineText(record.valueLine) + "the grid starts on the line after 'grid = ['");
    const size_t lastLine = record.valueLine + parts.size() - 1;
    if (!parts.back().empty())
        return fail(lineText(lastLine) + "want ']' alone at the start of the line");
    const size_t found = parts.size() - 2;
    if (found != rows)
        return fail(lineText(lastLine) + std::to_string(found) + " rows, want " + std::to_string(rows));
    lines.assign(parts.begin() + 1, parts.end() - 1);
    return {};
}

// The grid: one character per cell.
Status readGrid(const Record& record, size_t rows, size_t cols, std::vector<std::string>& lines)
{
    const Status read = readRows(record, rows, lines);
    if (!read)
        return read;
    for (size_t r = 0; r < rows; ++r) {
        if (lines[r].size() != cols)
            return fail(lineText(record.valueLine + 1 + r) + std::to_string(lines[r].size()) + " cells, want " +
                        std::to_string(cols));
    }
    return {};
}

// Version 2's sounds: per cell a field, "." or a sound number, the fields
// separated by blanks.
Status readSoundLayer(const Record& record, size_t rows, size_t cols,
                           std::vector<std::vector<std::string>>& fields)
{
    std::vector<std::string> lines;
    const Status read = readRows(record, rows, lines);
    if (!read)
        return read;
    fields.assign(rows, {});
    for (size_t r = 0; r < rows; ++r) {
        const std::string& line = lines[r];
        for (size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
            const size_t end = std::min(line.find(' ', at), line.size());
            fields[r].push_back(line.substr(at, end - at));
            at = line.find_first_not_of(' ', end);
        }
        if (fields[r].size() != cols)
            return fail(lineText(record.valueLine + 1 + r) + std::to_string(fields[r].size()) + " sounds, want " +
                        std::to_string(cols));
    }
    return {};
}

// A sound record's value: the colour, one blank, the sample.
Status readSound(const Record& record, SoundCell& sound)
{
    const std::string at = lineText(record.line);
    const size_t space = record.value.find(' ');
    if (space == 0 || space == std::string::npos || space + 1 == record.value.size())
        return fail(at + record.key + " wants a colour and a sample");
    if (record.value.find('\n') != std::string::npos)
        return fail(at + record.key + " must stay on one line");
    const std::string color = record.value.substr(0, space);
    if (!isKnownColor(color))
        return fail(at + "unknown colour '" + color + "', want color01 to color08");
    sound = SoundCell{color, record.value.substr(space + 1)};
    return {};
}

// The cells of version 1: a sound's letter, upper case for a living cell.
Status readLetterCells(const std::vector<std::string>& gridLines, size_t gridLine,
                            const std::map<long long, SoundNumber>& numbers, SongPattern& song)
{
    for (size_t r = 0; r < gridLines.size(); ++r) {
        for (size_t c = 0; c < gridLines[r].size(); ++c) {
            const char cell = gridLines[r][c];
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(cell)));
            const bool known = cell == '.' || cell == 'O' || (std::isalpha(static_cast<unsigned char>(cell)) &&
                                                                isLegendLetter(letter));
            if (!known)
                return fail(lineText(gridLine + r) + "unknown cell " + shownByte(cell));
            song.cells[r][c] = std::isupper(static_cast<unsigned char>(cell)) ? 1 : 0;
            if (cell == '.' || cell == 'O')
                continue;
            const auto number = numbers.find(letter);
            if (number == numbers.end())
                return fail(lineText(gridLine + r) + "letter '" + letter + "' has no sound." + letter);
            song.sounds[r][c] = number->second;
        }
    }
    return {};
}

// The cells of version 2: the grid holds only the cells, the sound layer
// their sounds by number.
Status readNumberedCells(const std::vector<std::string>& gridLines, size_t gridLine,
                              const std::vector<std::vector<std::string>>& fields, size_t soundLine,
                              const std::map<long long, SoundNumber>& numbers, SongPattern& song)
{
    for (size_t r = 0; r < gridLines.size(); ++r) {
        for (size_t c = 0; c < gridLines[r].size(); ++c) {
            const char cell = gridLines[r][c];
            if (cell != '.' && cell != 'O')
                return fail(lineText(gridLine + r) + "unknown cell " + shownByte(cell));
            song.cells[r][c] = cell == 'O' ? 1 : 0;
        }
    }
    for (size_t r = 0; r < fields.size(); ++r) {
        for (size_t c = 0; c < fields[r].size(); ++c) {
            const std::string& field = fields[r][c];
            if (field == ".")
                continue;
            long long label = 0;
            if (!readSoundNumber(field, label))
                return fail(lineText(soundLine + r) + "unknown sound '" + field + "'");
            const auto number = numbers.find(label);
            if (number == numbers.end())
                return fail(lineText(soundLine + r) + "sound " + field + " has no sound." + field);
            song.sounds[r][c] = number->second;
        }
    }
    return {};
}

// The grids of one part of the file: the top level's, pattern 1, or those
// of a "pattern = [N]" section.
struct Section {
    uint32_t number = 1;
    size_t line = 1;
    std::vector<std::string> gridLines;
    std::vector<std::vector<std::string>> soundFields;
    size_t gridLine = 0;
    size_t soundLine = 0;
    uint32_t loopLength = 0;
};

// A section's own keys; every other key stays the song's wherever it stands.
bool isSectionKey(const std::string& key)
{
    return key == "loop.length" || key == "grid" || key == "sounds";
}

// "pattern = [N]": a new section, each number once.
Status readPatternRecord(const Record& record, std::vector<Section>& sections)
{
    long long number = 0;
    if (!readNumber(record.value, false, 2, Song::mostPatterns, number))
        return fail(lineText(record.line) + "pattern must be a whole number from 2 to 16");
    for (const Section& section : sections) {
        if (section.number == number)
            return fail(lineText(record.line) + "pattern " + record.value + " again, first on line " +
                        std::to_string(section.line));
    }
    Section section;
    section.number = static_cast<uint32_t>(number);
    section.line = record.line;
    sections.push_back(section);
    return {};
}

// "chain = [1 1 2]": pattern numbers separated by blanks.
Status readChain(const Record& record, std::vector<uint32_t>& chain)
{
    const std::string& value = record.value;
    for (size_t at = value.find_first_not_of(' '); at != std::string::npos;) {
        const size_t end = std::min(value.find(' ', at), value.size());
        long long number = 0;
        if (!readNumber(value.substr(at, end - at), false, 1, Song::mostPatterns, number))
            return fail(lineText(record.line) + "chain must list pattern numbers from 1 to 16");
        chain.push_back(static_cast<uint32_t>(number));
        at = value.find_first_not_of(' ', end);
    }
    if (chain.empty() || chain.size() > Song::longestChain)
        return fail(lineText(record.line) + "chain must list 1 to " + std::to_string(Song::longestChain) +
                    " patterns");
    return {};
}

// The chain may name only patterns the file holds.
Status checkChain(const std::vector<uint32_t>& chain, const std::vector<Section>& sections, size_t line)
{
    for (uint32_t number : chain) {
        const bool held = std::any_of(sections.begin(), sections.end(),
                                      [number](const Section& section) { return section.number == number; });
        if (!held)
            return fail(lineText(line) + "chain names pattern " + std::to_string(number) +
                        ", which the file does not hold");
    }
    return {};
}

// One key of the song as a whole; false for a key it does not know.
Status readSongSetting(const Record& record, Song& song, bool& known)
{
    const std::string at = lineText(record.line);
    long long number = 0;
    known = true;
    if (record.key == "tempo") {
        if (!readNumber(record.value, true, INT32_MIN, INT32_MAX, number))
            return fail(at + "tempo must be a whole number from -2147483648 to 2147483647");
        song.settings.tempo = static_cast<int32_t>(number);
    } else if (record.key == "bpm") {
        if (!readTenths(record.value, number) || number < SongSettings::lowestBpm ||
            number > SongSettings::highestBpm)
            return fail(at + "bpm must be a number from 20.0 to 300.0 with at most one decimal");
        song.settings.bpm = static_cast<int32_t>(number);
    } else if (record.key == "steps.per.beat") {
        if (!readNumber(record.value, false, 1, SongSettings::mostStepsPerBeat, number))
            return fail(at + "steps.per.beat must be a whole number from 1 to 8");
        song.settings.stepsPerBeat = static_cast<int32_t>(number);
    } else if (record.key == "swing") {
        if (!readNumber(record.value, false, SongSettings::straight, SongSettings::mostSwing, number))
            return fail(at + "swing must be a whole number from 50 to 75");
        song.settings.swing = static_cast<int32_t>(number);
    } else if (record.key == "loop.mode") {
        if (record.value != "0" && record.value != "1")
            return fail(at + "loop.mode must be 0 or 1");
        song.settings.loopMode = static_cast<uint8_t>(record.value[0] - '0');
    } else if (record.key == "trigger") {
        if (record.value != "alive" && record.value != "birth")
            return fail(at + "trigger must be alive or birth");
        song.settings.trigger = record.value == "birth" ? Trigger::Birth : Trigger::Alive;
    } else if (record.key == "chain") {
        return readChain(record, song.chain);
    } else if (record.key == "chain.end") {
        if (record.value != "loop" && record.value != "stop")
            return fail(at + "chain.end must be loop or stop");
        song.chainStops = record.value == "stop";
    } else {
        known = false;
    }
    return {};
}

// One key of a section: its loop length, grid or (version 2) sounds.
Status readSectionRecord(const Record& record, int version, size_t rows, size_t cols, Section& section)
{
    long long number = 0;
    if (record.key == "loop.length") {
        if (!readNumber(record.value, false, 0, UINT32_MAX, number))
            return fail(lineText(record.line) + "loop.length must be a whole number from 0 to 4294967295");
        section.loopLength = static_cast<uint32_t>(number);
    } else if (record.key == "grid") {
        section.gridLine = record.valueLine + 1;
        return readGrid(record, rows, cols, section.gridLines);
    } else if (record.key == "sounds" && version == 2) {
        section.soundLine = record.valueLine + 1;
        return readSoundLayer(record, rows, cols, section.soundFields);
    }
    return {};
}

// Every section has its loop length, grid and, in version 2, sounds.
Status checkSections(const std::vector<Section>& sections, const std::map<std::string, size_t>& seen,
                     int version, size_t lastLine)
{
    for (const char* key : {"tempo", "loop.mode", "loop.length", "grid", "sounds"}) {
        if (seen.count(key) == 0 && (version == 2 || std::string(key) != "sounds"))
            return fail(lineText(lastLine) + "no " + key + " in the file");
    }
    for (size_t k = 1; k < sections.size(); ++k) {
        const std::string prefix = std::to_string(sections[k].number) + ":";
        for (const char* key : {"loop.length", "grid", "sounds"}) {
            if (seen.count(prefix + key) == 0 && (version == 2 || std::string(key) != "sounds"))
                return fail(lineText(lastLine) + "no " + key + " in pattern " +
                            std::to_string(sections[k].number));
        }
    }
    return {};
}

// Reads every record into song, which the caller throws away on failure.
Status parseRecords(const std::string& text, size_t start, int version, Song& song)
{
    const size_t cols = song.cells.cols;
    const size_t rows = cols == 0 ? 0 : song.cells.data.size() / cols;
    RecordReader reader(text, start, 2);
    // Keys to their line; a section's own keys after its number and ":".
    std::map<std::string, size_t> seen;
    // Sounds by their letter (version 1) or number (version 2).
    std::map<long long, SoundCell> legend;
    // Their mixes, and the line of each one's first record.
    std::map<long long, SoundMix> mixes;
    std::map<long long, std::string> mixKeys;
    std::map<long long, size_t> mixLines;
    std::vector<Section> sections(1);
    size_t chainLine = 0;
    size_t lastLine = 1;
    Record record;
    for (;;) {
        const Status read = reader.next(record);
        if (!read)
            return read;
        if (record.key.empty())
            break;
        lastLine = record.line;
        const std::string at = lineText(record.line);
        if (record.key == "pattern") {
            const Status pattern = readPatternRecord(record, sections);
            if (!pattern)
                return pattern;
            continue;
        }
        const bool inSection = sections.size() > 1 && isSectionKey(record.key);
        const std::string seenKey = inSection ? std::to_string(sections.back().number) + ":" + record.key : record.key;
        if (!seen.emplace(seenKey, record.line).second)
            return fail(at + record.key + " again, first on line " + std::to_string(seen[seenKey]));
        if (record.key == "chain")
            chainLine = record.line;
        long long number = 0;
        bool known = false;
        if (isSectionKey(record.key)) {
            const Status section = readSectionRecord(record, version, rows, cols, sections.back());
            if (!section)
                return section;
            continue;
        }
        const Status setting = readSongSetting(record, song, known);
        if (!setting)
            return setting;
        if (known)
            continue;
        if (isSoundKey(record.key, version)) {
            const std::string label = record.key.substr(6);
            if (version == 1 && !isLegendLetter(label[0]))
                return fail(at + "sound letters are a to z without o");
            if (version == 1)
                number = label[0];
            if (version == 2 && !readSoundNumber(label, number))
                return fail(at + "sound numbers are whole numbers from 1 to 65535");
            const Status sound = readSound(record, legend[number]);
            if (!sound)
                return sound;
        } else if (std::string label, field; isMixKey(record.key, label, field)) {
            if (version == 1 && (label.size() != 1 || !isLegendLetter(label[0])))
                return fail(at + "sound letters are a to z without o");
            if (version == 1)
                number = label[0];
            if (version == 2 && !readSoundNumber(label, number))
                return fail(at + "sound numbers are whole numbers from 1 to 65535");
            const Status mix = readMixField(record, field, mixes[number]);
            if (!mix)
                return mix;
            mixKeys.emplace(number, record.key);
            mixLines.emplace(number, record.line);
        }
        // Any other key belongs to a later version and is skipped.
    }
    // A song with bpm plays by it; tempo, which it writes too, is for older
    // readers, and one without tempo gets it from bpm.
    if (seen.count("tempo") == 0 && seen.count("bpm") != 0) {
        song.settings.tempo = tempoOfBeats(song.settings);
        seen.emplace("tempo", lastLine);
    }
    const Status complete = checkSections(sections, seen, version, lastLine);
    if (!complete)
        return complete;
    const Status chain = checkChain(song.chain, sections, chainLine);
    if (!chain)
        return chain;

    for (const auto& [label, mix] : mixes) {
        const auto sound = legend.find(label);
        if (sound == legend.end()) {
            const std::string& key = mixKeys.at(label);
            return fail(lineText(mixLines.at(label)) + key + " has no " + key.substr(0, key.rfind('.')));
        }
        sound->second.mix = mix;
        sound->second.setMidi(sound->second.midi());
    }

    // The song's table holds the sounds in the order of their letters or
    // numbers.
    std::map<long long, SoundNumber> numbers;
    for (const auto& [label, sound] : legend) {
        song.table.push_back(sound);
        numbers[label] = static_cast<SoundNumber>(song.table.size());
    }
    std::stable_sort(sections.begin() + 1, sections.end(),
                     [](const Section& a, const Section& b) { return a.number < b.number; });
    for (Section& section : sections) {
        SongPattern pattern{section.number, Grid<int32_t>(rows, cols), Grid<SoundNumber>(rows, cols),
                            section.loopLength};
        const Status cells = version == 1 ? readLetterCells(section.gridLines, section.gridLine, numbers, pattern)
                                          : readNumberedCells(section.gridLines, section.gridLine,
                                                              section.soundFields, section.soundLine, numbers,
                                                              pattern);
        if (!cells)
            return cells;
        if (section.number != 1) {
            song.patterns.push_back(std::move(pattern));
            continue;
        }
        song.cells = std::move(pattern.cells);
        song.sounds = std::move(pattern.sounds);
        song.settings.loopLength = section.loopLength;
    }
    return {};
}

// Names go between "[" and "]" on one line, and the colour ends at the
// first blank.
Status unwritable(const SoundCell& sound)
{
    if (sound.color.empty() || sound.color.find_first_of(" ]\r\n") != std::string::npos)
        return fail("can't write the colour name '" + sound.color + "'");
    if (sound.sample.empty() || sound.sample.find_first_of("]\r\n") != std::string::npos)
        return fail("can't write the sample name '" + sound.sample + "'");
    if (sound.color.find('\0') != std::string::npos || sound.sample.find('\0') != std::string::npos)
        return fail("can't write a name holding a NUL byte");
    return {};
}

// Numbers the sounds of layer into numbers by their place in used, which
// gains the sounds it did not hold yet.
Status numberSounds(const Song& song, const Grid<SoundNumber>& layer, std::vector<const SoundCell*>& used,
                    std::vector<size_t>& numbers)
{
    numbers.assign(layer.data.size(), 0);
    for (size_t i = 0; i < layer.data.size(); ++i) {
        const SoundCell* sound = song.sound(layer.data[i]);
        if (sound == nullptr)
            continue;
        size_t index = 0;
        while (index < used.size() && *used[index] != *sound)
            ++index;
        if (index == used.size()) {
            const Status writable = unwritable(*sound);
            if (!writable)
                return writable;
            used.push_back(sound);
        }
        numbers[i] = index + 1;
    }
    return {};
}

// The grid record, and in version 2 the sounds record after it.
std::string gridRecords(const Grid<int32_t>& cells, const std::vector<size_t>& numbers, bool lettered,
                        size_t soundCount)
{
    const size_t cols = cells.cols;
    const size_t rows = cols == 0 ? 0 : cells.data.size() / cols;
    std::string out = "grid = [\n";
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) {
            const bool alive = cells[r][c] != 0;
            const size_t number = numbers[r * cols + c];
            if (number == 0 || !lettered)
                out += alive ? 'O' : '.';
            else
                out += alive ? static_cast<char>(std::toupper(letterOf(number - 1))) : letterOf(number - 1);
        }
        out += '\n';
    }
    out += "]\n";
    if (lettered)
        return out;
    // Numbers stand right-aligned in columns of one width, so that the rows
    // line up with the grid's.
    const size_t width = std::to_string(soundCount).size();
    out += "sounds = [\n";
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) {
            const size_t number = numbers[r * cols + c];
            const std::string field = number == 0 ? "." : std::to_string(number);
            out += std::string(width - field.size() + (c == 0 ? 0 : 1), ' ') + field;
        }
        out += '\n';
    }
    out += "]\n";
    return out;
}

// Nothing for a song without a chain, so that it reads as it always did.
std::string chainRecords(const Song& song)
{
    if (song.chain.empty())
        return {};
    std::string out = "chain = [";
    for (size_t k = 0; k < song.chain.size(); ++k)
        out += (k == 0 ? "" : " ") + std::to_string(song.chain[k]);
    out += "]\n";
    if (song.chainStops)
        out += "chain.end = [stop]\n";
    return out;
}

}  // namespace

Status PresetFile::parse(const std::string& file, Song& song)
{
    if (file.size() > maxSongFileSize)
        return fail("file is over " + std::to_string(maxSongFileSize / 1024) + " KiB");
    // Files from other systems read alike: every line end becomes "\n", and
    // a byte order mark at the start is dropped.
    const std::string text = TextLines::joined(file);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + nul, '\n'));
        return fail(lineText(line) + "binary data (a NUL byte)");
    }
    const size_t end = text.find('\n');
    const std::string first = text.substr(0, end);
    if (first.compare(0, std::strlen(header), header) != 0)
        return fail("line 1: not a gliderbeat preset");
    const std::string version = first.substr(std::strlen(header));
    if (version != "1" && version != "2")
        return fail("line 1: unknown preset version " + version);
    const size_t cols = song.cells.cols;
    Song read(cols == 0 ? 0 : song.cells.data.size() / cols, cols);
    const Status parsed =
        parseRecords(text, end == std::string::npos ? text.size() : end + 1, version[0] - '0', read);
    if (!parsed)
        return parsed;
    song = std::move(read);
    return {};
}

Result<std::string> PresetFile::format(const Song& song)
{
    // The sounds the cells use, numbered from 1 in the order they first
    // appear, row by row, pattern by pattern; 0 for a cell without one.
    std::vector<const SoundCell*> used;
    std::vector<std::vector<size_t>> numbers;
    std::vector<const Grid<SoundNumber>*> layers{&song.sounds};
    for (const SongPattern& pattern : song.patterns)
        layers.push_back(&pattern.sounds);
    for (const Grid<SoundNumber>* layer : layers) {
        const Status numbered = numberSounds(song, *layer, used, numbers.emplace_back());
        if (!numbered)
            return fail(numbered.error());
    }
    // A sound no cell carries keeps its mix too, so that a pen picked up
    // after a load paints it as it was set.
    for (const SoundCell& sound : song.table) {
        const bool written = std::any_of(used.begin(), used.end(),
                                         [&sound](const SoundCell* held) { return held->sameSound(sound); });
        if (written || sound.mix.isDefault())
            continue;
        const Status writable = unwritable(sound);
        if (!writable)
            return fail(writable.error());
        used.push_back(&sound);
    }
    const bool lettered = used.size() <= letterCount;

    std::string out = std::string(header) + (lettered ? "1" : "2") + "\n";
    // A tempo read beside beats may disagree with them; older readers must
    // play what the beats say.
    const int32_t tempo = song.settings.bpm > 0 ? tempoOfBeats(song.settings) : song.settings.tempo;
    out += "tempo = [" + std::to_string(tempo) + "]\n";
    // A song on the beat clock writes its beats; one on the old clock only
    // what differs from a new song, so that it reads as it always did.
    const SongSettings& settings = song.settings;
    const SongSettings fresh;
    if (settings.bpm > 0)
        out += "bpm = [" + std::to_string(settings.bpm / 10) + "." + std::to_string(settings.bpm % 10) + "]\n";
    if (settings.bpm > 0 || settings.stepsPerBeat != fresh.stepsPerBeat)
        out += "steps.per.beat = [" + std::to_string(settings.stepsPerBeat) + "]\n";
    if (settings.bpm > 0 || settings.swing != fresh.swing)
        out += "swing = [" + std::to_string(settings.swing) + "]\n";
    out += "loop.mode = [" + std::to_string(song.settings.loopMode ? 1 : 0) + "]\n";
    out += "loop.length = [" + std::to_string(song.settings.loopLength) + "]\n";
    // Written only for births, so that a song on the older rule reads as before.
    if (settings.trigger == Trigger::Birth)
        out += "trigger = [birth]\n";
    for (size_t index = 0; index < used.size(); ++index) {
        const std::string label = lettered ? std::string(1, letterOf(index)) : std::to_string(index + 1);
        out += "sound." + label + " = [" + used[index]->color + " " + used[index]->sample + "]\n";
        out += mixRecords(label, used[index]->mix);
    }
    out += gridRecords(song.cells, numbers[0], lettered, used.size());
    // The chain stands before the first section, which would take it for
    // its own otherwise in a reader's eyes.
    out += chainRecords(song);
    for (size_t k = 0; k < song.patterns.size(); ++k) {
        const SongPattern& pattern = song.patterns[k];
        out += "pattern = [" + std::to_string(pattern.number) + "]\n";
        out += "loop.length = [" + std::to_string(pattern.loopLength) + "]\n";
        out += gridRecords(pattern.cells, numbers[k + 1], lettered, used.size());
    }
    // Whatever is written must load again.
    if (out.size() > maxSongFileSize)
        return fail("the song takes " + std::to_string((out.size() + 1023) / 1024) + " KiB, more than the " +
                    std::to_string(maxSongFileSize / 1024) + " KiB a song file may have");
    return out;
}

Status PresetFile::load(const std::string& path, Song& song)
{
    const Result<std::string> text = readTextFile(path, maxSongFileSize);
    if (!text)
        return fail(text.error());
    return parse(text.value(), song);
}

Status PresetFile::save(const std::string& path, const Song& song)
{
    const Result<std::string> text = format(song);
    if (!text)
        return fail(text.error());

    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);

    // A presets folder deleted by hand comes back rather than the song being
    // lost at quit.
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 && errno == ENOENT)
        mkdir(folder.c_str(), 0777);

    const std::string& bytes = text.value();
    return AtomicFile::write(path, [&bytes](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}
