#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/SongRender.h"
#include "engine/mix/AudioFormat.h"
#include "engine/edit/Buttons.h"
#include "engine/mix/TrackMixer.h"

namespace {

// Made-up samples for the palette's eight sounds: sound n is 300 * n frames
// long (the eighth outlasts a generation at tempo 100) and every frame
// tells sound and position apart.
class SongRenderTest : public testing::Test {
protected:
    SongRenderTest()
    {
        for (int n = 1; n <= 8; ++n) {
            std::vector<int16_t> frames;
            for (int f = 0; f < 300 * n; ++f) {
                frames.push_back(static_cast<int16_t>(n * 100 + f % 97));
                frames.push_back(static_cast<int16_t>(-n * 100 - f % 89));
            }
            data.push_back(frames);
        }
        samples.emplace_back();
        for (const std::vector<int16_t>& frames : data)
            samples.push_back(SampleFrames{frames.data(), static_cast<uint32_t>(frames.size() / 2)});
    }

    std::vector<int16_t> render(Engine& engine, uint32_t generations)
    {
        std::vector<int16_t> out;
        const bool written = SongRender::play(engine, samples, generations, [&](const int16_t* frames, uint32_t count) {
            out.insert(out.end(), frames, frames + 2 * size_t{count});
            return true;
        });
        EXPECT_TRUE(written);
        return out;
    }

    // The blinker of the first minute on three kicks (sound 1), plus sound
    // 8 on the cell above its centre, which lives every other generation.
    static void blinker(Engine& engine)
    {
        for (uint32_t column = 9; column <= 11; ++column) {
            engine.setCell(10, column, 1);
            engine.setSound(10, column, 1);
        }
        engine.setSound(9, 10, 8);
    }

    // The song as pattern 1 on a loop of 6, and a blinker of sound 8 as
    // pattern 2 on a loop of 3, chained 1 2 2 1.
    static void chainOfTwo(Engine& engine)
    {
        Song song = engine.makeSong();
        song.settings.loopLength = 6;
        SongPattern second{2, Grid<int32_t>(engine.rows(), engine.cols()),
                           Grid<SoundNumber>(engine.rows(), engine.cols()), 3};
        for (uint32_t row = 4; row <= 6; ++row) {
            second.cells[row][5] = 1;
            second.sounds[row][5] = 8;
        }
        song.patterns.push_back(second);
        song.chain = {1, 2, 2, 1};
        engine.applySong(song);
    }

