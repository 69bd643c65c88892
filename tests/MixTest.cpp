#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "AudioCapture.h"
#include "CapturedSequencerWorld.h"
#include "EngineModes.h"
#include "audio/StreamMix.h"
#include "audio/StreamOutput.h"
#include "engine/SongRender.h"
#include "engine/edit/Buttons.h"
#include "engine/mix/VolumeRamp.h"
#include "engine/song/Song.h"
#include "preset/PresetFile.h"

namespace {

// What engine was made with, for another engine at its rate.
StartValues startOf(const Engine& engine)
{
    StartValues start;
    start.rate = engine.rate();
    return start;
}

// Starts sample on the output's voices at frame start, as a note of the
// engine's would.
void playAt(StreamOutput& output, SampleFrames sample, uint64_t start)
{
    output.setSamples({SampleFrames{}, sample});
    const NoteEvent note{1, 0, start};
    output.play(NoteBatch{&note, 1});
}

// Without a sound device no stream moves the clock: the milliseconds passed
// stand in for its frames, so that generations still come on time.
TEST(StreamOutputWithoutDevice, CountsTheTimePassedAsFrames)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    {
        StreamOutput output(VoiceModel::Tracks, TrackMixer::defaultMasterDb, 22050);
        EXPECT_FALSE(output.active());
        const uint64_t before = output.position();
        SDL_Delay(200);
        const uint64_t passed = output.position() - before;
        EXPECT_GE(passed, 200u * 22050 / 1000 - 22);  // SDL's milliseconds are whole
        EXPECT_LT(passed, 10u * 22050) << "not frames of 22,050 a second";
    }
    SDL_Quit();
}

// The same notes mixed by SDL alone in its buffers, and while the stream
// changes hands between SDL and JACK every other buffer, JACK mixing in its
// smaller slices: sample for sample the same stream. A driver that does not
// hold the stream leaves its buffer as it was.
TEST(StreamMix, ChangingHandsLeavesTheStreamAsOneDriverMixesIt)
{
    constexpr uint32_t bufferFrames = 1024;
    constexpr uint32_t buffers = 12;
    std::vector<int16_t> click(2 * 300);
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = static_cast<int16_t>((static_cast<int>(i % 97) - 48) * 100);
    const SampleFrames sample{click.data(), 300};
    const auto mixAll = [&](StreamMix& mix, bool handOver) {
        mix.setSamples({SampleFrames{}, sample});
        for (uint64_t frame : {2000u, 2500u, 5100u, 9000u}) {
            const NoteEvent note{1, 0, frame};
            mix.queue(NoteBatch{&note, 1});
        }
        std::vector<int16_t> stream;
        for (uint32_t buffer = 0; buffer < buffers; ++buffer) {
            const auto by = handOver && buffer % 2 == 1 ? StreamMix::Driver::Jack : StreamMix::Driver::Sdl;
            mix.driveBy(by);
            const uint32_t slice = by == StreamMix::Driver::Jack ? 256 : bufferFrames;
            for (uint32_t done = 0; done < bufferFrames; done += slice) {
                std::vector<int16_t> frames(2 * slice, 0);
                EXPECT_TRUE(mix.mix(by, frames.data(), slice));
                stream.insert(stream.end(), frames.begin(), frames.end());
            }
        }
        return stream;
    };
    StreamMix alone(VoiceModel::Tracks, TrackMixer::defaultMasterDb, 48000);
    StreamMix handedOver(VoiceModel::Tracks, TrackMixer::defaultMasterDb, 48000);
    const std::vector<int16_t> expected = mixAll(alone, false);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int16_t value) { return value != 0; }), 1000);
    EXPECT_EQ(mixAll(handedOver, true), expected);
    EXPECT_EQ(handedOver.position(), uint64_t{buffers} * bufferFrames);

    std::vector<int16_t> untouched(2 * 64, 7);
    handedOver.driveBy(StreamMix::Driver::Jack);
    EXPECT_FALSE(handedOver.mix(StreamMix::Driver::Sdl, untouched.data(), 64));
    EXPECT_EQ(untouched, std::vector<int16_t>(2 * 64, 7));
}

