#include "engine/mix/TrackMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint64_t unitStep = uint64_t{1} << 32;
constexpr float fromFraction = 1.0f / 4294967296.0f;
constexpr float sumScale = 256.0f;

// value in 1/256ths, rounded to the nearest (half to even) without a branch
// or a call: added to 1.5 x 2^52, a double's low bits hold the integer.
int32_t fixedOf(float value)
{
    const double shifted = static_cast<double>(value) * sumScale + 6755399441055744.0;
    int64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int32_t>(bits);
}

// fixedOf(value / sumScale): value already in 1/256ths, as a gain scaled
// by sumScale (a power of two, so exactly) gives it.
int32_t fixedOfScaled(float value)
{
    const double shifted = static_cast<double>(value) + 6755399441055744.0;
    int64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int32_t>(bits);
}

// The sample's frame i on one channel, silence outside it.
float valueAt(const int16_t* frames, uint32_t count, int64_t i, int channel)
{
    return i >= 0 && i < count ? frames[2 * i + channel] : 0.0f;
}

// Four floats, and two, in one register: the compilers' own vector types,
// which map onto SSE on x86-64 and NEON on arm64.
using Floats4 = float __attribute__((vector_size(16)));
using Floats2 = float __attribute__((vector_size(8)));
using Doubles2 = double __attribute__((vector_size(16)));
using Shorts8 = int16_t __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Ints2 = int32_t __attribute__((vector_size(8)));
using Unsigned4 = uint32_t __attribute__((vector_size(16)));

// Catmull-Rom through four neighbouring values, at t (0 to 1) between the
// middle two, as the four values' weights: worked out once a frame, they
// serve both channels. Of a float, or of four frames' floats at once with
// the same products and sums, so the same values.
template <typename Value>
struct CubicOf {
    explicit CubicOf(Value t)
    {
        const Value t2 = t * t;
        const Value t3 = t2 * t;
        before = 0.5f * (-t3 + 2.0f * t2 - t);
        from = 0.5f * (3.0f * t3 - 5.0f * t2) + 1.0f;
        to = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
        after = 0.5f * (t3 - t2);
    }
    Value operator()(Value a, Value b, Value c, Value d) const { return a * before + b * from + c * to + d * after; }

    Value before;
    Value from;
    Value to;
    Value after;
};
using Cubic = CubicOf<float>;

// The fractions of four positions as floats in 0 to 1, each rounded once
// as a conversion of the 32 bits would round it: the two halves convert
// exactly, and their sum rounds.
Floats4 fractionsOf(Unsigned4 fractions)
{
    const Floats4 high = __builtin_convertvector(Ints4(fractions >> 16), Floats4);
    const Floats4 low = __builtin_convertvector(Ints4(fractions & 0xFFFF), Floats4);
    return (high * 65536.0f + low) * fromFraction;
}

