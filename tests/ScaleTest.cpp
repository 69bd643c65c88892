#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/SongRender.h"
#include "engine/midi/MidiNotes.h"
#include "engine/song/Scale.h"
#include "preset/PresetFile.h"

namespace {

constexpr double sampleHz = 110.25;  // 200 frames a period at 22,050 Hz
constexpr int rootNote = 45;

// Sound 5 of the palette as a sine of a second at sampleHz, in a scale;
// the others play nothing.
class ScaleTest : public testing::Test {
protected:
    ScaleTest()
    {
        for (int f = 0; f < 22050; ++f) {
            const auto value = static_cast<int16_t>(std::lround(4000 * std::sin(2 * M_PI * sampleHz * f / 22050)));
            sine.push_back(value);
            sine.push_back(value);
        }
        samples.resize(9);
        samples[5] = SampleFrames{sine.data(), static_cast<uint32_t>(sine.size() / 2)};
    }

    void setScale(int32_t scale, int32_t tune = 0)
    {
        SoundMix mix = engine.soundTable()[4].mix;
        mix.scale = scale;
        mix.scaleRoot = rootNote;
        mix.tune = tune;
        engine.setSoundMix(5, mix);
    }

    // A block, a still life, on row and the one above it (below, for the
    // top row), with sound 5 on the given cells of row (one or two).
    void block(size_t row, int soundedCells = 1)
    {
        for (size_t r : {row, row == 0 ? size_t{1} : row - 1})
            for (uint32_t column : {20u, 21u})
                engine.setCell(r, column, 1);
        for (int k = 0; k < soundedCells; ++k)
            engine.setSound(row, 20 + k, 5);
    }

    std::vector<int16_t> render(uint32_t generations, NoteSink* notes = nullptr)
    {
        std::vector<int16_t> out;
        SongRender::play(engine, samples, generations, [&](const int16_t* frames, uint32_t count) {
            out.insert(out.end(), frames, frames + 2 * size_t{count});
            return true;
        }, 0, notes);
        return out;
    }

    Engine engine{StartValues(), shippedPalette()};
    std::vector<int16_t> sine;
    std::vector<SampleFrames> samples;
};

// The frequency of the left channel between its first and last rising
// zero crossing, each placed between its two frames.
double measuredHz(const std::vector<int16_t>& frames)
{
    double first = -1;
    double last = -1;
    int periods = -1;
    for (size_t i = 1; i < frames.size() / 2; ++i) {
        const double a = frames[2 * (i - 1)];
        const double b = frames[2 * i];
        if (a < 0 && b >= 0) {
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++periods;
        }
    }
    return periods > 0 ? periods * 22050.0 / (last - first) : 0;
}

// Each row up plays the next degree of the scale over the octaves, the
// bottom row the sample's own pitch: pitch within 2 cents of the degree's
// semitones (a tune on top), and the row's MIDI note.
TEST_F(ScaleTest, EachRowPlaysItsDegreeOfTheScale)
{
    struct Case {
        const char* scale;
        uint32_t degree;
        int semitones;
        int32_t tune = 0;
    };
    const Case cases[] = {
        {"major", 0, 0},           {"major", 1, 2},       {"minor", 2, 3},          {"dorian", 9, 15},
        {"phrygian", 1, 1},        {"lydian", 3, 6},      {"mixolydian", 6, 10},    {"locrian", 4, 6},
        {"harmonic-minor", 6, 11}, {"melodic-minor", 5, 9}, {"major-pentatonic", 10, 24},
        {"minor-pentatonic", 7, 17}, {"blues", 6, 12},    {"whole-tone", 3, 6},     {"chromatic", 13, 13},
        {"chromatic", 25, 25},     {"major", 4, 7, -5},
    };
    const size_t rows = engine.cells().rows;
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.scale) + " degree " + std::to_string(test.degree));
        engine.clearCells();
        engine.clearSounds();
        setScale(Scale::byName(test.scale), test.tune);
        const size_t row = rows - 1 - test.degree;
        block(row);
        NoteRecorder notes;
        const std::vector<int16_t> out = render(1, &notes);
        engine.stop();
        ASSERT_EQ(notes.notes.size(), 1u);
        EXPECT_EQ(notes.notes[0].key, rootNote + test.semitones);
        const double wanted = sampleHz * std::exp2((test.semitones + test.tune / 10.0) / 12.0);
        EXPECT_NEAR(1200 * std::log2(measuredHz(out) / wanted), 0.0, 2.0);
    }
}