class CapturedPlaybackTest : public CapturedSequencerWorld {};

// A blinker on a song's own sound, stepped at tempo 200 by hand as the frame
// loop would: the clicks in the captured audio come 200 ms of the stream
// apart, across the advances that restore the loop too. The intervals are
// read at the capture's own rate, which sdl12-compat doubles.
TEST_F(CapturedPlaybackTest, BlinkerSoundsOncePerGeneration)
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    ASSERT_EQ(frequency, 22050);
    ASSERT_EQ(format, AUDIO_S16LSB);
    ASSERT_EQ(channels, 2);

    // A 20 ms square-wave click in the mixer's own format, so that silence
    // between clicks is exact.
    std::vector<Sint16> click(2 * 441);
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = (i / 2) % 50 < 25 ? 12000 : -12000;
    Mix_Chunk* chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(click.data()), static_cast<Uint32>(click.size() * 2));
    ASSERT_NE(chunk, nullptr);
    soundBank->chunks["click"] = chunk;

    Song song;
    song.table.push_back(SoundCell{"color01", "click"});
    for (uint32_t col = 9; col <= 11; ++col)
        song.cells[10][col] = 1;
    song.settings.loopLength = 3;  // a restore within the capture
    const std::pair<uint32_t, uint32_t> bothPhases[] = {{10, 9}, {10, 10}, {10, 11}, {9, 10}, {11, 10}};
    for (auto [row, col] : bothPhases)
        song.sounds[row][col] = 1;
    Engine& engine = sequencer->engine;
    engine.applySong(song);
    engine.start();

    // Six generations of the stream, however fast the driver writes it.
    const Uint32 begin = SDL_GetTicks();
    while (sequencer->output.position() < 6 * 4410 + 1024 && SDL_GetTicks() - begin < 10000) {
        sequencer->step();
        SDL_Delay(1);
    }
    Mix_CloseAudio();
    soundBank->chunks.erase("click");
    Mix_FreeChunk(chunk);

    const std::vector<double> found = findOnsets(readCapturedAudio(capturePath), 40.0, captureRate());
    ASSERT_GE(found.size(), 4u);
    std::vector<double> intervals;
    for (size_t i = 1; i < found.size(); ++i)
        intervals.push_back(found[i] - found[i - 1]);
    // The median, because the driver writes on a wall-clock pace: when its
    // thread is held up on a busy machine, one gap comes out short.
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    EXPECT_GE(median, 150);
    EXPECT_LE(median, 300);
}

// The volume stage works on the whole stream after the voices. A click of
// constant value played at level 4 comes out as the same click 16 dB down,
// every frame of it. The classic voices play the click as it is, so that
// nothing but the volume changes it.
class CapturedVolumeTest : public CapturedSequencerWorld {
protected:
    void configure(Settings& settings) override { settings.voiceModel = VoiceModel::Classic; }

    std::vector<int16_t> clickAtLevel(int level)
    {
        std::vector<Sint16> click(2 * 441, 10000);
        Mix_Chunk* chunk =
            Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(click.data()), static_cast<Uint32>(click.size() * 2));
        EXPECT_NE(chunk, nullptr);
        sequencer->output.setVolume(level);
        // Past the glide to the new level.
        SDL_Delay(100);
        playAt(sequencer->output, SoundBank::frames(chunk), sequencer->output.position() + 1024);
        SDL_Delay(300);
        Mix_CloseAudio();
        Mix_FreeChunk(chunk);
        return readCapturedAudio(capturePath);
    }
};

TEST_F(CapturedVolumeTest, ScalesTheWholeStream)
{
    if (!captureIsTheStream())
        GTEST_SKIP() << "the disk driver of sdl12-compat resamples the stream";
    const std::vector<int16_t> heard = clickAtLevel(4);
    const int16_t quieter = static_cast<int16_t>((10000 * VolumeRamp::gainOf(4) + 32768) >> 16);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), quieter), 2 * 441);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0), static_cast<std::ptrdiff_t>(heard.size()) - 2 * 441);
}