// The left and right values of the frames in eight 16-bit values, as
// floats: the first two frames, and the last two.
Floats4 firstFrames(Shorts8 values)
{
    // Each value in the upper 16 bits of a lane, shifted down with its sign
    // (the machines are little-endian).
    return __builtin_convertvector(Ints4(__builtin_shufflevector(values, values, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16,
                                   Floats4);
}

Floats4 lastFrames(Shorts8 values)
{
    return __builtin_convertvector(Ints4(__builtin_shufflevector(values, values, 4, 4, 5, 5, 6, 6, 7, 7)) >> 16,
                                   Floats4);
}

// The cubic through the four stereo frames from p on, both channels at
// once: early holds the weights before, before, from, from and late to,
// to, after, after, so the products and sums are Cubic's in its order.
Floats2 cubicPair(Floats4 early, Floats4 late, const int16_t* p)
{
    Shorts8 values;
    std::memcpy(&values, p, sizeof values);
    const Floats4 first = firstFrames(values) * early;
    const Floats4 second = lastFrames(values) * late;
    Floats2 value = __builtin_shufflevector(first, first, 0, 1) + __builtin_shufflevector(first, first, 2, 3);
    value = value + __builtin_shufflevector(second, second, 0, 1);
    return value + __builtin_shufflevector(second, second, 2, 3);
}

Floats2 cubicPair(const Cubic& cubic, const int16_t* p)
{
    return cubicPair(Floats4{cubic.before, cubic.before, cubic.from, cubic.from},
                     Floats4{cubic.to, cubic.to, cubic.after, cubic.after}, p);
}

// Adds fixedOfScaled of both values onto out.
void addPair(Floats2 values, int32_t* out)
{
    const Doubles2 shifted = __builtin_convertvector(values, Doubles2) + 6755399441055744.0;
    Ints4 bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    Ints2 sum;
    std::memcpy(&sum, out, sizeof sum);
    sum += __builtin_shufflevector(bits, bits, 0, 2);
    std::memcpy(out, &sum, sizeof sum);
}

// fixedOfScaled of four values at once.
Ints4 fixedOfScaled4(Floats4 values)
{
    const Doubles2 early = __builtin_convertvector(__builtin_shufflevector(values, values, 0, 1), Doubles2) +
                           6755399441055744.0;
    const Doubles2 late = __builtin_convertvector(__builtin_shufflevector(values, values, 2, 3), Doubles2) +
                          6755399441055744.0;
    Ints4 first;
    Ints4 second;
    std::memcpy(&first, &early, sizeof first);
    std::memcpy(&second, &late, sizeof second);
    return __builtin_shufflevector(first, second, 0, 2, 4, 6);
}

// Adds the four stereo frames from p on, times gains (left, right, left,
// right, already scaled by sumScale), onto out.
void addFrames(const int16_t* p, Floats4 gains, int32_t* out)
{
    Shorts8 values;
    std::memcpy(&values, p, sizeof values);
    Ints4 sum[2];
    std::memcpy(sum, out, sizeof sum);
    sum[0] += fixedOfScaled4(firstFrames(values) * gains);
    sum[1] += fixedOfScaled4(lastFrames(values) * gains);
    std::memcpy(out, sum, sizeof sum);
}

// bus[i] = sum[i] * scale + stream[i] for count values, eight at a time
// while eight are left.
void fillBus(const int32_t* sum, const int16_t* stream, float scale, float* bus, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Ints4 sums[2];
        Shorts8 values;
        std::memcpy(sums, sum + i, sizeof sums);
        std::memcpy(&values, stream + i, sizeof values);
        const Floats4 mixed[2] = {__builtin_convertvector(sums[0], Floats4) * scale + firstFrames(values),
                                  __builtin_convertvector(sums[1], Floats4) * scale + lastFrames(values)};
        std::memcpy(bus + i, mixed, sizeof mixed);
    }
    for (; i < count; ++i)
        bus[i] = static_cast<float>(sum[i]) * scale + stream[i];
}

// Four frames of a tuned voice from at on, all of whose neighbours lie in
// the sample s: their weights are worked out together.
void addCubics(const int16_t* s, uint64_t at, uint64_t step, Floats2 gains, int32_t* out)
{
    const auto low = static_cast<uint32_t>(at);
    const auto stride = static_cast<uint32_t>(step);
    // The fractions wrap round as the positions' low 32 bits do.
    const CubicOf<Floats4> cubic(fractionsOf(Unsigned4{low, low + stride, low + 2 * stride, low + 3 * stride}));
    const Floats4& b = cubic.before;
    const Floats4& f = cubic.from;
    const Floats4& t = cubic.to;
    const Floats4& a = cubic.after;
    const auto frame = [&](uint64_t position) { return s + 2 * ((position >> 32) - 1); };
    addPair(cubicPair(__builtin_shufflevector(b, f, 0, 0, 4, 4), __builtin_shufflevector(t, a, 0, 0, 4, 4), frame(at)) *
                gains,
            out);
    addPair(cubicPair(__builtin_shufflevector(b, f, 1, 1, 5, 5), __builtin_shufflevector(t, a, 1, 1, 5, 5),
                      frame(at + step)) *
                gains,
            out + 2);
    addPair(cubicPair(__builtin_shufflevector(b, f, 2, 2, 6, 6), __builtin_shufflevector(t, a, 2, 2, 6, 6),
                      frame(at + 2 * step)) *
                gains,
            out + 4);
    addPair(cubicPair(__builtin_shufflevector(b, f, 3, 3, 7, 7), __builtin_shufflevector(t, a, 3, 3, 7, 7),
                      frame(at + 3 * step)) *
                gains,
            out + 6);
}

}  // namespace

