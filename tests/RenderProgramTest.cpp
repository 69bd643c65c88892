#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "RenderRun.h"
#include "RunDirectory.h"
#include "ToneImages.h"
#include "engine/mix/Limiter.h"
#include "engine/time/SampleClock.h"
#include "preset/PatternFile.h"

namespace fs = std::filesystem;

namespace {

// The frames k steps at 240 ms take at the rate the run directory sets.
uint64_t framesAt240(uint64_t k)
{
    return SampleClock::framesOf(k, SampleClock::Pace::milliseconds(240, 22050));
}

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

// A shipped loop-mode song: two whole loops (16 steps at 240 ms, the pattern
// first, and the last step's sounds ringing on into a seventeenth), as a
// 16-bit stereo 22050 Hz WAV with sizes that add up, and nothing on either
// output.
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
    EXPECT_GT(wave.samples.size() / 2, framesAt240(16));
    EXPECT_LT(wave.samples.size() / 2, framesAt240(17));
    EXPECT_EQ(wave.fileSize, 44 + 2 * wave.samples.size());
    EXPECT_EQ(wave.riffSize, wave.fileSize - 8);
    EXPECT_TRUE(std::any_of(wave.samples.begin(), wave.samples.end(), [](int16_t v) { return v != 0; }));

    const RenderRun three(run.path, "presets/heartbeat.preset three.wav --generations 4");
    ASSERT_EQ(three.status, 0) << three.err;
    // The same generations give the same frames; the last one's snare
    // rings on past their span.
    const WaveFile shorter = readWaveFile((run.path / "three.wav").string());
    const size_t span = 2 * framesAt240(4);
    ASSERT_GT(shorter.samples.size(), span);
    EXPECT_TRUE(std::equal(shorter.samples.begin(), shorter.samples.begin() + span, wave.samples.begin()));
}

// A blinker at 120 beats a minute, loop off, its middle cell (alive in both
// phases) on the kick: a kick on every step.
void writeClickSong(const fs::path& path, const std::string& bpm = "120.0")
{
    std::string text = "gliderbeat preset 1\ntempo = [125]\nbpm = [" + bpm + "]\nsteps.per.beat = [4]\nswing = [50]\n"
                       "loop.mode = [0]\nloop.length = [8]\nsound.a = [color01 1-kick.wav]\ngrid = [\n";
    for (int row = 0; row < 26; ++row)
        text += row == 10 ? std::string(9, '.') + "OAO" + std::string(28, '.') + "\n" : std::string(40, '.') + "\n";
    std::ofstream(path) << text << "]\n";
}

// --bars 2 at 120 beats a minute is exactly 88,200 frames with the first
// kick at frame 0 (192,000 at 48,000 Hz, the kick still first); --loop keeps
// the length and adds what rings on past the two bars onto their start, so
// the file's end flows into its start.
TEST_F(RenderProgram, BarsAreExactAndALoopFoldsItsRingOutOntoItsStart)
{
    writeClickSong(run.path / "click.preset");
    const RenderRun bars(run.path, "click.preset bars.wav --bars 2");
    ASSERT_EQ(bars.status, 0) << bars.err;
    const WaveFile cut = readWaveFile((run.path / "bars.wav").string());
    ASSERT_EQ(cut.samples.size() / 2, 88200u);
    EXPECT_NE(cut.samples[0], 0);

    const RenderRun fast(run.path, "click.preset fast.wav --bars 2 --rate 48000");
    ASSERT_EQ(fast.status, 0) << fast.err;
    const WaveFile resampled = readWaveFile((run.path / "fast.wav").string());
    EXPECT_EQ(resampled.rate, 48000u);
    EXPECT_EQ(resampled.samples.size() / 2, 192000u);
    EXPECT_NE(resampled.samples[0], 0);

    const RenderRun whole(run.path, "click.preset whole.wav --generations 32");
    const RenderRun loop(run.path, "click.preset loop.wav --bars 2 --loop");
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(loop.status, 0) << loop.err;
    const WaveFile rung = readWaveFile((run.path / "whole.wav").string());
    const WaveFile looped = readWaveFile((run.path / "loop.wav").string());
    const size_t span = 2 * 88200;
    ASSERT_EQ(looped.samples.size(), span);
    ASSERT_GT(rung.samples.size(), span);
    std::vector<int32_t> folded(rung.samples.begin(), rung.samples.begin() + span);
    for (size_t i = span; i < rung.samples.size(); ++i)
        folded[i % span] += rung.samples[i];
    for (size_t i = 0; i < span; ++i)
        ASSERT_EQ(looped.samples[i], std::clamp(folded[i], -32768, 32767)) << i;
    EXPECT_NE(looped.samples, cut.samples);
}