// Two rows of one sound in a step are a chord: both ring on together, each
// as loud as its own cells make it, and each sends its MIDI note.
TEST_F(ScaleTest, RowsOfOneSoundInAStepPlayTogether)
{
    setScale(Scale::byName("major"));
    const size_t bottom = engine.cells().rows - 1;
    block(bottom, 2);
    engine.setSound(bottom - 1, 20, 5);
    NoteRecorder notes;
    const std::vector<int16_t> chord = render(1, &notes);
    engine.stop();
    ASSERT_EQ(notes.notes.size(), 2u);
    EXPECT_EQ(notes.notes[0].key, rootNote);
    EXPECT_EQ(notes.notes[1].key, rootNote + 2);
    EXPECT_GT(notes.notes[0].gain, notes.notes[1].gain) << "two cells against one";

    struct Recorder : MidiSink {
        void send(const MidiEvent& event) override { events.push_back(event); }
        std::vector<MidiEvent> events;
    } midi;
    MidiNotes out(midi);
    out.follow(engine);
    out.play(NoteBatch{notes.notes.data(), notes.notes.size()});
    ASSERT_EQ(midi.events.size(), 4u);
    EXPECT_EQ(midi.events[0].bytes[1], rootNote);
    EXPECT_EQ(midi.events[2].bytes[1], rootNote + 2);
    EXPECT_GT(midi.events[0].bytes[2], midi.events[2].bytes[2]);

    // Both voices are heard to the sample's end: the chord outlasts the
    // higher note alone, a quarter shorter than the root.
    EXPECT_GT(chord.size() / 2, 22050u - 100);
}

// Without a scale every row plays the sample as recorded and sends the
// sound's own note, as before scales.
TEST_F(ScaleTest, WithoutAScaleEveryRowPlaysTheSample)
{
    block(5, 2);
    block(engine.cells().rows - 1, 1);
    NoteRecorder notes;
    render(1, &notes);
    ASSERT_EQ(notes.notes.size(), 1u);
    EXPECT_EQ(notes.notes[0].key, -1);
    EXPECT_EQ(notes.notes[0].pitch, 1.0f);
}

// The key is read and written as "name root", checked, and a song without
// it writes nothing new.
TEST(ScaleKey, ReadsWritesAndRefuses)
{
    const std::string head = "gliderbeat preset 1\ntempo = [125]\nloop.mode = [0]\nloop.length = [8]\n"
                             "sound.a = [color05 5-note-a.wav]\n";
    const std::string grid = "grid = [\n" + std::string(40, '.') + "\n]\n";
    Song song(1, 40);
    ASSERT_EQ(PresetFile::parse(head + "sound.a.scale = [minor-pentatonic 57]\n" + grid, song).error(), "");
    ASSERT_EQ(song.table.size(), 1u);
    EXPECT_EQ(song.table[0].mix.scale, Scale::byName("minor-pentatonic"));
    EXPECT_EQ(song.table[0].mix.scaleRoot, 57);
    EXPECT_NE(PresetFile::format(song).value().find("sound.a.scale = [minor-pentatonic 57]\n"), std::string::npos);

    for (const char* value : {"[mixolydian]", "[ionian 60]", "[major 128]", "[major -1]", "[ 60]"}) {
        SCOPED_TRACE(value);
        Song bad(1, 40);
        EXPECT_NE(PresetFile::parse(head + "sound.a.scale = " + value + "\n" + grid, bad).error().find(
                      "must be a scale (major, minor, blues, ...) and a root note from 0 to 127"),
                  std::string::npos);
    }
}

}  // namespace