// A note whose frame the stream has passed when the audio thread takes it
// is skipped, never played late beside the next: of a click a frame late
// and one on time, only the one on time is heard.
class CapturedClassicVoices : public CapturedSequencerWorld {
protected:
    void configure(Settings& settings) override { settings.voiceModel = VoiceModel::Classic; }
};

TEST_F(CapturedClassicVoices, ANoteComingLateIsSkipped)
{
    if (!captureIsTheStream())
        GTEST_SKIP() << "the disk driver of sdl12-compat resamples the stream";
    StreamOutput& output = sequencer->output;
    ASSERT_TRUE(output.active());
    std::vector<Sint16> click(2 * 441, 10000);
    while (output.position() < 2048)
        SDL_Delay(5);
    const uint64_t now = output.position();
    output.setSamples({SampleFrames{}, SampleFrames{click.data(), 441}});
    const NoteEvent notes[] = {{1, 0, now - 1}, {1, 0, now + 4096}};
    output.play(NoteBatch{notes, 2});
    while (output.position() < now + 4096 + 441 + 1024)
        SDL_Delay(5);
    Mix_CloseAudio();
    const std::vector<int16_t> heard = readCapturedAudio(capturePath);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 10000), 2 * 441);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0), static_cast<std::ptrdiff_t>(heard.size()) - 2 * 441);
}

// One kick at every volume level from 8 down to 0, one after the other in
// one capture, each started well after the level was set: the peaks fall
// with every level down to silence at 0, and at level 8 the kick is heard
// exactly as it was loaded, sample for sample.
class CapturedVolumeLevels : public CapturedSequencerWorld {
protected:
    void configure(Settings& settings) override { settings.voiceModel = VoiceModel::Classic; }
};

TEST_F(CapturedVolumeLevels, AKickAtEveryLevelFallsToSilence)
{
    if (!captureIsTheStream())
        GTEST_SKIP() << "the disk driver of sdl12-compat resamples the stream";
    ASSERT_TRUE(sequencer->output.active());
    const SampleFrames kick = SoundBank::frames(soundBank->sample("1-kick.wav"));
    ASSERT_GT(kick.count, 0u);
    std::vector<uint64_t> starts;
    for (int level = 8; level >= 0; --level) {
        // The last kick has ended before the level changes, and the glide to
        // the new level (a few hundred frames) ends before the next starts.
        while (!starts.empty() && sequencer->output.position() < starts.back() + kick.count)
            SDL_Delay(5);
        sequencer->output.setVolume(level);
        starts.push_back(sequencer->output.position() + 4096);
        playAt(sequencer->output, kick, starts.back());
    }
    while (sequencer->output.position() < starts.back() + kick.count + 1024)
        SDL_Delay(5);
    Mix_CloseAudio();
    const std::vector<int16_t> heard = readCapturedAudio(capturePath);
    // The capture need not begin with the first buffer mixed: it is placed
    // by the first sound in it, the level 8 kick.
    const auto firstHeard = std::find_if(heard.begin(), heard.end(), [](int16_t v) { return v != 0; });
    const auto firstOfKick =
        std::find_if(kick.frames, kick.frames + 2 * kick.count, [](int16_t v) { return v != 0; });
    const std::ptrdiff_t shift = (firstHeard - heard.begin()) - (firstOfKick - kick.frames) -
                                 2 * static_cast<std::ptrdiff_t>(starts[0]);
    ASSERT_GE(static_cast<std::ptrdiff_t>(heard.size()),
              shift + 2 * static_cast<std::ptrdiff_t>(starts.back() + kick.count));

    int previousPeak = 32768;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int level = 8 - static_cast<int>(k);
        SCOPED_TRACE("level " + std::to_string(level));
        const int16_t* at = heard.data() + shift + 2 * static_cast<std::ptrdiff_t>(starts[k]);
        int peak = 0;
        for (uint32_t i = 0; i < 2 * kick.count; ++i)
            peak = std::max(peak, std::abs(int{at[i]}));
        if (level == 8) {
            EXPECT_TRUE(std::equal(at, at + 2 * kick.count, kick.frames)) << "level 8 changed the kick";
        }
        std::printf("level %d: peak %d\n", level, peak);
        EXPECT_LT(peak, previousPeak);
        previousPeak = peak;
    }
    EXPECT_EQ(previousPeak, 0) << "level 0 is not silent";
}