// The render runs at config.ini's audio.rate, as the program does, and
// writes at it unless --rate says otherwise; a rate it cannot run at is
// said and the shipped one used.
TEST_F(RenderProgram, RunsAtTheRateOfTheRunDirectory)
{
    writeClickSong(run.path / "click.preset");
    struct Case {
        uint32_t set;
        uint32_t rate;
        const char* warning;
    };
    const Case cases[] = {
        {48000, 48000, ""},
        {44100, 44100, ""},
        {30000, 48000, "config.ini: audio.rate = [30000] is not 22050, 44100 or 48000, using 48000"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.set);
        RunDirectory::setRate(test.set);
        const RenderRun bars(run.path, "click.preset bars.wav --bars 2");
        ASSERT_EQ(bars.status, 0) << bars.err;
        EXPECT_NE(bars.err.find(test.warning), std::string::npos) << bars.err;
        const WaveFile wave = readWaveFile((run.path / "bars.wav").string());
        EXPECT_EQ(wave.rate, test.rate);
        EXPECT_EQ(wave.samples.size() / 2, 4 * test.rate) << "two bars of 2 s";
        EXPECT_NE(wave.samples[0], 0);
    }
}

// A song of one rhythm stamp: pattern's top-left cell at row 10, column 10
// on the kick, loop mode on at loop loop, one step every half second, so
// that each kick has died away before the next step.
void writeStampSong(const fs::path& path, const Pattern& pattern, uint32_t loop)
{
    std::vector<std::string> rows(26, std::string(40, '.'));
    for (uint32_t r = 0; r < pattern.height; ++r)
        for (uint32_t c = 0; c < pattern.width; ++c)
            if (pattern.alive[r * pattern.width + c] != 0)
                rows[10 + r][10 + c] = 'O';
    rows[10][10] = rows[10][10] == 'O' ? 'A' : 'a';
    std::string text = "gliderbeat preset 1\ntempo = [500]\nbpm = [120.0]\nsteps.per.beat = [1]\nswing = [50]\n"
                       "loop.mode = [1]\nloop.length = [" + std::to_string(loop) +
                       "]\nsound.a = [color01 1-kick.wav]\ngrid = [\n";
    for (const std::string& row : rows)
        text += row + "\n";
    std::ofstream(path) << text << "]\n";
}

// Each shipped rhythm stamp, put on a kick in loop mode, sounds on exactly
// the steps its name gives ("steps-1-5-of-8", "kick-1-5-9-13-of-16"), in
// both loops rendered.
TEST_F(RenderProgram, EachRhythmStampSoundsOnTheStepsItsNameSays)
{
    const std::regex named("(?:steps|kick|clap|hat)((?:-[0-9]+)+)-of-([0-9]+)\\.cells");
    size_t stamps = 0;
    for (const auto& entry : fs::directory_iterator(run.path / "presets/rhythms")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(name, match, named));
        const uint32_t loop = static_cast<uint32_t>(std::stoul(match[2]));
        std::vector<double> expected;
        for (uint32_t pass = 0; pass < 2; ++pass) {
            std::istringstream steps(match[1].str());
            std::string step;
            while (std::getline(steps, step, '-'))
                if (!step.empty())
                    expected.push_back((pass * loop + std::stoul(step) - 1) * 500.0);
        }
        const Result<Pattern> pattern = PatternFile::load(entry.path().string(), 40, 26);
        ASSERT_TRUE(pattern) << pattern.error();
        writeStampSong(run.path / "stamp.preset", pattern.value(), loop);
        const RenderRun render(run.path, "stamp.preset stamp.wav --generations " + std::to_string(2 * loop));
        ASSERT_EQ(render.status, 0) << render.err;
        const WaveFile wave = readWaveFile((run.path / "stamp.wav").string());
        const std::vector<double> onsets = findOnsets(wave.samples, 100.0);
        ASSERT_EQ(onsets.size(), expected.size());
        for (size_t i = 0; i < onsets.size(); ++i)
            EXPECT_NEAR(onsets[i], expected[i], 1.0) << "kick " << i;
        ++stamps;
    }
    EXPECT_GE(stamps, 10u);
}

// A Standard MIDI File read back: its header's fields, the tempo and the
// channel messages of its one track with their ticks.
struct MidiFileRead {
    struct Message {
        uint64_t tick;
        uint8_t status, data1, data2;
    };

