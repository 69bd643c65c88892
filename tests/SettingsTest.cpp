#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/Config.h"
#include "config/Settings.h"

namespace {

using Lines = std::vector<std::string>;

Settings read(const std::map<std::string, std::string>& entries)
{
    Config config("config.ini");
    config.entries = entries;
    return Settings(config);
}

int& field(Settings& settings, const char* key)
{
    for (const Settings::Key& entry : Settings::table)
        if (std::string(entry.key) == key)
            return entry.number(settings);
    throw std::runtime_error(std::string("no key ") + key);
}

}  // namespace

// Every key once, each with what it controls; the numbers' fallbacks lie
// within their bounds.
TEST(Settings, TableDeclaresEveryKeyOnce)
{
    std::set<std::string> keys;
    for (const Settings::Key& key : Settings::table) {
        SCOPED_TRACE(key.key);
        EXPECT_TRUE(keys.insert(key.key).second);
        EXPECT_NE(std::string(key.meaning), "");
        EXPECT_EQ(key.kind == Settings::Name, key.name != nullptr);
        EXPECT_EQ(key.kind == Settings::Name, key.number == nullptr);
        if (key.kind != Settings::Name) {
            EXPECT_LE(key.low, key.fallback);
            EXPECT_GE(key.high, key.fallback);
        }
    }
    EXPECT_EQ(keys.size(), 29u);
}

// A file without any key gives every fallback and says nothing.
TEST(Settings, MissingKeysTakeTheirFallbackQuietly)
{
    Settings settings = read({});
    EXPECT_EQ(settings.problems, Lines{});
    EXPECT_EQ(settings.fontName, "");
    EXPECT_EQ(settings.fontSize, 10);
    EXPECT_EQ(settings.frameDelay, 0);
    EXPECT_EQ(settings.windowScale, 0);
    EXPECT_EQ(settings.text.r, 0);
    EXPECT_EQ(settings.menuAlpha, 0);
    // An older configuration starts on the empty grid, as it always has.
    EXPECT_EQ(settings.startSong, "empty");
    EXPECT_EQ(read({{"start.song", "last"}}).startSong, "last");
}

// Every number past either of its bounds is used at that bound, and each is
// named in one line with the value read and the value used.
TEST(Settings, EveryNumberIsBoundedAndReported)
{
    for (const Settings::Key& key : Settings::table) {
        if (key.kind != Settings::Number)
            continue;
        SCOPED_TRACE(key.key);
        const std::string range = std::to_string(key.low) + " to " + std::to_string(key.high);
        const std::pair<std::string, int> cases[] = {
            {std::to_string(key.low), key.low},
            {std::to_string(key.high), key.high},
            {std::to_string(key.low - 1), key.low},
            {std::to_string(key.high + 1), key.high},
            {"2147483647", key.high},
            {"99999999999999999999999", key.high},
            {"-99999999999999999999999", key.low},
        };
        for (const auto& [value, used] : cases) {
            SCOPED_TRACE(value);
            Settings settings = read({{key.key, value}});
            EXPECT_EQ(field(settings, key.key), used);
            const bool inside = value == std::to_string(used);
            EXPECT_EQ(settings.problems, inside ? Lines{}
                                                : Lines{"config.ini: " + std::string(key.key) + " = [" + value +
                                                        "] is outside " + range + ", using " +
                                                        std::to_string(used)});
        }
    }
}

