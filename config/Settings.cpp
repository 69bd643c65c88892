/*
 * Turns the text entries of a Config into typed settings, and collects a message for values it
 * could not use as written. One table ties each key to its kind, its bounds and an accessor for
 * the member it fills, so the default pass and the reading pass both walk the same rows. The
 * Config constructor starts from the defaults, overwrites what the file names, and then checks the
 * texts that allow only certain words or numbers. The const methods at the end turn stored texts
 * into a rate, a list of ports or a seed when asked, and leave the object as it is.
 */
#include "config/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <sstream>

#include "config/Config.h"
#include "engine/mix/AudioFormat.h"
#include "engine/mix/TrackMixer.h"

namespace {

// A value as one line of a message: records may run over several lines.
std::string oneLine(std::string value)
{
    // Works on its own copy, one character for one blank, so the stored setting keeps its line
    // breaks and tabs and only the message loses them.
    for (char& c : value) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    }
    return value;
}

}  // namespace

// Fills the last two places of a table row: the accessor for an int member, then nullptr for the
// text accessor. Text rows write the same pair the other way round, so each row has exactly one
// accessor that is not null, and the constructors rely on that.
#define FIELD(member) [](Settings& s) -> int& { return s.member; }, nullptr

// The bounds keep the program answering: the loop reads the buttons between
// its sleeps, so a long frame.delay would leave Q unanswered; the font sheet
// takes memory with the square of font.size, and glyphs above some 32 points
// would not fit the screen's 15-pixel text lines anyway.
const std::vector<Settings::Key> Settings::table = {
    {"font.name", Name, 0, 0, 0, "TrueType font file in data/", nullptr,
     [](Settings& s) -> std::string& { return s.fontName; }},
    {"font.size", Number, 10, 6, 32, "font size in points", FIELD(fontSize)},
    {"font.bold", Flag, 0, 0, 1, "1 for bold", FIELD(fontBold)},
    {"font.italic", Flag, 0, 0, 1, "1 for italic", FIELD(fontItalic)},
    {"font.r", Byte, 0, 0, 255, "red of the text colour", FIELD(text.r)},
    {"font.g", Byte, 0, 0, 255, "green of the text colour", FIELD(text.g)},
    {"font.b", Byte, 0, 0, 255, "blue of the text colour", FIELD(text.b)},
    {"menu.a", Byte, 0, 0, 255, "opacity of the menu panel", FIELD(menuAlpha)},
    {"background.r", Byte, 0, 0, 255, "red of the background", FIELD(background.r)},
    {"background.g", Byte, 0, 0, 255, "green of the background", FIELD(background.g)},
    {"background.b", Byte, 0, 0, 255, "blue of the background", FIELD(background.b)},
    {"foreground.r", Byte, 0, 0, 255, "red of the lines and panel edges", FIELD(foreground.r)},
    {"foreground.g", Byte, 0, 0, 255, "green of the lines and panel edges", FIELD(foreground.g)},
    {"foreground.b", Byte, 0, 0, 255, "blue of the lines and panel edges", FIELD(foreground.b)},
    {"frame.delay", Number, 0, 0, 20, "longest sleep between two readings of the input, at rest", FIELD(frameDelay)},
    {"window.scale", Number, 0, 0, 16, "window size in screens, 0 to fit the desktop", FIELD(windowScale)},
    {"loop.start", Name, 0, 0, 0, "[pattern] plays the painted pattern as a run's first step, [evolved] its first generation",
     nullptr, [](Settings& s) -> std::string& { return s.loopStart; }},
    {"voices.mode", Name, 0, 0, 0, "tracks, or classic for the first handheld's eight voices", nullptr,
     [](Settings& s) -> std::string& { return s.voicesMode; }},
    {"master.level", Number, TrackMixer::defaultMasterDb, TrackMixer::masterLow, TrackMixer::masterHigh,
     "the tracks' master level in dB, before the limiter", FIELD(masterLevel)},
    {"audio.rate", Name, 0, 0, 0, "[22050], [44100] or [48000]: frames a second the sound and the render run at",
     nullptr, [](Settings& s) -> std::string& { return s.audioRate; }},
    {"audio.out", Name, 0, 0, 0, "[sdl] or [jack]: where the sound goes", nullptr,
     [](Settings& s) -> std::string& { return s.audioOut; }},
    {"audio.connect", Name, 0, 0, 0, "two JACK ports to join the sound to, empty for the first two playback ports",
     nullptr, [](Settings& s) -> std::string& { return s.audioConnect; }},
    {"random.seed", Name, 0, 0, 0, "[time] for new random layouts each run, or a number for the same ones", nullptr,
     [](Settings& s) -> std::string& { return s.randomSeed; }},
    {"midi.out", Name, 0, 0, 0, "[off], [alsa] or [jack]: where the notes and the clock go out", nullptr,
     [](Settings& s) -> std::string& { return s.midiOut; }},
    {"midi.in", Name, 0, 0, 0, "[off], [alsa] or [jack]: where a clock to follow comes in", nullptr,
     [](Settings& s) -> std::string& { return s.midiIn; }},
    {"midi.connect", Name, 0, 0, 0, "a MIDI port to connect at start, empty for none", nullptr,
     [](Settings& s) -> std::string& { return s.midiConnect; }},
    {"ghosts", Flag, 0, 0, 1, "1 draws the next generation over the grid at start", FIELD(ghosts)},
    {"link", Flag, 0, 0, 1, "1 joins an Ableton Link session at start: its tempo, beat and start/stop", FIELD(link)},
    {"start.song", Name, 0, 0, 0, "[last] reopens the song left at the last quit, [empty] the empty grid, or a song's file",
     nullptr, [](Settings& s) -> std::string& { return s.startSong; }},
};

