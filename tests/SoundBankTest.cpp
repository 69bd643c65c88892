#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TemporaryDirectory.h"
#include "WaveBytes.h"
#include "app/Report.h"
#include "audio/SoundBank.h"
#include "support/DirectoryLister.h"

namespace {

namespace fs = std::filesystem;

// The parameters the program opens the mixer with.
const int frequency = 22050;
const uint16_t format = AUDIO_S16LSB;
const int outputChannels = 2;
const int chunkSize = 512;

void putLittleEndian(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A silent 22050 Hz 16-bit mono PCM WAV file of the given length.
void writeWav(const fs::path& path, int milliseconds)
{
    const uint32_t rate = 22050;
    const uint32_t dataBytes = rate * milliseconds / 1000 * 2;
    std::ofstream out(path, std::ios::binary);
    out << "RIFF";
    putLittleEndian(out, 36 + dataBytes, 4);
    out << "WAVEfmt ";
    putLittleEndian(out, 16, 4);        // format chunk size
    putLittleEndian(out, 1, 2);         // PCM
    putLittleEndian(out, 1, 2);         // mono
    putLittleEndian(out, rate, 4);
    putLittleEndian(out, rate * 2, 4);  // bytes per second
    putLittleEndian(out, 2, 2);         // bytes per frame
    putLittleEndian(out, 16, 2);        // bits per sample
    out << "data";
    putLittleEndian(out, dataBytes, 4);
    out << std::string(dataBytes, '\0');
}

// Runs each test in a fresh working directory, since the bank reads the
// relative directory "samples".
class SoundBankTest : public testing::Test {
protected:
    void SetUp() override { fs::current_path(root); }

    void TearDown() override
    {
        // The bank frees its samples before the mixer closes.
        bank.reset();
        Mix_CloseAudio();
        SDL_Quit();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::current_path(previous);
    }

    // Builds the bank, which prints nothing, and returns what the program
    // prints of it at start.
    std::string makeBank()
    {
        testing::internal::CaptureStdout();
        bank = std::make_unique<SoundBank>(lister, frequency, format, outputChannels, chunkSize);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        testing::internal::CaptureStdout();
        reportSamples(*bank);
        return testing::internal::GetCapturedStdout();
    }

    static std::vector<std::string> namesOf(const SoundBank& soundBank)
    {
        std::vector<std::string> names;
        for (const auto& [name, chunk] : soundBank.chunks) {
            names.push_back(name);
        }
        return names;
    }

    TemporaryDirectory temporary;
    const fs::path& root = temporary.path;
    const fs::path previous = fs::current_path();
    DirectoryLister lister;
    std::unique_ptr<SoundBank> bank;
};

TEST_F(SoundBankTest, LoadsEveryEntryInListingOrder)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    fs::create_directories("samples/loops");
    writeWav("samples/kick.wav", 200);
    writeWav("samples/Snare.wav", 200);
    writeWav("samples/.hidden.wav", 200);
    std::ofstream("samples/notes.txt") << "not a sample\n";
    fs::create_symlink("gone.wav", "samples/dangling.wav");

    EXPECT_EQ(makeBank(),
              "loading loops ...\n"
              "loading .hidden.wav ...\n"
              "loading dangling.wav ...\n"
              "loading kick.wav ...\n"
              "loading notes.txt ...\n"
              "loading Snare.wav ...\n");

    EXPECT_EQ(bank->frequency, frequency);
    EXPECT_EQ(bank->format, format);
    EXPECT_EQ(bank->channels, outputChannels);
    EXPECT_EQ(bank->chunkSize, chunkSize);
    EXPECT_EQ(namesOf(*bank),
              (std::vector<std::string>{".hidden.wav", "Snare.wav", "dangling.wav", "kick.wav", "loops", "notes.txt"}));
    EXPECT_NE(bank->chunks.at(".hidden.wav"), nullptr);
    EXPECT_NE(bank->chunks.at("Snare.wav"), nullptr);
    EXPECT_NE(bank->chunks.at("kick.wav"), nullptr);
    EXPECT_EQ(bank->chunks.at("dangling.wav"), nullptr);
    EXPECT_EQ(bank->chunks.at("loops"), nullptr);
    EXPECT_EQ(bank->chunks.at("notes.txt"), nullptr);
}

// The voices get a sample's frames by sound number: a sample that failed
// to load, one that is not there and no sound at all play nothing.
TEST_F(SoundBankTest, FramesByNumberAreEmptyWhereNothingLoaded)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    fs::create_directory("samples");
    writeWav("samples/long.wav", 20000);
    std::ofstream("samples/broken.wav") << "RIFF but not really";
    makeBank();
    const std::vector<SampleFrames> frames = bank->framesByNumber(
        {SoundCell{"a", "long.wav"}, SoundCell{"b", "broken.wav"}, SoundCell{"c", "unknown.wav"}});
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].count, 0u);
    EXPECT_NE(frames[1].frames, nullptr);
    EXPECT_GT(frames[1].count, 0u);
    EXPECT_EQ(frames[2].count, 0u);
    EXPECT_EQ(frames[3].count, 0u);
}

TEST_F(SoundBankTest, WithoutAudioDeviceEveryEntryIsAnnouncedWithoutSample)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    fs::create_directories("samples/loops");
    writeWav("samples/kick.wav", 200);

    EXPECT_EQ(makeBank(),
              "audio error\n"
              "loading loops ...\n"
              "loading kick.wav ...\n");
    EXPECT_EQ(namesOf(*bank), (std::vector<std::string>{"kick.wav", "loops"}));
    EXPECT_EQ(bank->chunks.at("kick.wav"), nullptr);
    EXPECT_EQ(bank->chunks.at("loops"), nullptr);
}

// The check before the mixer lets through every format SDL decodes, ADPCM
// included; only damaged ones are stopped (those run in a child process, in
// the strange files tests, since they crash SDL).
TEST_F(SoundBankTest, LoadsEveryWaveEncodingSdlDecodes)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    fs::create_directory("samples");
    std::ofstream("samples/pcm.wav", std::ios::binary) << WaveBytes::file(WaveBytes::pcm(2, 11025, 8));
    std::ofstream("samples/ms.wav", std::ios::binary) << WaveBytes::file(WaveBytes::msAdpcm());
    std::ofstream("samples/ima.wav", std::ios::binary)
        << WaveBytes::file(WaveBytes::imaAdpcm(), WaveBytes::chunk("fact", WaveBytes::littleEndian(505, 4)));
    makeBank();
    for (const char* name : {"pcm.wav", "ms.wav", "ima.wav"})
        EXPECT_NE(bank->chunks.at(name), nullptr) << name;
}

TEST_F(SoundBankTest, MissingSampleDirectoryLoadsNothing)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    EXPECT_EQ(makeBank(), "");
    EXPECT_TRUE(bank->chunks.empty());
}

}  // namespace
