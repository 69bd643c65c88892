// The tracks' mixer alone, for callgrind: one second of audio at a rate,
// with a number of voices sounding from its first frame to its last, at
// their recorded pitch or tuned a fifth up (between the samples' frames).
//   mixer_bench RATE VOICES [tuned]
// bench/measure.sh counts the instructions inside mixSecond.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/mix/AudioFormat.h"
#include "engine/mix/TrackMixer.h"

namespace {

// A second of audio in the stream's buffers; not inlined, so that callgrind
// can count it alone.
__attribute__((noinline)) int64_t mixSecond(TrackMixer& mixer, uint32_t rate, std::vector<int16_t>& buffer)
{
    const uint32_t frames = AudioFormat::bufferFrames(rate);
    int64_t sum = 0;
    for (uint32_t done = 0; done < rate; done += frames) {
        std::fill(buffer.begin(), buffer.end(), 0);
        mixer.mix(buffer.data(), frames);
        sum += buffer[0];
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mixer_bench RATE VOICES [tuned]\n");
        return 2;
    }
    const auto rate = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const int voices = std::atoi(argv[2]);
    const bool tuned = argc > 3 && std::string(argv[3]) == "tuned";
    if (!AudioFormat::supported(rate) || voices < 1 || voices > TrackMixer::voiceCount) {
        std::fprintf(stderr, "mixer_bench: a rate of 22050, 44100 or 48000 and 1 to 32 voices\n");
        return 2;
    }
    // Three seconds of a different tone for each sound: every voice still
    // plays at the end of the measured second, the look-ahead's and a
    // fifth's faster pace included.
    const uint32_t length = 3 * rate;
    std::vector<std::vector<int16_t>> data(static_cast<size_t>(voices));
    std::vector<SampleFrames> samples(1);
    for (int v = 0; v < voices; ++v) {
        std::vector<int16_t>& frames = data[static_cast<size_t>(v)];
        frames.resize(2 * size_t{length});
        for (uint32_t f = 0; f < length; ++f) {
            const double value = 3000 * std::sin(2 * M_PI * (110 + 37 * v) * f / rate);
            frames[2 * size_t{f}] = static_cast<int16_t>(std::lround(value));
            frames[2 * size_t{f} + 1] = static_cast<int16_t>(std::lround(-value));
        }
        samples.push_back(SampleFrames{frames.data(), length});
    }
    TrackMixer mixer(rate);
    mixer.setSamples(samples);
    std::vector<NoteEvent> notes;
    for (int v = 0; v < voices; ++v) {
        NoteEvent note{static_cast<SoundNumber>(v + 1), 0, 0};
        note.gain = 0.5f;
        note.pan = static_cast<float>(v % 5) / 2 - 1;
        note.pitch = tuned ? std::pow(2.0f, 7 / 12.0f) : 1.0f;
        notes.push_back(note);
    }
    mixer.play(NoteBatch{notes.data(), notes.size()});
    std::vector<int16_t> buffer(2 * size_t{AudioFormat::bufferFrames(rate)});
    const int64_t sum = mixSecond(mixer, rate, buffer);
    std::printf("%d voices%s at %u Hz: %d sounding at the end (%lld)\n", voices, tuned ? " tuned" : "", rate,
                mixer.voicesBusy(), static_cast<long long>(sum));
    return mixer.voicesBusy() == voices ? 0 : 1;
}
