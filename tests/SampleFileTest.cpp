#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToneImages.h"
#include "TemporaryDirectory.h"
#include "audio/RateConverter.h"
#include "audio/SampleFile.h"

namespace {

namespace fs = std::filesystem;

const double pi = std::acos(-1.0);

// Writes frames of a sine of frequency at amplitude (full scale 1) to path
// in format, every channel the same tone scaled by its number (1, 2, ...)
// over the channel count, so that a fold to stereo can be told apart.
void writeTone(const fs::path& path, int format, int rate, int channels, sf_count_t frames, double frequency,
               double amplitude)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<double> values(static_cast<size_t>(frames * channels));
    for (sf_count_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            values[static_cast<size_t>(n * channels + c)] =
                amplitude * (c + 1) / channels * std::sin(2 * pi * frequency * static_cast<double>(n) / rate);
    EXPECT_EQ(sf_writef_double(file, values.data(), frames), frames);
    sf_close(file);
}

// The largest value of one channel of interleaved stereo.
double peakOf(const std::vector<int16_t>& frames, size_t channel)
{
    int peak = 0;
    for (size_t i = channel; i < frames.size(); i += 2)
        peak = std::max(peak, std::abs(int{frames[i]}));
    return peak / 32768.0;
}

class SampleFileTest : public testing::Test {
protected:
    TemporaryDirectory temporary;
    const fs::path& root = temporary.path;
};

// Every kind of file a musician's kit holds becomes stereo at the rate
// asked for, as long as it lasted, the tone at its level: mono on both
// sides, more channels folded in.
TEST_F(SampleFileTest, ReadsEveryFormatIntoStereoAtTheRate)
{
    struct Case {
        const char* name;
        int format;
        int rate;
        int channels;
        uint32_t target;
        double left, right;  // the expected peaks
        double tolerance;
    };
    // Three channels: the first on the left, the second on the right, the
    // third (at 0.5) on both 3 dB down.
    const double third = 0.5 / 3;
    const double folded = 0.5 * 0.7071;
    const Case cases[] = {
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, 22050, 0.5, 0.5, 0.02},
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 48000, 0.25, 0.5, 0.01},
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 22050, 0.25, 0.5, 0.01},
        {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 1, 48000, 0.5, 0.5, 0.01},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 44100, 0.25, 0.5, 0.01},
        {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 48000, 1, 48000, 0.5, 0.5, 0.01},
        {"extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 48000, 2, 48000, 0.25, 0.5, 0.01},
        {"three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 3, 48000, third + folded, 2 * third + folded, 0.01},
        {"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 48000, 2, 44100, 0.25, 0.5, 0.01},
        {"s16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 48000, 0.5, 0.5, 0.01},
        {"s24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 2, 48000, 0.25, 0.5, 0.01},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 48000, 0.25, 0.5, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sf_count_t frames = c.rate / 2;
        writeTone(root / c.name, c.format, c.rate, c.channels, frames, 1000, 0.5);
        const Result<std::vector<int16_t>> loaded = SampleFile::load((root / c.name).string(), c.target);
        ASSERT_TRUE(loaded) << loaded.error();
        const std::vector<int16_t>& stereo = loaded.value();
        EXPECT_EQ(stereo.size(), 2 * RateConverter::framesAt(static_cast<uint64_t>(frames), c.rate, c.target));
        EXPECT_NEAR(peakOf(stereo, 0), c.left, c.tolerance);
        EXPECT_NEAR(peakOf(stereo, 1), c.right, c.tolerance);
    }
}

// A 16-bit file at the rate asked for is taken value for value: the
// shipped samples play exactly as recorded.
TEST_F(SampleFileTest, SixteenBitsAtTheRateAreKeptExactly)
{
    const std::vector<int16_t> values = {0, 1, -1, 32767, -32768, 12345, -23456, 7};
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const fs::path path = root / "exact.wav";
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_short(file, values.data(), 4);
    sf_close(file);
    const Result<std::vector<int16_t>> loaded = SampleFile::load(path.string(), 22050);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded.value(), values);
}

// A 15 kHz tone converted from the musician's rate to 48 or 44.1 kHz keeps
// every image and alias at least 70 dB below it.
TEST_F(SampleFileTest, ConversionLeavesNoImagesOfAHighTone)
{
    struct Case {
        const char* name;
        int format;
        int rate;
    };
    const Case cases[] = {
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000},
        {"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 48000},
    };
    for (const Case& c : cases) {
        writeTone(root / c.name, c.format, c.rate, 1, c.rate, 15000, 0.5);
        for (uint32_t target : {48000u, 44100u}) {
            SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(target));
            const Result<std::vector<int16_t>> loaded = SampleFile::load((root / c.name).string(), target);
            ASSERT_TRUE(loaded) << loaded.error();
            const std::vector<float> values = asFloats(loaded.value());
            ASSERT_GE(values.size(), 2u * (4096 + 16384));
            EXPECT_GE(imagesBelowTone(values, 4096, 16384, target, 15000), 70.0);
        }
    }
}

// What cannot become a sample says why in one line's words, and nothing
// is read past a file's end or its size cap.
TEST_F(SampleFileTest, NamesWhyAFileIsNoSample)
{
    fs::create_directory(root / "folder");
    std::ofstream(root / "empty.wav");
    std::ofstream(root / "text.wav") << "kick drum, not a sound\n";
    writeTone(root / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1000, 1, 61000, 100, 0.5);
    writeTone(root / "cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 22050, 100, 0.5);
    fs::resize_file(root / "cut.wav", 30);
    // 12-bit values packed two to three bytes.
    std::ofstream(root / "packed.wav", std::ios::binary) << std::string(
        "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x22\x56\0\0\x67\x02\x01\0\x03\0\x0c\0data\x08\0\0\0"
        "\1\2\3\4\5\6\7\x08", 52);
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.wav", "no such file or directory"},
        {"folder", "it is not a regular file"},
        {"empty.wav", "not a sound file that can be read (WAV, AIFF, FLAC or Ogg Vorbis)"},
        {"text.wav", "not a sound file that can be read (WAV, AIFF, FLAC or Ogg Vorbis)"},
        {"long.wav", "it lasts 61.0 s, longer than the 60 s a sample may"},
        {"cut.wav", "it cannot be read: Error in WAV file. No 'data' chunk marker."},
        {"packed.wav", "12-bit packed PCM is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<int16_t>> loaded = SampleFile::load((root / c.name).string(), 22050);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), c.reason);
    }
}

// Block by block, the converter gives what it gives in one go, and as many
// frames as the rates make of the input.
TEST(RateConverter, BlocksGiveWhatOneGoGives)
{
    std::vector<float> input(2 * 10007);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    for (const auto& [from, to] : {std::pair{22050u, 48000u}, std::pair{48000u, 44100u}, std::pair{44100u, 22050u}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        std::vector<float> whole;
        RateConverter once(from, to);
        ASSERT_TRUE(once.convert(input.data(), input.size() / 2, true, whole));
        EXPECT_EQ(whole.size(), 2 * RateConverter::framesAt(input.size() / 2, from, to));
        std::vector<float> blocks;
        RateConverter often(from, to);
        for (size_t at = 0; at < input.size() / 2; at += 777) {
            const size_t count = std::min<size_t>(777, input.size() / 2 - at);
            ASSERT_TRUE(often.convert(input.data() + 2 * at, count, false, blocks));
        }
        ASSERT_TRUE(often.convert(nullptr, 0, true, blocks));
        EXPECT_EQ(blocks, whole);
    }
}

// A render at 48 kHz converted to 44.1 kHz keeps a 15 kHz tone's images
// at least 70 dB down.
TEST(RateConverter, ARenderAt48kHzTo44kHzLeavesNoImages)
{
    std::vector<float> input(2 * 48000);
    for (size_t n = 0; n < input.size() / 2; ++n)
        input[2 * n] = input[2 * n + 1] = static_cast<float>(0.5 * std::sin(2 * pi * 15000 * n / 48000.0));
    RateConverter converter(48000, 44100);
    std::vector<float> output;
    ASSERT_TRUE(converter.convert(input.data(), input.size() / 2, true, output));
    EXPECT_GE(imagesBelowTone(output, 4096, 16384, 44100, 15000), 70.0);
}

}  // namespace
