/*
 * Runs a table of small in-memory WAV files, built from the WaveBytes helpers, through
 * WaveCheck::loadable and compares each verdict with the one in its row. Refusal is expected only
 * for input that opens as a WAV and has a bad format; Ogg, text and empty input must pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "WaveBytes.h"
#include "audio/WaveCheck.h"

namespace {

using namespace WaveBytes;

struct Case {
    const char* what;
    std::string bytes;
    bool loadable;
};

bool loadable(const std::string& bytes)
{
    // The length goes along explicitly because the bytes contain zeros; the empty row gives length
    // 0 with a pointer that is still not null.
    return WaveCheck::loadable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(WaveCheck, PassesWhatSdlConvertsAndStopsWhatWouldCrashIt)
{
    const std::string pcmMono = file(pcm(1, 22050, 16));
    // The cuts are counted in bytes: 22 of MS ADPCM's format keep the pair count of 7 but no
    // pairs, and 30 of pcmMono leave 10 of the 16 format bytes after 20 of headers. IMA's 505
    // samples are 1 + 63 * 8, while 500 leaves a remainder of 3.
    const Case cases[] = {
        {"16-bit mono PCM", pcmMono, true},
        {"8-bit stereo PCM at 44.1 kHz", file(pcm(2, 44100, 8)), true},
        {"6 channels at 8 kHz", file(pcm(6, 8000, 16)), true},
        {"format after LIST and fact chunks", file(pcm(1, 22050, 16), chunk("LIST", "INFO") + chunk("fact", "abcd")), true},
        {"header word WAVE instead of RIFF", "WAVE" + pcmMono.substr(4), true},
        {"MS ADPCM", file(msAdpcm()), true},
        {"IMA ADPCM", file(imaAdpcm()), true},
        {"no channels", file(pcm(0, 22050, 16)), false},
        {"256 channels, 0 in SDL's byte", file(format(1, 256, 22050, 512, 16)), false},
        {"3 channels", file(pcm(3, 22050, 16)), false},
        {"sample rate 0", file(pcm(1, 0, 16)), false},
        {"sample rate 50 Hz", file(pcm(1, 50, 16)), false},
        {"sample rate 4 GHz", file(pcm(1, 0xFFFFFFF0u, 16)), false},
        {"12 bits", file(pcm(1, 22050, 12)), false},
        {"MS ADPCM without block alignment", file(msAdpcm(0)), false},
        {"MS ADPCM blocks too short for their samples", file(msAdpcm(100)), false},
        {"MS ADPCM without coefficients", file(msAdpcm().substr(0, 22)), false},
        {"IMA ADPCM without block alignment", file(imaAdpcm(0)), false},
        {"IMA ADPCM samples not in groups of 8", file(imaAdpcm(256, 500)), false},
        {"unknown encoding", file(format(3, 1, 22050, 4, 32)), false},
        {"format chunk cut short", file(pcm(1, 22050, 16).substr(0, 12)), false},
        {"file ends inside the format chunk", pcmMono.substr(0, 30), false},
        {"data before the format", "RIFF" + littleEndian(100, 4) + "WAVE" + chunk("data", "xx"), false},
        {"Ogg Vorbis is the mixer's to judge", "OggS" + std::string(30, '\0'), true},
        {"text file", "not a sample\n", true},
        {"empty file", "", true},
    };
    // EXPECT lets the remaining rows run after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(loadable(c.bytes), c.loadable) << c.what;
}

}  // namespace
