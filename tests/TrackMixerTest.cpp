#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "NoteRecorder.h"
#include "engine/Engine.h"
#include "engine/SongRender.h"
#include "engine/mix/AudioFormat.h"
#include "engine/mix/TrackMixer.h"

namespace {

// The frames these cases name are those of the older rate.
constexpr uint32_t rate = AudioFormat::classicRate;

StartValues atRate()
{
    StartValues start;
    start.rate = rate;
    return start;
}

// -1 dBFS, the most the limiter lets out.
const double ceilingDbfs = -1.0;
const double fullScale = 32768.0;

double dbfs(double value)
{
    return 20.0 * std::log10(value / fullScale);
}

// A sound of a song made for a test: the living cells carrying it and its mix.
struct Track {
    std::vector<uint32_t> cells;
    SoundMix mix;
};

// The four cells of a block, a still life, with its top left at row, column.
std::vector<uint32_t> block(uint32_t row, uint32_t column)
{
    return {row * 40 + column, row * 40 + column + 1, (row + 1) * 40 + column, (row + 1) * 40 + column + 1};
}

// An engine holding a song of these tracks, sound k + 1 for tracks[k], with
// loop mode off.
Engine songOf(const std::vector<Track>& tracks, int32_t tempo = 200)
{
    Song song;
    song.settings.loopMode = 0;
    song.settings.tempo = tempo;
    for (size_t k = 0; k < tracks.size(); ++k) {
        song.table.push_back(SoundCell{"color01", "s" + std::to_string(k + 1) + ".wav", tracks[k].mix});
        for (uint32_t cell : tracks[k].cells) {
            song.cells.data[cell] = 1;
            song.sounds.data[cell] = static_cast<SoundNumber>(k + 1);
        }
    }
    Engine engine(atRate(), {});
    engine.applySong(song);
    return engine;
}

// Samples by sound number, index 0 for no sound, from frames kept here.
struct Samples {
    void add(std::vector<int16_t> stereo)
    {
        data.push_back(std::move(stereo));
    }
    std::vector<SampleFrames> byNumber() const
    {
        std::vector<SampleFrames> out(1);
        for (const std::vector<int16_t>& frames : data)
            out.push_back(SampleFrames{frames.data(), static_cast<uint32_t>(frames.size() / 2)});
        return out;
    }
    std::vector<std::vector<int16_t>> data;
};

// frames stereo frames of a sine of hz at amplitude, the same on both sides.
std::vector<int16_t> sine(double hz, double amplitude, uint32_t frames)
{
    std::vector<int16_t> out;
    for (uint32_t f = 0; f < frames; ++f) {
        const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * f / rate)));
        out.push_back(value);
        out.push_back(value);
    }
    return out;
}

std::vector<int16_t> render(Engine& engine, const Samples& samples, uint32_t generations)
{
    std::vector<int16_t> out;
    const bool written = SongRender::play(engine, samples.byNumber(), generations,
                                          [&](const int16_t* frames, uint32_t count) {
                                              out.insert(out.end(), frames, frames + 2 * size_t{count});
                                              return true;
                                          });
    EXPECT_TRUE(written);
    return out;
}

// The largest value of one channel (0 left, 1 right) over frames from to until.
int peakOf(const std::vector<int16_t>& stereo, int channel, size_t from = 0, size_t until = SIZE_MAX)
{
    int peak = 0;
    for (size_t f = from; f < stereo.size() / 2 && f < until; ++f)
        peak = std::max(peak, std::abs(int{stereo[2 * f + channel]}));
    return peak;
}