#undef FIELD

// Text defaults stand in the initialiser list because a Name row's fallback is only a 0 that
// nobody reads; numeric defaults come from the table. The table is itself built at run time, so a
// global Settings in another source file could be constructed before it and find no rows.
Settings::Settings()
    : voicesMode("tracks"), audioRate(std::to_string(AudioFormat::defaultRate)), audioOut("sdl"),
      randomSeed("0"), midiOut("off"),
      midiIn("off"), startSong("empty")
{
    for (const Key& key : table) {
        // Name rows have no number accessor, and calling it would be a call through null.
        if (key.number != nullptr)
            key.number(*this) = key.fallback;
    }
}

// Delegating first gives every table number its fallback, so a key absent from the file needs no
// further handling.
Settings::Settings(const Config& config) : Settings()
{
    // Copied before anything is added, so the messages about unreadable lines come ahead of those
    // about values.
    problems = config.problems;
    for (const Key& key : table) {
        // The search goes from the table to the file, so an entry whose key has no row is passed
        // over without a message.
        const auto found = config.entries.find(key.key);
        if (found == config.entries.end())
            continue;
        const std::string& read = found->second;
        // Texts are stored exactly as read, blanks included. The branch must end in continue,
        // since the code below calls the number accessor, which is null here.
        if (key.kind == Name) {
            key.name(*this) = read;
            if (std::string(key.key) == "loop.start" && read != "pattern" && read != "evolved")
                problems.push_back(config.filename + ": " + key.key + " = [" + oneLine(read) +
                                   "] is not pattern or evolved, using evolved");
            const bool midiSystem = std::string(key.key) == "midi.out" || std::string(key.key) == "midi.in";
            if (midiSystem && read != "off" && read != "alsa" && read != "jack") {
                problems.push_back(config.filename + ": " + key.key + " = [" + oneLine(read) +
                                   "] is not off, alsa or jack, using off");
                key.name(*this) = "off";
            }
            continue;
        }
        // The number at the start of the value, as config.ini has always
        // been read: blanks before it and text after it are ignored.
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise be reported against a good value.
        errno = 0;
        const long number = std::strtol(read.c_str(), &end, 10);
        // strtol leaves end at the start when it finds no digits, as for [] or [big]; the fallback
        // chosen next then stays.
        const bool isNumber = end != read.c_str();
        int used = key.fallback;
        std::string why = "is not a number";
        if (isNumber && key.kind == Flag) {
            // Any number but 0 switches a flag on: [2] is stored as 1 and still reported, because
            // 2 differs from the value used.
            used = number != 0 ? 1 : 0;
            why = "is not 0 or 1";
        } else if (isNumber && key.kind == Byte) {
            // Colour components have always kept their low 8 bits.
            used = static_cast<int>(static_cast<unsigned long>(number) & 0xFF);
            // With the low 8 bits kept, [300] becomes 44 and [-1] becomes 255, and both are
            // reported.
            why = "is outside 0 to 255";
        } else if (isNumber) {
            // Only this branch uses low and high: for font.size, [40] gives 32 and [3] gives 6.
            // Clamping happens while the value is still a long, so the cast to int cannot cut it.
            used = static_cast<int>(number < key.low ? key.low : number > key.high ? key.high : number);
            why = "is outside " + std::to_string(key.low) + " to " + std::to_string(key.high);
        }
        key.number(*this) = used;
        // The isNumber test is needed by itself: for frame.delay = [fast], strtol returns 0 and
        // the fallback is 0 too, so comparing the two would miss it.
        if (!isNumber || errno == ERANGE || number != used)
            problems.push_back(config.filename + ": " + key.key + " = [" + oneLine(read) + "] " + why + ", using " +
                               std::to_string(used));
    }
    // From here on the final texts are checked, whether they came from the file or from the
    // defaults.
    if (!seedFromClock() && !seedNumber()) {
        problems.push_back(config.filename + ": random.seed = [" + oneLine(randomSeed) +
                           "] is not time or a number from 0 to 4294967295, using 0");
        randomSeed = "0";
    }
    // Compared as whole text, so [ 44100] with a blank in front is refused, although strtoul would
    // read it.
    if (audioRate != "22050" && audioRate != "44100" && audioRate != "48000") {
        problems.push_back(config.filename + ": audio.rate = [" + oneLine(audioRate) +
                           "] is not 22050, 44100 or 48000, using " + std::to_string(AudioFormat::defaultRate));
        audioRate = std::to_string(AudioFormat::defaultRate);
    }
    if (audioOut != "sdl" && audioOut != "jack") {
        problems.push_back(config.filename + ": audio.out = [" + oneLine(audioOut) + "] is not sdl or jack, using sdl");
        audioOut = "sdl";
    }
    // Songs keep the tracks unless the file asks for the classic voices by
    // name; anything else is the tracks, said once.
    voiceModel = voicesMode == "classic" ? VoiceModel::Classic : VoiceModel::Tracks;
    if (voicesMode != "classic" && voicesMode != "tracks") {
        problems.push_back(config.filename + ": voices.mode = [" + oneLine(voicesMode) +
                           "] is not tracks or classic, using tracks");
        // Brings the text into line with voiceModel, which is already Tracks for an unknown word.
        voicesMode = "tracks";
    }
}

// Parses the text at each call and tests the result again, so an unsupported rate gives the
// default instead of reaching the caller.
uint32_t Settings::rate() const
{
    const unsigned long rate = std::strtoul(audioRate.c_str(), nullptr, 10);
    return AudioFormat::supported(static_cast<uint32_t>(rate)) ? static_cast<uint32_t>(rate) : AudioFormat::defaultRate;
}

// Splits at white space of any length, so an empty or blank setting gives an empty list. The
// number of names is not checked here.
std::vector<std::string> Settings::audioPorts() const
{
    std::istringstream words(audioConnect);
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

std::optional<unsigned> Settings::seedNumber() const
{
    // Digits alone are let through because stoull would also take blanks and a sign, and would
    // throw on other text. Ten characters at most, 9999999999, fit an unsigned long long, so it
    // cannot throw for range either. Leading zeros count towards the ten.
    if (randomSeed.empty() || randomSeed.size() > 10 ||
        randomSeed.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long number = std::stoull(randomSeed);
    // Ten digits can still be too many for the result: with a 32-bit unsigned, 4294967295 passes
    // and 4294967296 gives nullopt.
    if (number > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    return static_cast<unsigned>(number);
}
