#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "TemporaryDirectory.h"
#include "audio/WaveWriter.h"
#include "engine/SongRender.h"

namespace {

// Frames of noise loud enough that a fold clips.
std::vector<int16_t> noise(size_t frames)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-30000, 30000);
    std::vector<int16_t> samples(2 * frames);
    for (int16_t& sample : samples)
        sample = static_cast<int16_t>(value(random));
    return samples;
}

// What the render of frames gives when the whole of it is first held in
// memory, then cut, folded and resampled.
std::vector<int16_t> shapedInMemory(std::vector<int16_t> frames, const WaveWriter::Shape& shape)
{
    if (shape.loop)
        SongRender::foldTail(frames, shape.span);
    else if (shape.span != 0)
        frames.resize(static_cast<size_t>(2 * shape.span), 0);
    return SongRender::resample(frames, shape.source, shape.rate, shape.loop);
}

// Written block by block, a render is the one shaped in memory, frame for
// frame and at every rate: cut, padded when it ended early, folded once or
// round again when it rings on past more than a span.
TEST(WaveWriter, StreamsWhatAWholeRenderInMemoryGives)
{
    struct Case {
        const char* title;
        size_t frames;
        WaveWriter::Shape shape;
    };
    const Case cases[] = {
        {"all of it", 20000, {0, false, 22050, 22050}},
        {"cut", 20000, {12345, false, 22050, 22050}},
        {"padded", 5000, {12345, false, 22050, 22050}},
        {"folded", 20000, {12345, true, 22050, 22050}},
        {"folded round again", 20000, {4000, true, 22050, 22050}},
        {"all of it, converted", 20000, {0, false, 22050, 44100}},
        {"cut, converted", 20000, {12345, false, 22050, 48000}},
        {"folded, converted", 20000, {12345, true, 22050, 48000}},
        {"folded round again, converted", 30000, {4001, true, 22050, 44100}},
        {"nothing", 0, {0, false, 22050, 48000}},
        {"at 48 kHz, folded", 20000, {12345, true, 48000, 48000}},
        {"at 48 kHz, folded, converted down", 20000, {12345, true, 48000, 22050}},
        {"at 48 kHz, cut, converted down", 30000, {4001, false, 48000, 44100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TemporaryDirectory temporary;
        const std::string path = (temporary.path / "out.wav").string();
        std::FILE* out = std::fopen(path.c_str(), "w+b");
        std::FILE* scratch = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(scratch, nullptr);
        const std::vector<int16_t> render = noise(c.frames);
        WaveWriter wave(fileno(out), fileno(scratch), c.shape);
        for (size_t at = 0; at < c.frames; at += 777) {
            const auto count = static_cast<uint32_t>(std::min<size_t>(777, c.frames - at));
            ASSERT_TRUE(wave.add(render.data() + 2 * at, count));
        }
        ASSERT_TRUE(wave.finish());
        std::fclose(out);
        std::fclose(scratch);
        const WaveFile written = readWaveFile(path);
        EXPECT_EQ(written.rate, c.shape.rate);
        EXPECT_EQ(written.fileSize, 44 + 2 * written.samples.size());
        EXPECT_EQ(written.riffSize, written.fileSize - 8);
        const std::vector<int16_t> expected = shapedInMemory(render, c.shape);
        ASSERT_EQ(written.samples.size(), expected.size());
        EXPECT_EQ(written.samples, expected);
    }
}

}  // namespace
