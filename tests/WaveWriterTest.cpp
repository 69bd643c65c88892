#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "ToneImages.h"
#include "TemporaryDirectory.h"
#include "audio/WaveWriter.h"
#include "engine/SongRender.h"

namespace {

// The stream's rate the render's frames come at.
constexpr uint32_t streamRate = AudioFormat::classicRate;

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
// memory, then cut and folded.
std::vector<int16_t> shapedInMemory(std::vector<int16_t> frames, const WaveWriter::Shape& shape)
{
    if (shape.loop)
        SongRender::foldTail(frames, shape.span);
    else if (shape.span != 0)
        frames.resize(static_cast<size_t>(2 * shape.span), 0);
    return frames;
}

// A rate the stream is not at, to convert to.
uint32_t otherRate()
{
    return streamRate == 48000 ? 44100 : 48000;
}

// Writes render block by block as shape says and reads the WAV back.
WaveFile written(const std::vector<int16_t>& render, const WaveWriter::Shape& shape)
{
    TemporaryDirectory temporary;
    const std::string path = (temporary.path / "out.wav").string();
    std::FILE* out = std::fopen(path.c_str(), "w+b");
    std::FILE* scratch = std::tmpfile();
    EXPECT_NE(out, nullptr);
    EXPECT_NE(scratch, nullptr);
    if (out == nullptr || scratch == nullptr)
        return {};
    WaveWriter wave(fileno(out), fileno(scratch), shape);
    const size_t frames = render.size() / 2;
    for (size_t at = 0; at < frames; at += 777) {
        const auto count = static_cast<uint32_t>(std::min<size_t>(777, frames - at));
        EXPECT_TRUE(wave.add(render.data() + 2 * at, count));
    }
    EXPECT_TRUE(wave.finish());
    std::fclose(out);
    std::fclose(scratch);
    return readWaveFile(path);
}

// A sine of frequency at the stream's rate, or at rate.
std::vector<int16_t> sine(size_t frames, double frequency, double rate = streamRate)
{
    std::vector<int16_t> samples(2 * frames);
    for (size_t n = 0; n < frames; ++n)
        samples[2 * n] = samples[2 * n + 1] =
            static_cast<int16_t>(std::lrint(16000 * std::sin(2 * std::acos(-1.0) * frequency * n / rate)));
    return samples;
}

// Written block by block, a render is the one shaped in memory, frame for
// frame: cut, padded when it ended early, folded once or round again when
// it rings on past more than a span; converted, it is as long as the rates
// make it.
TEST(WaveWriter, StreamsWhatAWholeRenderInMemoryGives)
{
    struct Case {
        const char* title;
        size_t frames;
        WaveWriter::Shape shape;
    };
    const uint32_t stream = streamRate;
    const Case cases[] = {
        {"all of it", 20000, {0, false, streamRate, stream}},
        {"cut", 20000, {12345, false, streamRate, stream}},
        {"padded", 5000, {12345, false, streamRate, stream}},
        {"folded", 20000, {12345, true, streamRate, stream}},
        {"folded round again", 20000, {4000, true, streamRate, stream}},
        {"all of it, converted", 20000, {0, false, streamRate, otherRate()}},
        {"cut, converted", 20000, {12345, false, streamRate, otherRate()}},
        {"folded, converted", 20000, {12345, true, streamRate, otherRate()}},
        {"folded round again, converted", 30000, {4001, true, streamRate, otherRate()}},
        {"nothing", 0, {0, false, streamRate, otherRate()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<int16_t> render = noise(c.frames);
        const WaveFile wave = written(render, c.shape);
        EXPECT_EQ(wave.rate, c.shape.rate);
        EXPECT_EQ(wave.fileSize, 44 + 2 * wave.samples.size());
        EXPECT_EQ(wave.riffSize, wave.fileSize - 8);
        const std::vector<int16_t> expected = shapedInMemory(render, c.shape);
        if (c.shape.rate == stream)
            EXPECT_EQ(wave.samples, expected);
        else
            EXPECT_EQ(wave.samples.size(), 2 * WaveWriter::framesAt(expected.size() / 2, streamRate, c.shape.rate));
    }
}

// Converted to another rate, a tone near the top of the stream's band
// keeps its images at least 70 dB down, and silence stays digital silence.
TEST(WaveWriter, ConversionLeavesNoImagesAndSilenceSilent)
{
    const double tone = streamRate * 0.23;  // 5 kHz at 22,050 Hz
    std::vector<int16_t> render = sine(streamRate, tone);
    render.insert(render.end(), 2 * 8192, 0);
    const WaveFile wave = written(render, {0, false, streamRate, otherRate()});
    ASSERT_GE(wave.samples.size(), 2u * (4096 + 16384));
    EXPECT_GE(imagesBelowTone(asFloats(wave.samples), 4096, 16384, otherRate(), tone), 70.0);
    const std::vector<int16_t> end(wave.samples.end() - 2 * 2048, wave.samples.end());
    EXPECT_EQ(end, std::vector<int16_t>(2 * 2048, 0));
}

// A loop converted is a loop: a tone of whole periods in the span comes
// out as the same tone at the new rate, with no seam where the end leads
// into the start.
TEST(WaveWriter, ALoopConvertsWithoutASeam)
{
    const size_t span = streamRate / 10;
    const double tone = 30 * 10.0;  // thirty periods in the span
    const WaveFile wave = written(sine(span, tone), {span, true, streamRate, otherRate()});
    const std::vector<int16_t> ideal = sine(WaveWriter::framesAt(span, streamRate, otherRate()), tone, otherRate());
    ASSERT_EQ(wave.samples.size(), ideal.size());
    int worst = 0;
    for (size_t i = 0; i < ideal.size(); ++i)
        worst = std::max(worst, std::abs(wave.samples[i] - ideal[i]));
    EXPECT_LE(worst, 3);
}

// The values asked for: 24-bit and float hold the 16-bit frames exactly,
// and a dithered 16-bit conversion differs from the plain one by about a
// step, never more than a few.
TEST(WaveWriter, WritesTheValuesAskedFor)
{
    const std::vector<int16_t> render = noise(3000);
    for (const auto& [values, format] : {std::pair{WaveWriter::Values::S24, SF_FORMAT_PCM_24},
                                         std::pair{WaveWriter::Values::F32, SF_FORMAT_FLOAT}}) {
        SCOPED_TRACE(format);
        TemporaryDirectory temporary;
        const std::string path = (temporary.path / "out.wav").string();
        std::FILE* out = std::fopen(path.c_str(), "w+b");
        std::FILE* scratch = std::tmpfile();
        ASSERT_TRUE(out != nullptr && scratch != nullptr);
        WaveWriter::Shape shape;
        shape.source = shape.rate = streamRate;
        shape.values = values;
        WaveWriter wave(fileno(out), fileno(scratch), shape);
        ASSERT_TRUE(wave.add(render.data(), 3000));
        ASSERT_TRUE(wave.finish());
        std::fclose(scratch);
        std::fclose(out);
        // Read as floats, both are the 16-bit values over 32768 exactly.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | format);
        EXPECT_EQ(info.frames, 3000);
        std::vector<float> read(render.size());
        EXPECT_EQ(sf_read_float(file, read.data(), static_cast<sf_count_t>(read.size())),
                  static_cast<sf_count_t>(read.size()));
        sf_close(file);
        EXPECT_EQ(read, asFloats(render));
    }
    const std::vector<int16_t> quiet = sine(4000, 440);
    WaveWriter::Shape plain{0, false, streamRate, otherRate()};
    WaveWriter::Shape dithered = plain;
    dithered.dither = true;
    const WaveFile a = written(quiet, plain);
    const WaveFile b = written(quiet, dithered);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    int changed = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        EXPECT_LE(std::abs(a.samples[i] - b.samples[i]), 2) << i;
        changed += a.samples[i] != b.samples[i];
    }
    EXPECT_GT(changed, static_cast<int>(a.samples.size() / 4));
}

}  // namespace