    std::vector<std::vector<int16_t>> data;
    std::vector<SampleFrames> samples;
};

// What the live program plays, modelled without SDL as its frame loop and
// the audio thread take turns: the mixer fills buffers of the stream's
// size, and between two buffers the loop runs zero to three frames, each
// queueing every generation due within two buffers of the mixer. Taken
// from the run's first generation on, the stream is the render's, frame for
// frame, for a blinker, a busy random grid (more than eight sounds in a
// generation) in loop mode, and an odd tempo whose intervals are not whole,
// at the older rate and at the shipped one.
TEST_F(SongRenderTest, LiveLoopPlaysWhatTheRenderWrites)
{
    struct Case {
        const char* name;
        int32_t tempo;
        bool busy;
        uint8_t loopMode;
        VoiceModel model;
        uint32_t rate;
        bool scaled = false;  // sounds 5 to 8 in scales: a note a row
        bool chained = false;
    };
    const Case cases[] = {
        {"blinker", 200, false, 0, VoiceModel::Classic, 22050},
        {"busy random grid", 200, true, 1, VoiceModel::Classic, 22050},
        {"blinker at tempo 137", 137, false, 1, VoiceModel::Classic, 22050},
        {"tracks: blinker", 200, false, 0, VoiceModel::Tracks, 22050},
        {"tracks: busy random grid", 200, true, 1, VoiceModel::Tracks, 22050},
        {"tracks: busy random grid at tempo 137", 137, true, 0, VoiceModel::Tracks, 22050},
        {"tracks: busy random grid in scales", 137, true, 1, VoiceModel::Tracks, 22050, true},
        {"48 kHz: busy random grid at tempo 137", 137, true, 1, VoiceModel::Classic, 48000},
        {"48 kHz, tracks: busy random grid at tempo 137", 137, true, 0, VoiceModel::Tracks, 48000},
        {"48 kHz, tracks: busy random grid in scales", 137, true, 1, VoiceModel::Tracks, 48000, true},
        {"44.1 kHz, tracks: blinker", 200, false, 0, VoiceModel::Tracks, 44100},
        {"a chain of two patterns", 137, false, 1, VoiceModel::Classic, 22050, false, true},
        {"tracks: a chain of two patterns", 200, true, 1, VoiceModel::Tracks, 22050, false, true},
        {"48 kHz, tracks: a chain of two patterns", 200, true, 1, VoiceModel::Tracks, 48000, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Engine song(testStart(test.rate), shippedPalette());
        song.setVoiceModel(test.model);
        if (test.busy) {
            song.randomizeCells();
            song.randomizeSounds();
        } else {
            blinker(song);
        }
        for (SoundNumber n = 5; test.scaled && n <= 8; ++n) {
            SoundMix mix = song.soundTable()[n - 1].mix;
            mix.scale = 2 * n - 9;
            mix.scaleRoot = 40 + n;
            song.setSoundMix(n, mix);
        }
        song.setTempo(test.tempo);
        song.setLoopMode(test.loopMode);
        if (test.chained)
            chainOfTwo(song);
        Engine offline = song;
        Engine live = song;

        const uint32_t generations = 40;
        const std::unique_ptr<Mixer> liveMixer = Mixer::make(test.model, TrackMixer::defaultMasterDb, test.rate);
        Mixer& mixer = *liveMixer;
        mixer.setSamples(samples);
        const uint32_t ahead = mixer.lookahead();
        const std::vector<int16_t> rendered = render(offline, generations);
        ASSERT_EQ(rendered.size() / 2,
                  SampleClock::framesOf(generations, SampleClock::Pace::milliseconds(test.tempo, test.rate)));
        const uint32_t buffer = AudioFormat::bufferFrames(test.rate);

        NoteRecorder generation;
        std::vector<int16_t> stream;
        size_t mostSounds = 0;
        uint64_t first = 0;
        live.press(ButtonStartStop);
        for (unsigned turn = 0; turn < rendered.size() / 2 / buffer + 8; ++turn) {
            for (unsigned frame = 0; frame < turn % 4; ++frame) {
                while (live.stepTo(mixer.position() + 2 * buffer + ahead, generation)) {
                    if (first == 0)
                        first = live.transport().sampleClock().last();
                    mostSounds = std::max(mostSounds, generation.notes.size());
                    mixer.play(NoteBatch{generation.notes.data(), generation.notes.size()});
                    generation.notes.clear();
                }
            }
            std::vector<int16_t> frames(2 * size_t{buffer}, 0);
            mixer.mix(frames.data(), buffer);
            stream.insert(stream.end(), frames.begin(), frames.end());
        }
        // The tracks play a sound once a generation, so the palette's eight
        // at most, unless a scale plays it once a row.
        EXPECT_EQ(mostSounds > 8, test.busy && (test.model == VoiceModel::Classic || test.scaled));

        // The first frame came after one buffer: the run starts two buffers
        // and the voices' look-ahead ahead of it; the render's file starts
        // on that first generation.
        ASSERT_EQ(first, 3 * buffer + ahead);
        const size_t from = 2 * first;
        ASSERT_GE(stream.size(), from + rendered.size());
        const std::vector<int16_t> heard(stream.begin() + static_cast<std::ptrdiff_t>(from),
                                         stream.begin() + static_cast<std::ptrdiff_t>(from + rendered.size()));
        EXPECT_EQ(heard, rendered);
    }
}

// Without --generations a render plays two whole loops in loop mode and 32
// generations otherwise; it lasts those generations' intervals, longer
// where the last sound rings on, and starts with the first generation's
// sounds at frame 0 (the classic voices, which look nowhere ahead).
TEST_F(SongRenderTest, LengthCoversTheGenerationsAndTheTail)
{
    struct Case {
        const char* name;
        uint8_t loopMode;
        uint32_t loopLength;
        int32_t tempo;
        uint32_t generations;
        uint64_t frames;
        int firstValue;
    };
    // The first generation is the standing blinker (the centre kick and
    // sound 8, 900 at frame 0) unless the loop restores the lying one at
    // once (three kicks, 300).
    const Case cases[] = {
        {"loop mode, 2 x 8 generations", 1, 8, 200, 16, 16 * 4410, 900},
        {"loop mode, length 0", 1, 0, 200, 2, 2 * 4410, 300},
        {"no loop, 32 generations", 0, 8, 200, 32, 32 * 4410, 900},
        // Generation 31 stands, at frame 33075, and sound 8 rings 2400
        // frames from there, past the span of 35280.
        {"no loop, tail past the span", 0, 8, 50, 32, 33075 + 2400, 900},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Engine engine(testStart(), shippedPalette());
        engine.setVoiceModel(VoiceModel::Classic);
        blinker(engine);
        engine.setLoopMode(test.loopMode);
        engine.setLoopLength(test.loopLength);
        engine.setTempo(test.tempo);
        ASSERT_EQ(SongRender::defaultGenerations(engine), test.generations);
        const std::vector<int16_t> out = render(engine, test.generations);
        EXPECT_EQ(out.size() / 2, test.frames);
        EXPECT_EQ(out[0], test.firstValue);
    }
}

// Below tempo 1 the live program advances with every frame; offline a frame
// is one 512-frame block. A still block carries sound 2 (600 frames), so
// each generation's start adds to the ring of the one before.
TEST_F(SongRenderTest, TempoBelowOneAdvancesOncePerBlock)
{
    Engine engine(testStart(), shippedPalette());
    engine.setVoiceModel(VoiceModel::Classic);
    engine.setLoopMode(0);
    engine.setTempo(0);
    for (uint32_t cell : {5 * 40 + 5, 5 * 40 + 6, 6 * 40 + 5, 6 * 40 + 6})
        engine.setCell(cell / engine.cols(), cell % engine.cols(), 1);
    engine.setSound(5, 5, 2);
    const std::vector<int16_t> out = render(engine, 4);
    ASSERT_EQ(out.size() / 2, 3u * 512 + 600);
    EXPECT_EQ(out[0], 200);
    for (size_t block = 1; block < 4; ++block)
        EXPECT_EQ(out[2 * 512 * block], 200 + 200 + 512 % 97) << block;
}

// Each sound's stem is its voices after its level, pan and choke: added
// up, the stems give the mix before the master stage, within a step (here
// at 0 dB with the limiter never acting, the written mix itself), and each
// stem is the sound alone.
TEST_F(SongRenderTest, StemsAddUpToTheMixBeforeTheLimiter)
{
    Engine engine(testStart(), shippedPalette());
    blinker(engine);
    engine.setCell(3, 3, 1);
    engine.setSound(3, 3, 4);
    SoundMix kick = engine.soundTable()[0].mix;
    kick.level = -3;
    kick.pan = 40;
    kick.choke = 1;
    engine.setSoundMix(1, kick);
    SoundMix eighth = engine.soundTable()[7].mix;
    eighth.choke = 1;
    engine.setSoundMix(8, eighth);
    TrackMixer mixer(engine.rate(), 0);
    mixer.setSamples(samples);
    mixer.keepStems(samples.size());

    std::vector<int16_t> mix;
    std::vector<std::vector<int16_t>> stems(samples.size());
    std::vector<std::vector<int16_t>> block(samples.size());
    const SongRender::Writer write = [&](const int16_t* frames, uint32_t count) {
        mix.insert(mix.end(), frames, frames + 2 * size_t{count});
        return true;
    };
    const SongRender::StemsWriter split = [&](uint32_t from, uint32_t count) {
        SongRender::stemFrames(mixer, from, count, block);
        for (size_t n = 1; n < stems.size(); ++n)
            stems[n].insert(stems[n].end(), block[n].begin(), block[n].end());
        return true;
    };
    ASSERT_TRUE(SongRender::play(engine, mixer, 8, write, nullptr, split));
    ASSERT_EQ(mixer.limiter().lowestGain, 1.0f);

    for (size_t n = 1; n < stems.size(); ++n)
        ASSERT_EQ(stems[n].size(), mix.size()) << n;
    for (size_t i = 0; i < mix.size(); ++i) {
        int sum = 0;
        for (size_t n = 1; n < stems.size(); ++n)
            sum += stems[n][i];
        ASSERT_NEAR(sum, mix[i], 1) << i;
    }
    // The kick's first frame, panned right of centre at -3 dB; silent
    // stems for the sounds no cell carries.
    const double angle = (0.4 + 1) * M_PI / 4;
    const double gain = std::pow(10.0, -3.0 / 20);
    EXPECT_NEAR(stems[1][0], 100 * gain * std::cos(angle), 1);
    EXPECT_NEAR(stems[1][1], -100 * gain * std::sin(angle), 1);
    EXPECT_NE(stems[4], std::vector<int16_t>(mix.size(), 0));
    EXPECT_EQ(stems[2], std::vector<int16_t>(mix.size(), 0));
}

}  // namespace