struct Levels {
    double peakDb = -INFINITY;  // dBFS
    double rmsDb = -INFINITY;   // dBFS, over the whole capture
    size_t fullScale = 0;       // samples the mixer had to clip
};

Levels measure(const std::vector<int16_t>& samples)
{
    Levels levels;
    int peak = 0;
    double sumOfSquares = 0;
    for (int16_t sample : samples) {
        const int magnitude = std::abs(static_cast<int>(sample));
        peak = std::max(peak, magnitude);
        sumOfSquares += static_cast<double>(sample) * sample;
        levels.fullScale += magnitude >= 32767;
    }
    if (peak > 0) {
        levels.peakDb = 20 * std::log10(peak / 32768.0);
        levels.rmsDb = 20 * std::log10(std::sqrt(sumOfSquares / samples.size()) / 32768.0);
    }
    return levels;
}

// The highest peak the capture may hold: the limiter's ceiling in the
// program's own stream. SDL2's conversion to 44,100 Hz (sdl12-compat) rings
// over it by half a dB or so where the samples are bright, short of full
// scale.
double ceilingDb()
{
    return captureIsTheStream() ? -1.0 : 0.0;
}

// The shipped samples play at the mixer's full volume, so the headroom for
// several at once must be in the samples. Each case runs the program's
// sequencer in real time, as the frame loop would, on audio captured from
// the mixer.
class MixTest : public CapturedSequencerWorld {
protected:
    Levels runFor(Uint32 milliseconds, const char* title)
    {
        Sequencer& s = *sequencer;
        pushButton(ButtonStartStop);
        EXPECT_EQ(s.handleInput(), 0);
        EXPECT_EQ(modeOf(s.engine), Running);
        const Uint32 begin = SDL_GetTicks();
        while (SDL_GetTicks() - begin < milliseconds) {
            s.step();
            SDL_Delay(1);
        }
        Mix_CloseAudio();
        const Levels levels = measure(readCapturedAudio(capturePath));
        std::printf("%s: peak %.2f dBFS, RMS %.2f dBFS, %zu full-scale samples\n", title, levels.peakDb,
                    levels.rmsDb, levels.fullScale);
        return levels;
    }
};

// The first minute of the README: a blinker whose three cells carry the
// first sample, the kick, so that three kicks start together every other
// generation.
TEST_F(MixTest, BlinkerOnThreeKicksStaysBelowFullScale)
{
    Engine& engine = sequencer->engine;
    for (uint32_t col = 9; col <= 11; ++col) {
        engine.setCell(10, col, 1);
        engine.setSound(10, col, 1);
    }
    const Levels levels = runFor(3000, "blinker on three kicks");
    EXPECT_EQ(levels.fullScale, 0u);
    EXPECT_LE(levels.peakDb, ceilingDb());
    EXPECT_GT(levels.peakDb, -8.0) << "quieter than the mix needs";
}

// "randomize cells" then "randomize sounds" straight after start, at tempo
// 200: the layouts are the same in every run, since rand is never seeded,
// and every generation more cells trigger than the mixer has channels.
TEST_F(MixTest, BusyRandomGridStaysBelowFullScale)
{
    sequencer->engine.randomizeCells();
    sequencer->engine.randomizeSounds();
    const Levels levels = runFor(10000, "busy random grid");
    EXPECT_EQ(levels.fullScale, 0u);
    EXPECT_LE(levels.peakDb, ceilingDb());
    EXPECT_GT(levels.peakDb, -6.0) << "quieter than the mix needs";
}