TrackMixer::TrackMixer(uint32_t rate, int masterDb)
    : limiter_(rate), fadeFrames_(rate * 4 / 1000),
      master(std::pow(10.0f, static_cast<float>(std::clamp(masterDb, masterLow, masterHigh)) / 20.0f))
{
    pending.reserve(pendingLimit);
    bus.reserve(2 * chunkFrames);
    sum.reserve(2 * chunkFrames);
}

void TrackMixer::play(NoteBatch notes)
{
    for (const NoteEvent& note : notes) {
        if (note.sound >= samples.size() || samples[note.sound].frames == nullptr ||
            samples[note.sound].count == 0 || !(note.gain > 0) || !(note.pitch > 0))
            continue;
        if (pending.size() == pendingLimit)
            return;
        const auto at = std::upper_bound(pending.begin(), pending.end(), note.frame,
                                         [](uint64_t frame, const NoteEvent& queued) { return frame < queued.frame; });
        pending.insert(at, note);
    }
}

void TrackMixer::mix(int16_t* stream, uint32_t frames)
{
    for (uint32_t done = 0; done < frames; done += chunkFrames)
        mixChunk(stream + 2 * size_t{done}, std::min(chunkFrames, frames - done));
}

void TrackMixer::mixChunk(int16_t* stream, uint32_t frames)
{
    sum.assign(2 * size_t{frames}, 0);
    bus.resize(2 * size_t{frames});
    startStems(frames);
    // The voices run lookahead frames ahead of the stream; the limiter's
    // delay brings them back onto their frames.
    const uint64_t voiceFrame = mixed + lookahead();
    size_t next = 0;
    uint32_t done = 0;
    while (done < frames) {
        while (next < pending.size() && pending[next].frame <= voiceFrame + done)
            start(pending[next++]);
        uint32_t until = frames;
        if (next < pending.size() && pending[next].frame < voiceFrame + frames)
            until = static_cast<uint32_t>(pending[next].frame - voiceFrame);
        chunkAt = done;
        for (Voice& voice : voices)
            renderStem(voice, until - done);
        for (Voice& voice : fading)
            renderStem(voice, until - done);
        done = until;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(next));
    const float scale = master / sumScale;
    fillBus(sum.data(), stream, scale, bus.data(), bus.size());
    limiter_.process(bus.data(), stream, frames);
    mixed += frames;
}

void TrackMixer::keepStems(size_t sounds)
{
    stems.assign(sounds, std::vector<int32_t>(2 * (size_t{lookahead()} + chunkFrames), 0));
    scratch.assign(2 * size_t{chunkFrames}, 0);
    stemFrames = 0;
}

const int32_t* TrackMixer::stem(SoundNumber number) const
{
    return number < stems.size() ? stems[number].data() : nullptr;
}

// The voices run lookahead frames ahead of the stream: the stems hold them
// back as far, as the limiter holds back the mix.
void TrackMixer::startStems(uint32_t frames)
{
    const size_t held = 2 * size_t{lookahead()};
    for (std::vector<int32_t>& line : stems) {
        std::copy(line.begin() + 2 * stemFrames, line.begin() + 2 * stemFrames + held, line.begin());
        std::fill(line.begin() + held, line.begin() + held + 2 * size_t{frames}, 0);
    }
    stemFrames = frames;
}

void TrackMixer::renderStem(Voice& voice, uint32_t frames)
{
    int32_t* out = sum.data() + 2 * size_t{chunkAt};
    if (stems.empty() || voice.sound >= stems.size() || !voice.playing) {
        render(voice, out, frames);
        return;
    }
    std::fill(scratch.begin(), scratch.begin() + 2 * size_t{frames}, 0);
    int32_t* line = stems[voice.sound].data() + 2 * (size_t{lookahead()} + chunkAt);
    render(voice, scratch.data(), frames);
    for (size_t i = 0; i < 2 * size_t{frames}; ++i) {
        out[i] += scratch[i];
        line[i] += scratch[i];
    }
}