    explicit MidiFileRead(const std::string& bytes) : b(bytes)
    {
        if (b.size() < 22 || b.compare(0, 4, "MThd") != 0 || number(4, 4) != 6 || b.compare(14, 4, "MTrk") != 0)
            return;
        format = number(8, 2);
        tracks = number(10, 2);
        division = number(12, 2);
        const size_t end = 22 + number(18, 4);
        sizesAddUp = end == b.size();
        uint64_t tick = 0;
        for (size_t at = 22; at < end && at < b.size();) {
            uint64_t delta = 0;
            while (byte(at) & 0x80)
                delta = (delta << 7) | (byte(at++) & 0x7F);
            delta = (delta << 7) | byte(at++);
            tick += delta;
            const uint8_t status = byte(at);
            if (status == 0xFF) {
                const uint8_t type = byte(at + 1);
                const size_t length = byte(at + 2);
                if (type == 0x51)
                    tempo = static_cast<uint32_t>(number(at + 3, 3));
                if (type == 0x58 && length == 4)
                    timeSignature = {byte(at + 3), byte(at + 4), byte(at + 5), byte(at + 6)};
                if (type == 0x2F) {
                    endOfTrack = true;
                    endTick = tick;
                }
                at += 3 + length;
            } else {
                messages.push_back(Message{tick, status, byte(at + 1), byte(at + 2)});
                at += 3;
            }
        }
    }

    uint8_t byte(size_t at) const { return at < b.size() ? static_cast<uint8_t>(b[at]) : 0; }
    uint64_t number(size_t at, size_t count) const
    {
        uint64_t value = 0;
        for (size_t k = 0; k < count; ++k)
            value = (value << 8) | byte(at + k);
        return value;
    }

    std::string b;
    uint64_t format = 99, tracks = 0, division = 0;
    uint32_t tempo = 0;
    std::vector<uint8_t> timeSignature;
    uint64_t endTick = 0;
    bool sizesAddUp = false, endOfTrack = false;
    std::vector<Message> messages;
};

// --midi writes the render's notes beside the WAV: format 0, 96 ticks a
// quarter note, the song's 120 bpm as 500,000 microseconds a beat, a kick
// on channel 10 every sixteenth (24 ticks) from tick 0, each note off
// half a step (12 ticks) later; the WAV is the one a render without it
// writes.
TEST_F(RenderProgram, MidiFileHoldsTheRendersNotesInTicks)
{
    writeClickSong(run.path / "click.preset");
    const RenderRun plain(run.path, "click.preset plain.wav --bars 1");
    const RenderRun both(run.path, "click.preset click.wav --bars 1 --midi click.mid");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.err, "");
    EXPECT_EQ(RenderRun::read(run.path / "click.wav"), RenderRun::read(run.path / "plain.wav"));
    const MidiFileRead file(RenderRun::read(run.path / "click.mid"));
    EXPECT_EQ(file.format, 0u);
    EXPECT_EQ(file.tracks, 1u);
    EXPECT_EQ(file.division, 96u);
    EXPECT_EQ(file.tempo, 500000u);
    EXPECT_TRUE(file.sizesAddUp);
    EXPECT_TRUE(file.endOfTrack);
    EXPECT_EQ(file.timeSignature, (std::vector<uint8_t>{4, 2, 24, 8}));
    EXPECT_EQ(file.endTick, 384u) << "the bar line, not the last note-off";
    ASSERT_EQ(file.messages.size(), 32u);
    for (size_t n = 0; n < 16; ++n) {
        const MidiFileRead::Message& on = file.messages[2 * n];
        const MidiFileRead::Message& off = file.messages[2 * n + 1];
        EXPECT_EQ(on.tick, 24 * n) << n;
        EXPECT_EQ(on.status, 0x99);
        EXPECT_EQ(on.data1, 36);
        EXPECT_EQ(on.data2, 106);  // 0 dB, one cell
        EXPECT_EQ(off.tick, 24 * n + 12) << n;
        EXPECT_EQ(off.status, 0x89);
        EXPECT_EQ(off.data1, 36);
    }
}

// Each note's velocity follows its sound's level and the cells it sounds
// from: a blinker whose three cells carry the kick at -3 dB sounds from
// three cells (-0.6 dB, velocity 105) and from one (101) in turn; eight
// bars end on tick 3,072 whatever the last note-off's tick.
TEST_F(RenderProgram, MidiVelocitiesFollowTheCellsAndTheLevel)
{
    std::string text = "gliderbeat preset 1\ntempo = [125]\nbpm = [120.0]\nsteps.per.beat = [4]\nswing = [50]\n"
                       "loop.mode = [0]\nloop.length = [8]\nsound.a = [color01 1-kick.wav]\nsound.a.level = [-3]\ngrid = [\n";
    for (int row = 0; row < 26; ++row)
        text += row == 10 ? std::string(9, '.') + "AAA" + std::string(28, '.') + "\n" : std::string(40, '.') + "\n";
    std::ofstream(run.path / "cells.preset") << text << "]\n";
    const RenderRun render(run.path, "cells.preset cells.wav --bars 8 --midi cells.mid");
    ASSERT_EQ(render.status, 0) << render.err;
    const MidiFileRead file(RenderRun::read(run.path / "cells.mid"));
    ASSERT_EQ(file.messages.size(), 2u * 128);
    for (size_t n = 0; n < 128; ++n)
        ASSERT_EQ(file.messages[2 * n].data2, n % 2 == 0 ? 105 : 101) << n;
    EXPECT_EQ(file.endTick, 3072u);
    EXPECT_LT(file.messages.back().tick, 3072u);
}