// The frequency of the left channel from its rising zero crossings between
// frames from and until, each placed between its two frames.
double frequencyOf(const std::vector<int16_t>& stereo, size_t from, size_t until)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t f = from + 1; f < until; ++f) {
        const double a = stereo[2 * (f - 1)];
        const double b = stereo[2 * f];
        if (a < 0 && b >= 0) {
            const double at = static_cast<double>(f - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return (crossings - 1) / (last - first) * rate;
}

}  // namespace

// A busy random grid of 30 sounds, each a single click at a frame of its
// own within the sample: every sound that living cells carry in a
// generation is heard exactly at that generation's frame, and no other.
TEST(TrackMixer, BusyRandomSongSoundsEverySoundAtItsGenerationsFrame)
{
    const int soundCount = 30;
    Song song;
    song.settings.loopMode = 0;
    std::srand(7);
    for (int k = 0; k < soundCount; ++k)
        song.table.push_back(SoundCell{"color01", "click" + std::to_string(k) + ".wav"});
    for (size_t i = 0; i < song.cells.data.size(); ++i) {
        song.cells.data[i] = std::rand() % 2;
        song.sounds.data[i] = static_cast<SoundNumber>(1 + std::rand() % soundCount);
    }
    Engine engine(atRate(), {});
    engine.applySong(song);
    Samples samples;
    for (int k = 0; k < soundCount; ++k) {
        std::vector<int16_t> click(2 * 40, 0);
        click[2 * k] = 1000;
        click[2 * k + 1] = 1000;
        samples.add(click);
    }
    Engine twin = engine;

    const uint32_t generations = 40;
    const std::vector<int16_t> out = render(engine, samples, generations);

    twin.start();
    size_t most = 0;
    for (uint32_t g = 0; g < generations; ++g) {
        twin.advanceGeneration();
        std::set<int> sounding;
        for (size_t i = 0; i < twin.cells().data.size(); ++i)
            if (twin.cells().data[i] == 1 && twin.sounds().data[i] != noSound)
                sounding.insert(twin.sounds().data[i] - 1);
        most = std::max(most, sounding.size());
        const uint64_t frame = SampleClock::framesOf(g, SampleClock::Pace::milliseconds(200, rate));
        for (int k = 0; k < soundCount; ++k) {
            SCOPED_TRACE("generation " + std::to_string(g) + ", sound " + std::to_string(k + 1));
            ASSERT_LT(2 * (frame + k), out.size());
            EXPECT_EQ(out[2 * (frame + k)] != 0, sounding.count(k) == 1);
        }
    }
    EXPECT_GT(most, 8u) << "more sounds in one generation than the classic voices could play";
}

// Eight living cells on one kick start it once a generation, a little
// louder than one cell would; a kick at full scale, under a master level
// that would take it far past it, comes out at most at -1 dBFS, every
// generation's onset as loud as the others.
TEST(TrackMixer, ManyCellsOnOneSoundStartItOnceAndTheLimiterHoldsThePeak)
{
    std::vector<uint32_t> cells = block(5, 5);
    for (uint32_t cell : block(12, 20))
        cells.push_back(cell);
    Engine engine = songOf({Track{cells, {}}});

    NoteRecorder recorder;
    engine.sendNotes(0, recorder);
    ASSERT_EQ(recorder.notes.size(), 1u);
    EXPECT_NEAR(recorder.notes[0].gain, std::pow(10.0, 4.5 / 20), 1e-5);  // +1.5 dB a doubling

    // A kick longer than a generation: a loud attack, then a long tail.
    std::vector<int16_t> kick;
    for (int f = 0; f < 6000; ++f) {
        const auto value = static_cast<int16_t>(f < 100 ? (f % 20 < 10 ? 32767 : -32767) : 1500);
        kick.push_back(value);
        kick.push_back(value);
    }
    Samples samples;
    samples.add(kick);
    const uint32_t generations = 10;
    const std::vector<int16_t> out = render(engine, samples, generations);

    const int peak = std::max(peakOf(out, 0), peakOf(out, 1));
    EXPECT_LE(dbfs(peak), ceilingDbfs);
    EXPECT_LT(peak, 32767);
    std::vector<int> onsets;
    for (uint32_t g = 0; g < generations; ++g) {
        const uint64_t frame = SampleClock::framesOf(g, SampleClock::Pace::milliseconds(200, rate));
        onsets.push_back(peakOf(out, 0, frame, frame + 100));
        // Before each onset only the last kick's tail plays.
        if (g > 0) {
            EXPECT_LT(peakOf(out, 0, frame - 200, frame), onsets.back() / 4) << g;
        }
    }
    for (int onset : onsets)
        EXPECT_NEAR(onset, onsets.back(), onsets.back() / 100);
}

// Each field of a sound's mix, heard in the render: a 440 Hz sine tuned up
// an octave plays at 880 Hz, hard left leaves the right silent, -6 dB
// halves the peak, a muted sound is silent, and a solo leaves only its
// sound.
TEST(TrackMixer, EachSoundPlaysAsItsMixSets)
{
    Samples samples;
    samples.add(sine(440, 3000, 22050));
    samples.add(sine(1000, 3000, 22050));
    const auto play = [&samples](SoundMix first, SoundMix second = {}, bool secondOn = false) {
        std::vector<Track> tracks{Track{block(3, 3), first}};
        tracks.push_back(Track{secondOn ? block(10, 10) : std::vector<uint32_t>{}, second});
        Engine engine = songOf(tracks, 1000);  // a generation a second: the sines play whole
        return render(engine, samples, 1);
    };
    const std::vector<int16_t> plain = play({});
    const int plainPeak = peakOf(plain, 0);
    ASSERT_GT(plainPeak, 3000);

    SoundMix tuned;
    tuned.tune = 120;
    EXPECT_NEAR(frequencyOf(play(tuned), 2000, 10000), 880.0, 1.0);
    EXPECT_NEAR(frequencyOf(plain, 2000, 20000), 440.0, 1.0);

    SoundMix left;
    left.pan = -100;
    const std::vector<int16_t> panned = play(left);
    EXPECT_EQ(peakOf(panned, 1), 0);
    EXPECT_NEAR(peakOf(panned, 0), plainPeak * std::sqrt(2.0), plainPeak * 0.02);  // constant power

    SoundMix quieter;
    quieter.level = -6;
    EXPECT_NEAR(static_cast<double>(peakOf(play(quieter), 0)) / plainPeak, 0.5, 0.01);

    SoundMix muted;
    muted.mute = true;
    EXPECT_EQ(peakOf(play(muted), 0), 0);

    SoundMix solo;
    solo.solo = true;
    EXPECT_EQ(play({}, solo, true), play(muted, {}, true));
}

// A tuned sine keeps its spectrum clean: at +7 semitones (a rate that falls
// between the sample's frames) no other frequency comes within 60 dB of
// the tone. Measured with a four-term Blackman-Harris window (its own
// leakage stays 92 dB down) over 4096 frames.
TEST(TrackMixer, TunedSineHasNoAudibleAliasing)
{
    Samples samples;
    samples.add(sine(440, 3000, 22050));
    SoundMix fifth;
    fifth.tune = 70;
    Engine engine = songOf({Track{block(3, 3), fifth}}, 1000);
    const std::vector<int16_t> out = render(engine, samples, 1);
    const size_t n = 4096;
    const size_t from = 2000;
    ASSERT_GT(out.size() / 2, from + n);
    const double tone = 440 * std::pow(2.0, 7 / 12.0);
    double strongest = 0;
    double spur = 0;
    for (size_t bin = 1; bin < n / 2; ++bin) {
        double re = 0;
        double im = 0;
        for (size_t f = 0; f < n; ++f) {
            const double x = 2 * M_PI * f / n;
            const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
            const double value = out[2 * (from + f)] * window;
            re += value * std::cos(2 * M_PI * bin * f / n);
            im -= value * std::sin(2 * M_PI * bin * f / n);
        }
        const double magnitude = std::hypot(re, im);
        const double hz = static_cast<double>(bin) * rate / n;
        if (std::fabs(hz - tone) < 6.0 * rate / n)
            strongest = std::max(strongest, magnitude);
        else
            spur = std::max(spur, magnitude);
    }
    const double below = 20 * std::log10(strongest / spur);
    std::printf("tuned sine: strongest other frequency %.1f dB below the tone\n", below);
    EXPECT_GT(below, 60.0);
}

// A note of a sound's choke group cuts the group's ringing note with a
// fade of a few milliseconds: no step in the stream, and silence after.
// Sound 1 holds a level for longer than a generation; sound 2, silent,
// chokes it at the generation after.
TEST(TrackMixer, AChokeCutsTheGroupsNoteWithoutAClick)
{
    Samples samples;
    samples.add(std::vector<int16_t>(2 * 20000, 6000));
    samples.add(std::vector<int16_t>(2 * 100, 0));
    SoundMix group;
    group.choke = 3;
    // A blinker carries sound 1 on its lying phase's ends, sound 2 on its
    // standing phase's ends: they take turns.
    Engine engine = songOf({Track{{10 * 40 + 9, 10 * 40 + 11}, group}, Track{{}, group}});
    engine.setSound(9, 10, 2);
    engine.setSound(11, 10, 2);
    engine.setCell(10, 10, 1);
    const std::vector<int16_t> out = render(engine, samples, 3);

    const uint64_t startAt = SampleClock::framesOf(1, SampleClock::Pace::milliseconds(200, rate));
    const uint64_t cutAt = SampleClock::framesOf(2, SampleClock::Pace::milliseconds(200, rate));
    const int held = std::abs(out[2 * (cutAt - 10)]);
    ASSERT_GT(held, 6000);
    int largestStep = 0;
    for (size_t f = 1; f < out.size() / 2; ++f)
        if (f != startAt)  // the held note's own start
            largestStep = std::max(largestStep, std::abs(out[2 * f] - out[2 * (f - 1)]));
    EXPECT_LE(largestStep, held / 40);
    EXPECT_EQ(peakOf(out, 0, cutAt + TrackMixer(rate).fadeFrames()), 0);
}

// With all 32 voices busy a new note takes the oldest one's, which fades
// out: sound 1, alone on the left, stops when sound 33 starts, while the
// others play on. A note queued before the samples change plays what its
// number names then, here nothing.
TEST(TrackMixer, TheOldestVoiceGivesWay)
{
    std::vector<int16_t> level(2 * 20000, 100);
    std::vector<SampleFrames> samples(1);
    for (int k = 0; k < 33; ++k)
        samples.push_back(SampleFrames{level.data(), 20000});
    TrackMixer mixer(rate, 0);
    mixer.setSamples(samples);
    std::vector<NoteEvent> notes;
    for (int k = 1; k <= 33; ++k) {
        NoteEvent note{static_cast<SoundNumber>(k), 0, static_cast<uint64_t>(k == 33 ? 1000 : 100 + k)};
        note.pan = k == 1 ? -1.0f : 1.0f;
        notes.push_back(note);
    }
    mixer.play(NoteBatch{notes.data(), notes.size()});
    std::vector<int16_t> out(2 * 2000, 0);
    mixer.mix(out.data(), 2000);
    EXPECT_EQ(mixer.voicesBusy(), 32);
    EXPECT_GT(out[2 * 900], 0) << "sound 1 plays on the left";
    EXPECT_EQ(out[2 * (1000 + mixer.fadeFrames())], 0) << "until sound 33 takes its voice";
    EXPECT_GT(out[2 * 1999 + 1], out[2 * 900 + 1]) << "the right gains sound 33";

    const NoteEvent late{5, 0, 2100};
    mixer.play(NoteBatch{&late, 1});
    mixer.setSamples({});
    std::vector<int16_t> more(2 * 512, 0);
    mixer.mix(more.data(), 512);
    EXPECT_EQ(mixer.voicesBusy(), 32);
}

// Catmull-Rom through a stereo sample at a position in frames, its
// neighbours outside it silent, worked out plainly in double; the note
// ends with the sample.
double cubicAt(const std::vector<int16_t>& frames, double position, int channel)
{
    const auto count = static_cast<int64_t>(frames.size() / 2);
    if (position < 0 || position >= static_cast<double>(count))
        return 0.0;
    const auto i = static_cast<int64_t>(std::floor(position));
    const double t = position - static_cast<double>(i);
    const auto at = [&](int64_t k) { return k >= 0 && k < count ? frames[2 * static_cast<size_t>(k) + channel] : 0.0; };
    const double a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
    return b + 0.5 * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
}

// A note at its pitch or tuned plays, on each channel, the cubic of its
// sample at its pace, from its first frame to past its last, whatever
// blocks the stream is mixed in; and every way of cutting the stream into
// blocks gives the same frames.
TEST(TrackMixer, ANotePlaysItsSampleAtItsPaceInAnyBlocks)
{
    const uint32_t highRate = AudioFormat::highestRate;
    std::vector<int16_t> sample(2 * 700);
    for (size_t f = 0; f < 700; ++f) {
        sample[2 * f] = static_cast<int16_t>(std::lround(6000 * std::sin(0.07 * static_cast<double>(f))));
        sample[2 * f + 1] = static_cast<int16_t>(std::lround(4000 * std::cos(0.31 * static_cast<double>(f)) + 1000));
    }
    const uint64_t start = 300;
    const size_t length = 2000;
    struct Case {
        float pitch;
        float pan;
    };
    for (const Case c : {Case{1.0f, 0.0f}, Case{1.5f, -0.5f}, Case{0.75f, 0.3f}, Case{2.3f, 0.9f}}) {
        std::vector<int16_t> first;
        for (uint32_t blockFrames : {4096u, 1u, 3u, 64u}) {
            TrackMixer mixer(highRate, 0);
            mixer.setSamples({SampleFrames{}, SampleFrames{sample.data(), 700}});
            NoteEvent note{1, 0, start};
            note.gain = 0.5f;
            note.pan = c.pan;
            note.pitch = c.pitch;
            mixer.play(NoteBatch{&note, 1});
            std::vector<int16_t> out(2 * length, 0);
            for (size_t done = 0; done < length; done += blockFrames)
                mixer.mix(out.data() + 2 * done, static_cast<uint32_t>(std::min<size_t>(blockFrames, length - done)));
            if (first.empty()) {
                first = out;
                const double angle = (c.pan + 1.0) * 0.78539816;
                const double gains[2] = {0.5 * std::cos(angle), 0.5 * std::sin(angle)};
                for (size_t f = 0; f < length; ++f)
                    for (int channel = 0; channel < 2; ++channel) {
                        const double position = (static_cast<double>(f) - static_cast<double>(start)) * c.pitch;
                        const double expected = cubicAt(sample, position, channel) * gains[channel];
                        ASSERT_NEAR(out[2 * f + static_cast<size_t>(channel)], expected, 1.0)
                            << "pitch " << c.pitch << ", frame " << f << ", channel " << channel;
                    }
            } else {
                EXPECT_EQ(out, first) << "pitch " << c.pitch << " in blocks of " << blockFrames;
            }
        }
    }
}