// A voice that ends inside this mix has added its last frame where render
// stopped; the rest of its sample would have gone on from voiceFrame.
uint64_t TrackMixer::voicesEnd() const
{
    uint64_t end = std::max(mixed, lastHeard);
    for (const Voice& voice : voices)
        if (voice.playing)
            end = std::max(end, mixed + lookahead() + framesLeft(voice));
    for (const Voice& voice : fading)
        if (voice.playing)
            end = std::max(end, mixed + lookahead() + voice.fade);
    return end;
}

int TrackMixer::voicesBusy() const
{
    return static_cast<int>(std::count_if(std::begin(voices), std::end(voices),
                                          [](const Voice& voice) { return voice.playing; }));
}

// The samples may have changed since the note was queued (a song loaded
// in between): it plays what its number names now, or nothing.
void TrackMixer::start(const NoteEvent& note)
{
    if (note.sound >= samples.size() || samples[note.sound].frames == nullptr || samples[note.sound].count == 0)
        return;
    for (Voice& voice : voices) {
        const bool sameSound = voice.sound == note.sound;
        const bool chord = sameSound && voice.from == note.frame;
        if (voice.playing && !chord && (sameSound || (note.choke != 0 && voice.choke == note.choke)))
            cut(voice);
    }
    Voice* free = nullptr;
    for (Voice& voice : voices) {
        if (!voice.playing) {
            free = &voice;
            break;
        }
    }
    if (free == nullptr) {
        free = std::min_element(std::begin(voices), std::end(voices),
                                [](const Voice& a, const Voice& b) { return a.order < b.order; });
        cut(*free);
    }
    const SampleFrames& sample = samples[note.sound];
    // Constant power: the two gains' squares add up to one, so a sound keeps
    // its loudness wherever it stands; the ends are exact silence.
    const float angle = (std::clamp(note.pan, -1.0f, 1.0f) + 1.0f) * 0.78539816f;
    Voice& voice = *free;
    voice = Voice();
    voice.frames = sample.frames;
    voice.count = sample.count;
    voice.step = static_cast<uint64_t>(std::llround(static_cast<double>(note.pitch) * unitStep));
    voice.left = note.pan >= 1.0f ? 0.0f : note.gain * std::cos(angle);
    voice.right = note.pan <= -1.0f ? 0.0f : note.gain * std::sin(angle);
    voice.sound = note.sound;
    voice.choke = note.choke;
    voice.order = started++;
    voice.from = note.frame;
    voice.playing = voice.step > 0;
}

void TrackMixer::cut(Voice& voice)
{
    Voice* slot = std::min_element(std::begin(fading), std::end(fading), [](const Voice& a, const Voice& b) {
        return (a.playing ? a.fade : 0) < (b.playing ? b.fade : 0);
    });
    *slot = voice;
    slot->fade = fadeFrames_;
    voice.playing = false;
}

uint64_t TrackMixer::framesLeft(const Voice& voice) const
{
    const uint64_t end = uint64_t{voice.count} << 32;
    return voice.at >= end ? 0 : (end - voice.at + voice.step - 1) / voice.step;
}

void TrackMixer::render(Voice& voice, int32_t* out, uint32_t frames)
{
    if (!voice.playing)
        return;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, framesLeft(voice)));
    if (voice.fade > 0)
        n = std::min(n, voice.fade);
    const bool exact = voice.step == unitStep && (voice.at & (unitStep - 1)) == 0;
    if (exact && voice.fade == 0) {
        // Most notes play as recorded and uncut: frame by frame, no
        // interpolation and no fade.
        const int16_t* from = voice.frames + 2 * (voice.at >> 32);
        const Floats4 gains = Floats4{voice.left, voice.right, voice.left, voice.right} * sumScale;
        uint32_t f = 0;
        for (; f + 4 <= n; f += 4)
            addFrames(from + 2 * size_t{f}, gains, out + 2 * size_t{f});
        for (; f < n; ++f) {
            out[2 * size_t{f}] += fixedOf(from[2 * size_t{f}] * voice.left);
            out[2 * size_t{f} + 1] += fixedOf(from[2 * size_t{f} + 1] * voice.right);
        }
        voice.at += uint64_t{n} << 32;
    } else if (voice.fade == 0) {
        renderTuned(voice, out, n);
    } else {
        renderResampled(voice, out, n, exact);
    }
    if (n > 0)
        lastHeard = std::max(lastHeard, mixed + lookahead() + chunkAt + n);
    if (voice.fade > 0) {
        voice.fade -= n;
        if (voice.fade == 0)
            voice.playing = false;
    }
    if (framesLeft(voice) == 0)
        voice.playing = false;
}

