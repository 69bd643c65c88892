#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/SongRender.h"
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
// the audio thread take turns: the mixer fills 512-frame buffers, and
// between two buffers the loop runs zero to three frames, each queueing
// every generation due within 1024 frames of the mixer. Taken from the
// run's first generation on, the stream is the render's, frame for frame,
// for a blinker, a busy random grid (more than eight sounds in a
// generation) in loop mode, and an odd tempo whose intervals are not whole.
TEST_F(SongRenderTest, LiveLoopPlaysWhatTheRenderWrites)
{
    struct Case {
        const char* name;
        int32_t tempo;
        bool busy;
        uint8_t loopMode;
        VoiceModel model;
        bool chained = false;
    };
    const Case cases[] = {
        {"blinker", 200, false, 0, VoiceModel::Classic},
        {"busy random grid", 200, true, 1, VoiceModel::Classic},
        {"blinker at tempo 137", 137, false, 1, VoiceModel::Classic},
        {"tracks: blinker", 200, false, 0, VoiceModel::Tracks},
        {"tracks: busy random grid", 200, true, 1, VoiceModel::Tracks},
        {"tracks: busy random grid at tempo 137", 137, true, 0, VoiceModel::Tracks},
        {"a chain of two patterns", 137, false, 1, VoiceModel::Classic, true},
        {"tracks: a chain of two patterns", 200, true, 1, VoiceModel::Tracks, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Engine song(StartValues(), shippedPalette());
        song.setVoiceModel(test.model);
        if (test.busy) {
            song.randomizeCells();
            song.randomizeSounds();
        } else {
            blinker(song);
        }
        song.setTempo(test.tempo);
        song.setLoopMode(test.loopMode);
        if (test.chained)
            chainOfTwo(song);
        Engine offline = song;
        Engine live = song;

        const uint32_t generations = 40;
        const std::unique_ptr<Mixer> liveMixer = Mixer::make(test.model, TrackMixer::defaultMasterDb);
        Mixer& mixer = *liveMixer;
        mixer.setSamples(samples);
        const uint32_t ahead = mixer.lookahead();
        const std::vector<int16_t> rendered = render(offline, generations);
        ASSERT_EQ(rendered.size() / 2, SampleClock::framesOf(generations, test.tempo));

        NoteRecorder generation;
        std::vector<int16_t> stream;
        size_t mostSounds = 0;
        uint64_t first = 0;
        live.press(ButtonStartStop);
        for (unsigned turn = 0; turn < rendered.size() / 2 / 512 + 8; ++turn) {
            for (unsigned frame = 0; frame < turn % 4; ++frame) {
                while (live.stepTo(mixer.position() + 1024 + ahead, generation)) {
                    if (first == 0)
                        first = live.transport().sampleClock().last();
                    mostSounds = std::max(mostSounds, generation.notes.size());
                    mixer.play(NoteBatch{generation.notes.data(), generation.notes.size()});
                    generation.notes.clear();
                }
            }
            std::vector<int16_t> buffer(2 * 512, 0);
            mixer.mix(buffer.data(), 512);
            stream.insert(stream.end(), buffer.begin(), buffer.end());
        }
        // The tracks play a sound once a generation, so the palette's eight
        // at most.
        EXPECT_EQ(mostSounds > 8, test.busy && test.model == VoiceModel::Classic);

        // The first frame came after one buffer: the run starts 1024 frames
        // and the voices' look-ahead ahead of it; the render's file starts
        // on that first generation.
        ASSERT_EQ(first, 512u + 1024 + ahead);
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
        Engine engine(StartValues(), shippedPalette());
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
    Engine engine(StartValues(), shippedPalette());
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

}  // namespace