TEST(Settings, ReadsValuesAsConfigIniAlwaysHas)
{
    struct Case {
        const char* key;
        std::string value;
        int used;
        Lines problems;
    };
    const Case cases[] = {
        {"frame.delay", " 4 ", 4, {}},
        {"frame.delay", "4 ms", 4, {}},
        {"font.size", "12", 12, {}},
        {"font.size", "5000", 32, {"config.ini: font.size = [5000] is outside 6 to 32, using 32"}},
        {"font.size", "0", 6, {"config.ini: font.size = [0] is outside 6 to 32, using 6"}},
        {"font.size", "-3", 6, {"config.ini: font.size = [-3] is outside 6 to 32, using 6"}},
        {"font.size", "big", 10, {"config.ini: font.size = [big] is not a number, using 10"}},
        {"font.size", "", 10, {"config.ini: font.size = [] is not a number, using 10"}},
        {"frame.delay", "\n100000\n", 20, {"config.ini: frame.delay = [ 100000 ] is outside 0 to 20, using 20"}},
        {"font.r", "300", 44, {"config.ini: font.r = [300] is outside 0 to 255, using 44"}},
        {"menu.a", "256", 0, {"config.ini: menu.a = [256] is outside 0 to 255, using 0"}},
        {"background.b", "-1", 255, {"config.ini: background.b = [-1] is outside 0 to 255, using 255"}},
        {"window.scale", "-1", 0, {"config.ini: window.scale = [-1] is outside 0 to 16, using 0"}},
        {"font.bold", "1", 1, {}},
        {"font.bold", "0", 0, {}},
        {"font.bold", "2", 1, {"config.ini: font.bold = [2] is not 0 or 1, using 1"}},
        {"font.italic", "-1", 1, {"config.ini: font.italic = [-1] is not 0 or 1, using 1"}},
        {"font.italic", "yes", 0, {"config.ini: font.italic = [yes] is not a number, using 0"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.key) + " = [" + test.value + "]");
        Settings settings = read({{test.key, test.value}});
        EXPECT_EQ(field(settings, test.key), test.used);
        EXPECT_EQ(settings.problems, test.problems);
    }
    // A key the program no longer reads is passed over without a word.
    for (const char* exact : {"0", "1"})
        EXPECT_EQ(read({{"clock.exact", exact}}).problems, Lines{});
    Settings named = read({{"font.name", " My Font.ttf"}});
    EXPECT_EQ(named.fontName, " My Font.ttf");
    EXPECT_EQ(named.problems, Lines{});
    // Where a run starts: two words, anything else the older order.
    EXPECT_TRUE(read({{"loop.start", "pattern"}}).patternFirst());
    EXPECT_EQ(read({{"loop.start", "evolved"}}).problems, Lines{});
    const Settings other = read({{"loop.start", "first"}});
    EXPECT_FALSE(other.patternFirst());
    EXPECT_EQ(other.problems, Lines{"config.ini: loop.start = [first] is not pattern or evolved, using evolved"});
}