// The sample's four frames around each note frame are read straight from
// it while all four lie inside; only at its two ends does a frame outside
// count as silence. The arithmetic is renderResampled's, so a note cut
// mid-way fades from the frames it would have played.
void TrackMixer::renderTuned(Voice& voice, int32_t* out, uint32_t n)
{
    const int16_t* s = voice.frames;
    const uint32_t count = voice.count;
    const uint64_t step = voice.step;
    const float gainLeft = voice.left * sumScale;
    const float gainRight = voice.right * sumScale;
    const Floats2 gains{gainLeft, gainRight};
    // From frame 1 on, and up to the frame two before the sample's end.
    const uint64_t endInside = count >= 3 ? uint64_t{count - 2} << 32 : 0;
    uint64_t at = voice.at;
    uint32_t f = 0;
    while (f < n) {
        if (n - f >= 4 && at >= unitStep && at + 3 * step < endInside) {
            addCubics(s, at, step, gains, out + 2 * size_t{f});
            at += 4 * step;
            f += 4;
            continue;
        }
        const Cubic cubic(static_cast<float>(at & (unitStep - 1)) * fromFraction);
        const auto i = static_cast<int64_t>(at >> 32);
        const float left = cubic(valueAt(s, count, i - 1, 0), valueAt(s, count, i, 0), valueAt(s, count, i + 1, 0),
                                 valueAt(s, count, i + 2, 0));
        const float right = cubic(valueAt(s, count, i - 1, 1), valueAt(s, count, i, 1), valueAt(s, count, i + 1, 1),
                                  valueAt(s, count, i + 2, 1));
        out[2 * size_t{f}] += fixedOfScaled(left * gainLeft);
        out[2 * size_t{f} + 1] += fixedOfScaled(right * gainRight);
        at += step;
        ++f;
    }
    voice.at = at;
}

// The arithmetic is renderTuned's, the fade's gain after the voice's.
void TrackMixer::renderResampled(Voice& voice, int32_t* out, uint32_t n, bool exact)
{
    const int16_t* s = voice.frames;
    const uint32_t count = voice.count;
    const Floats2 gains{voice.left, voice.right};
    const uint64_t endInside = count >= 3 ? uint64_t{count - 2} << 32 : 0;
    for (uint32_t f = 0; f < n; ++f, voice.at += voice.step) {
        const uint64_t at = voice.at;
        const auto i = static_cast<int64_t>(at >> 32);
        Floats2 value;
        if (exact) {
            value = Floats2{static_cast<float>(s[2 * i]), static_cast<float>(s[2 * i + 1])};
        } else {
            const Cubic cubic(static_cast<float>(at & (unitStep - 1)) * fromFraction);
            if (at >= unitStep && at < endInside) {
                value = cubicPair(cubic, s + 2 * (i - 1));
            } else {
                value = Floats2{cubic(valueAt(s, count, i - 1, 0), valueAt(s, count, i, 0),
                                      valueAt(s, count, i + 1, 0), valueAt(s, count, i + 2, 0)),
                                cubic(valueAt(s, count, i - 1, 1), valueAt(s, count, i, 1),
                                      valueAt(s, count, i + 1, 1), valueAt(s, count, i + 2, 1))};
            }
        }
        float gain = 1.0f;
        if (voice.fade > 0)
            gain = static_cast<float>(voice.fade - f) / fadeFrames_;
        addPair(value * gains * gain * sumScale, out + 2 * size_t{f});
    }
}