// The largest value of a WAV file's samples.
int peakOf(const fs::path& path)
{
    const WaveFile wave = readWaveFile(path.string());
    int peak = 0;
    for (const int16_t value : wave.samples)
        peak = std::max(peak, std::abs(int{value}));
    return peak;
}

// --stems writes a WAV a sound the cells carry, named by its number and
// sample, as long and at the rate of the mix; at master level 0 dB, where
// the limiter leaves a quiet mix alone, the stems add up to the mix within
// a step a stem.
TEST_F(RenderProgram, StemsAddUpToTheMix)
{
    std::string config = RenderRun::read(run.path / "config.ini");
    const size_t at = config.find("master.level = [");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, config.find(']', at) + 1 - at, "master.level = [0]");
    std::ofstream(run.path / "config.ini", std::ios::trunc) << config;
    std::string text = "gliderbeat preset 1\ntempo = [125]\nbpm = [120.0]\nsteps.per.beat = [4]\nswing = [50]\n"
                       "loop.mode = [0]\nloop.length = [8]\nsound.a = [color01 1-kick.wav]\n"
                       "sound.b = [color03 3-hat.wav]\nsound.b.pan = [-60]\ngrid = [\n";
    for (int row = 0; row < 26; ++row)
        text += row == 10 ? std::string(9, '.') + "OAO" + std::string(8, '.') + "BBB" + std::string(17, '.') + "\n"
                          : std::string(40, '.') + "\n";
    std::ofstream(run.path / "two.preset") << text << "]\n";
    for (const std::string options : {"", " --rate 44100", " --bars 1 --loop"}) {
        SCOPED_TRACE(options);
        fs::remove_all(run.path / "stems");
        const RenderRun render(run.path, "two.preset two.wav --stems stems" + options);
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_EQ(filesIn(run.path / "stems"), (std::vector<std::string>{"01-1-kick.wav", "02-3-hat.wav"}));
        const WaveFile mix = readWaveFile((run.path / "two.wav").string());
        const WaveFile kick = readWaveFile((run.path / "stems/01-1-kick.wav").string());
        const WaveFile hat = readWaveFile((run.path / "stems/02-3-hat.wav").string());
        ASSERT_EQ(kick.samples.size(), mix.samples.size());
        ASSERT_EQ(hat.samples.size(), mix.samples.size());
        EXPECT_EQ(kick.rate, mix.rate);
        int worst = 0;
        for (size_t i = 0; i < mix.samples.size(); ++i)
            worst = std::max(worst, std::abs(kick.samples[i] + hat.samples[i] - mix.samples[i]));
        EXPECT_LE(worst, 2);
        EXPECT_GT(peakOf(run.path / "stems/02-3-hat.wav"), 100);
    }
}

// master.level in config.ini sets the tracks' level for every render,
// whatever its options: each peak is the plain render's, far below the
// peak at the shipped level.
TEST_F(RenderProgram, TheMasterLevelHoldsWhateverTheOptions)
{
    writeClickSong(run.path / "click.preset");
    const RenderRun loud(run.path, "click.preset loud.wav");
    ASSERT_EQ(loud.status, 0) << loud.err;
    std::string text = RenderRun::read(run.path / "config.ini");
    const size_t at = text.find("master.level = [");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find(']', at) + 1 - at, "master.level = [-24]");
    std::ofstream(run.path / "config.ini", std::ios::trunc) << text;
    const RenderRun plain(run.path, "click.preset plain.wav");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const int peak = peakOf(run.path / "plain.wav");
    ASSERT_LT(peak, peakOf(run.path / "loud.wav") / 4);
    for (const std::string options : {"--bars 1", "--rate 44100", "--loop", "--bars 1 --loop --rate 48000"}) {
        SCOPED_TRACE(options);
        const RenderRun render(run.path, "click.preset shaped.wav " + options);
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_NEAR(peakOf(run.path / "shaped.wav"), peak, peak / 10);
    }
}