// The voice model is named; a missing key and a name the program does not
// know give the tracks, the latter with a line.
TEST(Settings, VoicesModeNamesTheVoiceModel)
{
    struct Case {
        const char* value;  // null: no key
        VoiceModel model;
        Lines problems;
    };
    const Case cases[] = {
        {nullptr, VoiceModel::Tracks, {}},
        {"tracks", VoiceModel::Tracks, {}},
        {"classic", VoiceModel::Classic, {}},
        {"Classic", VoiceModel::Tracks, {"config.ini: voices.mode = [Classic] is not tracks or classic, using tracks"}},
        {"", VoiceModel::Tracks, {"config.ini: voices.mode = [] is not tracks or classic, using tracks"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value != nullptr ? test.value : "(missing)");
        const Settings settings = test.value != nullptr ? read({{"voices.mode", test.value}}) : read({});
        EXPECT_EQ(settings.voiceModel, test.model);
        EXPECT_EQ(settings.problems, test.problems);
    }
}

// audio.rate is one of the three rates the engine runs at; a missing key
// is the shipped 48000, and any other value is said once and is 48000.
TEST(Settings, AudioRateIsOneOfTheEnginesRates)
{
    struct Case {
        const char* value;  // null: no key
        uint32_t rate;
        Lines problems;
    };
    const Case cases[] = {
        {nullptr, 48000, {}},
        {"22050", 22050, {}},
        {"44100", 44100, {}},
        {"48000", 48000, {}},
        {"30000", 48000, {"config.ini: audio.rate = [30000] is not 22050, 44100 or 48000, using 48000"}},
        {"8000", 48000, {"config.ini: audio.rate = [8000] is not 22050, 44100 or 48000, using 48000"}},
        {"48000 ", 48000, {"config.ini: audio.rate = [48000 ] is not 22050, 44100 or 48000, using 48000"}},
        {"fast", 48000, {"config.ini: audio.rate = [fast] is not 22050, 44100 or 48000, using 48000"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value != nullptr ? test.value : "(missing)");
        const Settings settings = test.value != nullptr ? read({{"audio.rate", test.value}}) : read({});
        EXPECT_EQ(settings.rate(), test.rate);
        EXPECT_EQ(settings.problems, test.problems);
    }
}

// audio.out is sdl or jack, a missing key sdl and any other value sdl with a
// line; audio.connect lists its ports split at blanks.
TEST(Settings, AudioGoesThroughSdlOrJack)
{
    struct Case {
        const char* value;  // null: no key
        const char* out;
        Lines problems;
    };
    const Case cases[] = {
        {nullptr, "sdl", {}},
        {"sdl", "sdl", {}},
        {"jack", "jack", {}},
        {"pulse", "sdl", {"config.ini: audio.out = [pulse] is not sdl or jack, using sdl"}},
        {"JACK", "sdl", {"config.ini: audio.out = [JACK] is not sdl or jack, using sdl"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value != nullptr ? test.value : "(missing)");
        const Settings settings = test.value != nullptr ? read({{"audio.out", test.value}}) : read({});
        EXPECT_EQ(settings.audioOut, test.out);
        EXPECT_EQ(settings.problems, test.problems);
    }
    EXPECT_EQ(read({}).audioPorts(), Lines{});
    EXPECT_EQ(read({{"audio.connect", " system:playback_3  system:playback_4 "}}).audioPorts(),
              (Lines{"system:playback_3", "system:playback_4"}));
}

// random.seed takes "time" or a number; anything else is 0, the layouts the
// program has always given, with a line.
TEST(Settings, RandomSeedIsTheClockOrANumber)
{
    struct Case {
        const char* value;  // null: no key
        bool fromClock;
        std::optional<unsigned> number;
        Lines problems;
    };
    const std::string why = "] is not time or a number from 0 to 4294967295, using 0";
    const Case cases[] = {
        {nullptr, false, 0u, {}},
        {"time", true, std::nullopt, {}},
        {"0", false, 0u, {}},
        {"4294967295", false, 4294967295u, {}},
        {"4294967296", false, 0u, {"config.ini: random.seed = [4294967296" + why}},
        {"-1", false, 0u, {"config.ini: random.seed = [-1" + why}},
        {"Time", false, 0u, {"config.ini: random.seed = [Time" + why}},
        {"", false, 0u, {"config.ini: random.seed = [" + why}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value != nullptr ? test.value : "(missing)");
        const Settings settings = test.value != nullptr ? read({{"random.seed", test.value}}) : read({});
        EXPECT_EQ(settings.seedFromClock(), test.fromClock);
        EXPECT_EQ(settings.seedNumber(), test.number);
        EXPECT_EQ(settings.problems, test.problems);
    }
}

// The lines the reader skipped are reported with the rest, first, so that
// the program says them once at start.
TEST(Settings, TheReadersSkippedLinesComeFirst)
{
    Config config("config.ini");
    config.problems = {"config.ini line 3: not a setting, skipped"};
    config.entries = {{"font.size", "5000"}};
    const Settings settings(config);
    EXPECT_EQ(settings.problems, (Lines{"config.ini line 3: not a setting, skipped",
                                        "config.ini: font.size = [5000] is outside 6 to 32, using 32"}));
}

// The shipped settings are all within bounds.
TEST(Settings, ShippedFileNeedsNoCorrection)
{
    Config config(GLIDERBEAT_SOURCE_DIR "/assets/config.ini");
    ASSERT_EQ(config.load().error(), "");
    Settings settings(config);
    EXPECT_EQ(settings.problems, Lines{});
    EXPECT_EQ(settings.fontName, config.getString("font.name"));
    for (const Settings::Key& key : Settings::table) {
        SCOPED_TRACE(key.key);
        EXPECT_EQ(config.entries.count(key.key), 1u) << "the shipped file sets every key";
        if (key.number != nullptr) {
            EXPECT_EQ(key.number(settings), config.getInt(key.key));
        }
    }
}

// The MIDI systems are named: off, alsa or jack, off when missing; any other
// name is off, with a line. The port to connect is taken as written.
TEST(Settings, MidiKeysNameTheirSystem)
{
    const Settings none = read({});
    EXPECT_EQ(none.midiOut, "off");
    EXPECT_EQ(none.midiIn, "off");
    EXPECT_EQ(none.midiConnect, "");
    for (const char* system : {"off", "alsa", "jack"}) {
        const Settings named = read({{"midi.out", system}, {"midi.in", system}});
        EXPECT_EQ(named.midiOut, system);
        EXPECT_EQ(named.midiIn, system);
        EXPECT_EQ(named.problems, Lines{});
    }
    const Settings wrong = read({{"midi.out", "JACK"}, {"midi.in", "oss"}, {"midi.connect", "Synth:0"}});
    EXPECT_EQ(wrong.midiOut, "off");
    EXPECT_EQ(wrong.midiIn, "off");
    EXPECT_EQ(wrong.midiConnect, "Synth:0");
    EXPECT_EQ(wrong.problems, (Lines{"config.ini: midi.out = [JACK] is not off, alsa or jack, using off",
                                     "config.ini: midi.in = [oss] is not off, alsa or jack, using off"}));
}