// The shipped songs, rendered on the tracks with the shipped master level
// and samples, are loud and never clip: RMS -20 to -14 dBFS, peaks at most
// -1 dBFS. Prints how much the limiter took off: its deepest cut and its
// mean over the song.
TEST_F(MixTest, ShippedSongsRenderLoudBelowTheCeiling)
{
    ASSERT_EQ(settings->voiceModel, VoiceModel::Tracks);
    for (const char* name : {"heartbeat.preset", "glider-melody.preset", "pulsar-hats.preset"}) {
        SCOPED_TRACE(name);
        Song song;
        ASSERT_EQ(PresetFile::load(std::string("presets/") + name, song).error(), "");
        Engine engine(startOf(sequencer->engine), sequencer->engine.palette());
        engine.applySong(song);
        TrackMixer mixer(engine.rate(), settings->masterLevel);
        mixer.setSamples(soundBank->framesByNumber(engine.soundTable()));
        std::vector<int16_t> out;
        ASSERT_TRUE(SongRender::play(engine, mixer, SongRender::defaultGenerations(engine),
                                     [&out](const int16_t* frames, uint32_t count) {
                                         out.insert(out.end(), frames, frames + 2 * size_t{count});
                                         return true;
                                     }));
        const Levels levels = measure(out);
        const Limiter& limiter = mixer.limiter();
        std::printf("%s: peak %.2f dBFS, RMS %.2f dBFS, limiter at most %.2f dB, %.3f dB on average\n", name,
                    levels.peakDb, levels.rmsDb, std::fabs(20 * std::log10(limiter.lowestGain)),
                    std::fabs(20 * std::log10(limiter.gainSum / static_cast<double>(limiter.framesDone))));
        EXPECT_EQ(levels.fullScale, 0u);
        EXPECT_LE(levels.peakDb, -1.0);
        EXPECT_GE(levels.rmsDb, -20.0);
        EXPECT_LE(levels.rmsDb, -14.0);
    }
}

// A steady kick pushed 6 dB into the limiter (a block of four kick cells at
// level +6, tempo 200): the gain it takes off stays nearly level from one
// beat to the next and within each beat, so the kick's tail does not pump.
// The gain is read at the end of every block the render writes.
TEST_F(MixTest, SteadyKickDoesNotPump)
{
    Song song;
    song.settings.loopMode = 0;
    SoundCell kick = sequencer->engine.palette()[0];
    ASSERT_EQ(kick.sample, "1-kick.wav");
    kick.mix.level = 6;
    song.table.push_back(kick);
    for (uint32_t cell : {5u * 40 + 5, 5u * 40 + 6, 6u * 40 + 5, 6u * 40 + 6}) {
        song.cells.data[cell] = 1;
        song.sounds.data[cell] = 1;
    }
    Engine engine(startOf(sequencer->engine), sequencer->engine.palette());
    engine.applySong(song);
    TrackMixer mixer(engine.rate(), settings->masterLevel);
    mixer.setSamples(soundBank->framesByNumber(engine.soundTable()));
    std::vector<double> reductions;  // dB, from the fourth beat on
    uint64_t written = 0;
    ASSERT_TRUE(SongRender::play(engine, mixer, 16, [&](const int16_t*, uint32_t count) {
        written += count;
        if (written > 4 * 4410 && written < 15 * 4410)
            reductions.push_back(-20 * std::log10(mixer.limiter().lastGain));
        return true;
    }));
    ASSERT_FALSE(reductions.empty());
    const auto [least, most] = std::minmax_element(reductions.begin(), reductions.end());
    std::printf("steady kick at +6 dB: the limiter takes %.2f to %.2f dB off\n", *least, *most);
    EXPECT_GT(*most, 0.5) << "the kick does not reach the limiter";
    EXPECT_LT(*most - *least, 1.5);
}

}  // namespace