// A WAV too long for its 32-bit sizes is refused before anything is
// rendered, naming what makes it so: the bars and the tempo in beats a
// minute, and the rate that takes it past 4 GiB.
TEST_F(RenderProgram, AWaveTooLongIsRefusedUpFront)
{
    writeClickSong(run.path / "slow.preset", "20.0");
    fs::create_directory(run.path / "out");
    const std::pair<std::string, std::string> cases[] = {
        {"--bars 100000", "--bars 100000 at 20 BPM is too long for a WAV file at 22050 Hz"},
        {"--bars 1865 --rate 48000", "--bars 1865 at 20 BPM is too long for a WAV file at 48000 Hz"},
        {"--bars 3700 --rate 44100 --loop", "--bars 3700 at 20 BPM is too long for a WAV file at 44100 Hz"},
    };
    for (const auto& [options, said] : cases) {
        SCOPED_TRACE(options);
        const RenderRun render(run.path, "slow.preset out/a.wav " + options);
        EXPECT_EQ(render.status, 2);
        EXPECT_EQ(render.err, "gliderbeat-render: " + said + "\n");
        EXPECT_EQ(filesIn(run.path / "out"), std::vector<std::string>{});
    }
}

// The peak memory, in KiB, of a render run directly with arguments.
long renderMemory(const fs::path& directory, const std::vector<std::string>& arguments)
{
    const pid_t render = fork();
    if (render == 0) {
        std::vector<char*> argv{const_cast<char*>("gliderbeat-render")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (chdir(directory.c_str()) == 0)
            execv("./gliderbeat-render", argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(render, &status, 0, &usage) != render || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// A render streams to its file in blocks: 100 bars, looped and at 48,000 Hz
// (a 38 MB WAV), take no more memory than one bar but for a few MB.
TEST_F(RenderProgram, ALongRenderTakesNoMoreMemoryThanAShortOne)
{
    if (!std::string(GLIDERBEAT_LAUNCHER).empty())
        GTEST_SKIP() << "the render runs through " << GLIDERBEAT_LAUNCHER;
    writeClickSong(run.path / "click.preset");
    const long shortRender =
        renderMemory(run.path, {"click.preset", "short.wav", "--bars", "1", "--rate", "48000", "--loop"});
    const long longRender =
        renderMemory(run.path, {"click.preset", "long.wav", "--bars", "100", "--rate", "48000", "--loop"});
    ASSERT_GT(shortRender, 0);
    ASSERT_GT(longRender, 0);
    EXPECT_EQ(readWaveFile((run.path / "long.wav").string()).samples.size() / 2, 100u * 96000);
    EXPECT_LT(longRender - shortRender, 8 * 1024) << shortRender << " KiB for one bar, " << longRender << " for 100";
}

// Both outputs are checked before the render: a MIDI file that cannot be
// written leaves the WAV of the same name as it was.
TEST_F(RenderProgram, NeitherOutputIsReplacedWhenTheOtherCannotBeWritten)
{
    writeClickSong(run.path / "click.preset");
    std::ofstream(run.path / "a.wav") << "the old WAV";
    const std::pair<std::string, std::string> cases[] = {
        {"a.wav --midi nodir/a.mid", "couldn't write nodir/: no such file or directory"},
        {"a.wav --midi click.preset/a.mid", "couldn't write click.preset/: not a directory"},
        {"nodir/a.wav --midi a.mid", "couldn't write nodir/: no such file or directory"},
    };
    for (const auto& [arguments, said] : cases) {
        SCOPED_TRACE(arguments);
        const RenderRun render(run.path, "click.preset " + arguments + " --bars 1");
        EXPECT_EQ(render.status, 2);
        EXPECT_EQ(render.err, "gliderbeat-render: " + said + "\n");
        EXPECT_TRUE(RenderRun::read(run.path / "a.wav") == "the old WAV") << "a.wav was replaced";
        EXPECT_FALSE(fs::exists(run.path / "a.mid"));
    }
}

// A sample the song's cells name that samples/ lacks: one warning line,
// and the rest still plays.
TEST_F(RenderProgram, MissingSampleIsOneWarningAndStaysSilent)
{
    fs::remove(run.path / "samples/2-snare.wav");
    const RenderRun render(run.path, "presets/heartbeat.preset out.wav --generations 3");
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(lineCount(render.err), 1u) << render.err;
    EXPECT_NE(render.err.find("warning"), std::string::npos) << render.err;
    EXPECT_NE(render.err.find("2-snare.wav"), std::string::npos) << render.err;
    const WaveFile wave = readWaveFile((run.path / "out.wav").string());
    EXPECT_EQ(wave.samples.size() / 2, framesAt240(3));
}

// A sample that is there but cannot be read: one warning that names the
// file and the reason, not that it is missing, and the rest still plays.
TEST_F(RenderProgram, AnUnreadableSampleSaysWhyAndStaysSilent)
{
    // Two 12-bit values packed into three bytes a frame.
    std::ofstream(run.path / "samples/2-snare.wav", std::ios::binary) << std::string(
        "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x22\x56\0\0\x67\x02\x01\0\x03\0\x0c\0data\x08\0\0\0"
        "\1\2\3\4\5\6\7\x08", 52);
    const RenderRun render(run.path, "presets/heartbeat.preset out.wav --generations 3");
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(render.err,
              "gliderbeat-render: warning: samples/2-snare.wav: 12-bit packed PCM is not supported; its cells stay "
              "silent\n");
    const WaveFile wave = readWaveFile((run.path / "out.wav").string());
    EXPECT_EQ(wave.samples.size() / 2, framesAt240(3));
}

// A song of one sound on a blinker's steady middle: played for one
// generation, the sample sounds once.
void writeOneNoteSong(const fs::path& path, const std::string& sample)
{
    std::string text = "gliderbeat preset 1\ntempo = [500]\nloop.mode = [0]\nloop.length = [8]\nsound.a = [color01 " +
                       sample + "]\ngrid = [\n";
    for (int row = 0; row < 26; ++row)
        text += row == 10 ? std::string(9, '.') + "OAO" + std::string(28, '.') + "\n" : std::string(40, '.') + "\n";
    std::ofstream(path) << text << "]\n";
}

// A musician's sample in another format and at another rate renders at the
// engine's rate as the tone it holds, its images at least 70 dB down.
TEST_F(RenderProgram, SamplesOfEveryFormatRenderWithoutImages)
{
    struct Case {
        const char* name;
        int format;
        int rate;
    };
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100},
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 48000},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000},
    };
    const double tone = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SF_INFO info{};
        info.samplerate = c.rate;
        info.channels = 1;
        info.format = c.format;
        SNDFILE* file = sf_open((run.path / "samples" / c.name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> values(static_cast<size_t>(c.rate * 3 / 2));
        for (size_t n = 0; n < values.size(); ++n)
            values[n] = static_cast<float>(0.25 * std::sin(2 * std::acos(-1.0) * tone * n / c.rate));
        sf_writef_float(file, values.data(), static_cast<sf_count_t>(values.size()));
        sf_close(file);
        writeOneNoteSong(run.path / "tone.preset", c.name);
        const RenderRun render(run.path, "tone.preset tone-out.wav --generations 1");
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_EQ(render.err, "");
        const WaveFile wave = readWaveFile((run.path / "tone-out.wav").string());
        // The step lasts half a second; the window lies inside it.
        ASSERT_GE(wave.samples.size(), 2u * (1024 + 8192));
        EXPECT_GE(imagesBelowTone(asFloats(wave.samples), 1024, 8192, wave.rate, tone), 70.0);
    }
}

// --format writes 24-bit or float values, the same render as the 16-bit
// one value for value: silence stays digital silence.
TEST_F(RenderProgram, FormatsHoldTheSameRender)
{
    writeClickSong(run.path / "click.preset");
    const RenderRun plain(run.path, "click.preset s16.wav --bars 1");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const WaveFile s16 = readWaveFile((run.path / "s16.wav").string());
    for (const auto& [format, code] : {std::pair{"s24", SF_FORMAT_PCM_24}, std::pair{"f32", SF_FORMAT_FLOAT}}) {
        SCOPED_TRACE(format);
        const std::string name = std::string(format) + ".wav";
        const RenderRun render(run.path, "click.preset " + name + " --bars 1 --format " + format);
        ASSERT_EQ(render.status, 0) << render.err;
        SF_INFO info{};
        SNDFILE* file = sf_open((run.path / name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | code);
        EXPECT_EQ(info.samplerate, static_cast<int>(s16.rate));
        // Read as floats, both are the 16-bit values over 32768 exactly.
        std::vector<float> values(s16.samples.size());
        EXPECT_EQ(sf_read_float(file, values.data(), static_cast<sf_count_t>(values.size())),
                  static_cast<sf_count_t>(values.size()));
        sf_close(file);
        EXPECT_EQ(values, asFloats(s16.samples));
    }
}

// The render reads voices.mode from config.ini beside it, and a value it
// does not know is one warning and the tracks.
TEST_F(RenderProgram, ReadsTheVoiceModelFromConfigIni)
{
    std::string text;
    {
        std::ifstream in(run.path / "config.ini");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find("voices.mode = [tracks]");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen("voices.mode = [tracks]"), "voices.mode = [classic]");
    std::ofstream(run.path / "config.ini", std::ios::trunc) << text;
    const RenderRun classic(run.path, "presets/heartbeat.preset classic.wav");
    ASSERT_EQ(classic.status, 0) << classic.err;
    const size_t classicFrames = readWaveFile((run.path / "classic.wav").string()).samples.size() / 2;
    EXPECT_GT(classicFrames, framesAt240(16));
    EXPECT_LT(classicFrames, framesAt240(17));

    text.replace(at, std::strlen("voices.mode = [classic]"), "voices.mode = [loud]");
    std::ofstream(run.path / "config.ini", std::ios::trunc) << text;
    const RenderRun odd(run.path, "presets/heartbeat.preset odd.wav");
    ASSERT_EQ(odd.status, 0) << odd.err;
    EXPECT_EQ(odd.err, "gliderbeat-render: warning: config.ini: voices.mode = [loud] is not tracks or classic, "
                       "using tracks\n");
    const size_t oddFrames = readWaveFile((run.path / "odd.wav").string()).samples.size() / 2;
    EXPECT_GT(oddFrames, framesAt240(16));
    EXPECT_LT(oddFrames, framesAt240(17));
}

// --help answers on standard output; every mistake on the command line, a
// song that cannot be read and an output that cannot be written is one
// line on standard error, exit status 2, and no file, not even a temporary
// one, in the output's folder.
TEST_F(RenderProgram, HelpAndEveryFailure)
{
    std::ofstream(run.path / "broken.preset") << "gliderbeat preset 1\ntempo = [fast]\n";
    const std::string heartbeat = RenderRun::read(run.path / "presets/heartbeat.preset");
    const auto changed = [&heartbeat](const std::string& key, const std::string& value) {
        const size_t at = heartbeat.find(key + " = [");
        return heartbeat.substr(0, at) + key + " = [" + value + heartbeat.substr(heartbeat.find(']', at));
    };
    std::ofstream(run.path / "hb.txt") << heartbeat;
    std::ofstream(run.path / "long-loop.preset") << changed("loop.length", "4294967295");
    std::ofstream(run.path / "slow.preset") << changed("tempo", "2147483647");
    fs::create_directory(run.path / "out");
    fs::create_directory(run.path / "out/taken.wav");
    struct Case {
        const char* arguments;
        int status;
        const char* said;  // on standard error, or on standard output for status 0
    };
    const Case cases[] = {
        {"--help", 0, "usage: gliderbeat-render SONG OUT.wav [--generations N | --bars N] [--loop] [--rate HZ]"},
        {"presets/heartbeat.preset a.wav --bars 0", 2, "--bars takes a whole number from 1 to 100000, not '0'"},
        {"presets/heartbeat.preset a.wav --rate 96000", 2, "--rate takes 22050, 44100 or 48000, not '96000'"},
        {"presets/heartbeat.preset a.wav --format s8", 2, "--format takes s16, s24 or f32, not 's8'"},
        {"presets/heartbeat.preset a.wav --bars 2 --generations 3", 2,
         "--bars and --generations cannot both be given"},
        {"presets/heartbeat.preset out/a.wav --loud", 2, "unknown option '--loud'"},
        {"presets/heartbeat.preset out/a.wav --generations", 2, "--generations needs a number"},
        {"presets/heartbeat.preset out/a.wav --generations 0", 2, "--generations takes a whole number"},
        {"presets/heartbeat.preset out/a.wav --generations -3", 2, "--generations takes a whole number"},
        {"presets/heartbeat.preset out/a.wav --generations 2x", 2, "--generations takes a whole number"},
        {"presets/heartbeat.preset", 2, "want a song and an output file"},
        {"presets/heartbeat.preset out/a.wav out/b.wav", 2, "want only a song and an output file"},
        {"presets/missing.preset out/a.wav", 2, "presets/missing.preset"},
        {"broken.preset out/a.wav", 2, "couldn't load 'broken.preset': line 2"},
        {"presets/glider.cells out/a.wav", 2, "presets/glider.cells is a pattern, not a song"},
        {"hb.txt out/a.wav", 2, "hb.txt is neither a .preset song nor a .cells or .rle pattern"},
        {"long-loop.preset out/a.wav", 2,
         "loop.length = [4294967295] at tempo 240 is too long for a WAV file: two whole loops are played"},
        {"presets/heartbeat.preset out/a.wav --generations 10000000", 2,
         "--generations 10000000 at tempo 240 is too long for a WAV file"},
        {"slow.preset out/a.wav", 2, "the song at tempo 2147483647 is too long for a WAV file"},
        {"presets/heartbeat.preset nowhere/a.wav", 2, "couldn't write nowhere/: no such file or directory"},
        {"presets/heartbeat.preset out/taken.wav", 2, "won't write over out/taken.wav: it is a folder"},
        {"presets/heartbeat.preset out/a.wav --midi", 2, "--midi needs a file name"},
        {"presets/heartbeat.preset out/a.wav --midi -", 2, "writes no MIDI file to standard output"},
        {"presets/heartbeat.preset out/a.wav --midi out/a.wav", 2,
         "won't write the MIDI file over out/a.wav: it is the WAV file"},
        {"presets/heartbeat.preset out/a.wav --midi out/taken.wav", 2,
         "won't write over out/taken.wav: it is a folder"},
        {"presets/heartbeat.preset out/a.wav --midi presets/heartbeat.preset", 2,
         "won't write over presets/heartbeat.preset: it is the song itself"},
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

// The WAV goes only to a new file or over a regular one, never over the song
// and never through or over anything else: each of these is one line, exit
// status 2, and what stood there is as it was.
TEST_F(RenderProgram, RefusesOutputsThatAreNoRegularFileOrTheSongItself)
{
    const fs::path song = run.path / "presets/heartbeat.preset";
    const std::string text = RenderRun::read(song);
    fs::create_directory(run.path / "out");
    fs::create_hard_link(song, run.path / "out/same.preset");
    ASSERT_EQ(mkfifo((run.path / "out/pipe.wav").c_str(), 0644), 0);
    fs::create_symlink("../presets/heartbeat.preset", run.path / "out/link.wav");
    fs::create_directory_symlink("../presets", run.path / "out/folder-link.wav");
    fs::create_symlink("nowhere.wav", run.path / "out/dangling.wav");
    fs::create_directory(run.path / "out/folder.wav");
    const std::pair<std::string, std::string> cases[] = {
        {"presets/heartbeat.preset", "won't write over presets/heartbeat.preset: it is the song itself"},
        {"out/same.preset", "won't write over out/same.preset: it is the song itself"},
        {"out/pipe.wav", "won't write over out/pipe.wav: it is a named pipe"},
        {"out/link.wav", "won't write over out/link.wav: it is a symbolic link"},
        {"out/folder-link.wav", "won't write over out/folder-link.wav: it is a symbolic link"},
        {"out/dangling.wav", "won't write over out/dangling.wav: it is a symbolic link"},
        {"out/folder.wav", "won't write over out/folder.wav: it is a folder"},
        {"/dev/null", "won't write over /dev/null: it is a device"},
        {"-", "writes no WAV to standard output; name a file (./- for one named -)"},
    };
    const std::vector<std::string> before = filesIn(run.path / "out");
    for (const auto& [out, said] : cases) {
        SCOPED_TRACE(out);
        const RenderRun render(run.path, "presets/heartbeat.preset " + out);
        EXPECT_EQ(render.status, 2);
        EXPECT_EQ(render.err, "gliderbeat-render: " + said + "\n");
        EXPECT_EQ(RenderRun::read(song), text);
        EXPECT_EQ(filesIn(run.path / "out"), before);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(run.path / "out/pipe.wav")));
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        EXPECT_FALSE(fs::exists(run.path / "-"));
    }
    // Written as a file of that name, "-" is just a name.
    const RenderRun dash(run.path, "presets/heartbeat.preset ./- --generations 1");
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_TRUE(fs::is_regular_file(run.path / "-"));
}

// Ctrl+C, SIGTERM or SIGHUP while the WAV is written: the program ends by
// the signal, and neither its temporary file nor a WAV is left; what a
// render killed outright left goes at the next render into that folder.
TEST_F(RenderProgram, ASignalMidRenderLeavesNothingBehind)
{
    // The render is started directly, to signal its own process; a build
    // for another machine runs only through its emulator.
    if (!std::string(GLIDERBEAT_LAUNCHER).empty())
        GTEST_SKIP() << "the render runs through " << GLIDERBEAT_LAUNCHER;
    fs::create_directory(run.path / "out");
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string stale = "gliderbeat-" + std::to_string(ended) + "-k3Xq9Z.tmp";
    std::ofstream(run.path / "out" / stale) << "half a WAV";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t render = fork();
        if (render == 0) {
            if (chdir(run.path.c_str()) == 0)
                execl("./gliderbeat-render", "gliderbeat-render", "presets/heartbeat.preset", "out/long.wav",
                      "--generations", "150000", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The signal comes as soon as the render's temporary file is there.
        const std::string writing = "gliderbeat-" + std::to_string(render) + "-";
        const auto started = [&] {
            const std::vector<std::string> names = filesIn(run.path / "out");
            return std::any_of(names.begin(), names.end(),
                               [&](const std::string& name) { return name.rfind(writing, 0) == 0; });
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!started() && std::chrono::steady_clock::now() < deadline) {
        }
        kill(render, signal);
        int status = 0;
        ASSERT_EQ(waitpid(render, &status, 0), render);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(filesIn(run.path / "out"), std::vector<std::string>{});
    }
}

}  // namespace
