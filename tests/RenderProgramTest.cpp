#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "RenderRun.h"
#include "RunDirectory.h"
#include "engine/SampleClock.h"

namespace fs = std::filesystem;

namespace {

size_t lineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every file in a folder, so that a left-over temporary file shows.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RenderProgram : public testing::Test {
protected:
    RunDirectory run;
};

// A shipped loop-mode song: two whole loops (16 generations at 240 ms, its
// sounds end within them), as a 16-bit stereo 22050 Hz WAV with sizes that
// add up, and nothing on either output.
TEST_F(RenderProgram, WritesTwoLoopsOfASongAsWave)
{
    const RenderRun render(run.path, "presets/heartbeat.preset heartbeat.wav");
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(render.out, "");
    EXPECT_EQ(render.err, "");
    const WaveFile wave = readWaveFile((run.path / "heartbeat.wav").string());
    EXPECT_EQ(wave.channels, 2);
    EXPECT_EQ(wave.rate, 22050u);
    EXPECT_EQ(wave.bits, 16);
    EXPECT_EQ(wave.samples.size() / 2, SampleClock::framesOf(16, 240));
    EXPECT_EQ(wave.fileSize, 44 + 2 * wave.samples.size());
    EXPECT_EQ(wave.riffSize, wave.fileSize - 8);
    EXPECT_TRUE(std::any_of(wave.samples.begin(), wave.samples.end(), [](int16_t v) { return v != 0; }));

    const RenderRun three(run.path, "presets/heartbeat.preset three.wav --generations 3");
    ASSERT_EQ(three.status, 0) << three.err;
    // The same generations give the same frames; the last one's snare
    // rings on past their span.
    const WaveFile shorter = readWaveFile((run.path / "three.wav").string());
    const size_t span = 2 * SampleClock::framesOf(3, 240);
    ASSERT_GT(shorter.samples.size(), span);
    EXPECT_TRUE(std::equal(shorter.samples.begin(), shorter.samples.begin() + span, wave.samples.begin()));
}

// A sample the song's cells name that samples/ lacks: one warning line,
// and the rest still plays.
TEST_F(RenderProgram, MissingSampleIsOneWarningAndStaysSilent)
{
    fs::remove(run.path / "samples/2-snare.wav");
    const RenderRun render(run.path, "presets/heartbeat.preset out.wav --generations 4");
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(lineCount(render.err), 1u) << render.err;
    EXPECT_NE(render.err.find("warning"), std::string::npos) << render.err;
    EXPECT_NE(render.err.find("2-snare.wav"), std::string::npos) << render.err;
    const WaveFile wave = readWaveFile((run.path / "out.wav").string());
    EXPECT_EQ(wave.samples.size() / 2, SampleClock::framesOf(4, 240));
}

// --help answers on standard output; every mistake on the command line, a
// song that cannot be read and an output that cannot be written is one
// line on standard error, exit status 2, and no file, not even a temporary
// one, in the output's folder.
TEST_F(RenderProgram, HelpAndEveryFailure)
{
    std::ofstream(run.path / "broken.preset") << "gliderbeat preset 1\ntempo = [fast]\n";
    fs::create_directory(run.path / "out");
    fs::create_directory(run.path / "out/taken.wav");
    struct Case {
        const char* arguments;
        int status;
        const char* said;  // on standard error, or on standard output for status 0
    };
    const Case cases[] = {
        {"--help", 0, "usage: gliderbeat-render SONG OUT.wav [--generations N]"},
        {"presets/heartbeat.preset out/a.wav --loud", 2, "unknown option '--loud'"},
        {"presets/heartbeat.preset out/a.wav --generations", 2, "--generations needs a number"},
        {"presets/heartbeat.preset out/a.wav --generations 0", 2, "--generations takes a whole number"},
        {"presets/heartbeat.preset out/a.wav --generations -3", 2, "--generations takes a whole number"},
        {"presets/heartbeat.preset out/a.wav --generations 2x", 2, "--generations takes a whole number"},
        {"presets/heartbeat.preset", 2, "want a song and an output file"},
        {"presets/heartbeat.preset out/a.wav out/b.wav", 2, "want only a song and an output file"},
        {"presets/missing.preset out/a.wav", 2, "presets/missing.preset"},
        {"broken.preset out/a.wav", 2, "couldn't load 'broken.preset': line 2"},
        {"presets/glider.cells out/a.wav", 2, "couldn't load 'presets/glider.cells': line 1"},
        {"presets/heartbeat.preset nowhere/a.wav", 2, "couldn't write nowhere/: no such file or directory"},
        {"presets/heartbeat.preset out/taken.wav", 2, "couldn't write out/taken.wav: is a directory"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments);
        const RenderRun render(run.path, test.arguments);
        EXPECT_EQ(render.status, test.status);
        const std::string& said = test.status == 0 ? render.out : render.err;
        EXPECT_NE(said.find(test.said), std::string::npos) << said;
        if (test.status != 0) {
            EXPECT_EQ(lineCount(render.err), 1u) << render.err;
            EXPECT_EQ(render.out, "");
        } else {
            EXPECT_EQ(render.err, "");
        }
        EXPECT_EQ(filesIn(run.path / "out"), std::vector<std::string>{"taken.wav"});
        EXPECT_TRUE(fs::is_directory(run.path / "out/taken.wav"));
    }
}

}  // namespace
