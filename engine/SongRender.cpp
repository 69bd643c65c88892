#include "engine/SongRender.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/mix/NoteFanOut.h"

uint32_t SongRender::defaultGenerations(const Engine& engine)
{
    if (engine.loopMode() == 0)
        return 32;
    // A loop of length 0 or 1 restores at every advance: one generation long.
    const uint64_t loop = std::max<uint64_t>(engine.loopLength(), 1);
    return static_cast<uint32_t>(std::min<uint64_t>(2 * loop, UINT32_MAX));
}

uint64_t SongRender::spanFrames(const Engine& engine, uint32_t generations)
{
    // Below tempo 1 a generation comes with every frame of the live loop;
    // offline that is every block.
    if (engine.settings().tempoPerFrame())
        return uint64_t{generations} * blockFrames(engine);
    return SampleClock::framesOf(generations, engine.pace());
}

bool SongRender::play(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                      const Writer& write, int masterDb, NoteSink* notes)
{
    const std::unique_ptr<Mixer> mixer = Mixer::make(engine.voiceModel(), masterDb, engine.rate());
    mixer->setSamples(samples);
    return play(engine, *mixer, generations, write, notes);
}

bool SongRender::play(Engine& engine, Mixer& mixer, uint32_t generations, const Writer& write, NoteSink* notes,
                      const StemsWriter& stems)
{
    NoteFanOut both(mixer, notes != nullptr ? *notes : mixer);
    NoteSink& sink = notes != nullptr ? static_cast<NoteSink&>(both) : mixer;
    if (!engine.isRunning())
        engine.start();
    const uint32_t blockSize = blockFrames(engine);
    std::vector<int16_t> block(2 * size_t{blockSize});
    const uint32_t ahead = mixer.lookahead();
    uint32_t played = 0;
    for (;;) {
        const uint64_t now = mixer.position();
        // Mixing stops lookahead frames before every generation's frame, so
        // each is queued just as the mixer's voices reach it and starts
        // exactly there.
        while (played < generations && engine.stepTo(now + ahead, sink) && engine.isRunning()) {
            ++played;
            if (engine.settings().tempoPerFrame())
                break;
        }
        // A chain that ends with a stop ends the song there.
        if (!engine.isRunning())
            generations = played;
        uint64_t until = now + blockSize;
        if (played < generations) {
            if (!engine.settings().tempoPerFrame())
                until = std::min(until, engine.nextDue() - ahead);
        } else {
            // The span is past the last generation's frame, so the mix that
            // starts its sounds comes before the voices are asked.
            const uint64_t end = std::max(spanFrames(engine, generations) + ahead, mixer.voicesEnd());
            if (end <= now)
                return true;
            until = std::min(until, end);
        }
        const uint32_t frames = static_cast<uint32_t>(until - now);
        std::fill(block.begin(), block.end(), 0);
        mixer.mix(block.data(), frames);
        // The first generation sounds at the mixer's frame ahead: what comes
        // before it is the look-ahead's silence, and the file starts on the
        // downbeat instead.
        const uint32_t lead = static_cast<uint32_t>(std::min<uint64_t>(frames, ahead > now ? ahead - now : 0));
        if (frames > lead && !write(block.data() + 2 * size_t{lead}, frames - lead))
            return false;
        if (frames > lead && stems && !stems(lead, frames - lead))
            return false;
    }
}

void SongRender::stemFrames(const TrackMixer& mixer, uint32_t from, uint32_t count,
                            std::vector<std::vector<int16_t>>& out)
{
    const auto rounded = [](int64_t sum) {
        const int64_t scale = TrackMixer::stemScale;
        return (sum >= 0 ? sum + scale / 2 : sum - scale / 2) / scale;
    };
    for (std::vector<int16_t>& stem : out)
        stem.assign(2 * size_t{count}, 0);
    for (size_t i = 0; i < 2 * size_t{count}; ++i) {
        int64_t below = 0;
        for (size_t number = 1; number < out.size(); ++number) {
            const int32_t* stem = mixer.stem(static_cast<SoundNumber>(number));
            const int64_t sum = below + (stem != nullptr ? stem[2 * size_t{from} + i] : 0);
            const int64_t value = rounded(sum) - rounded(below);
            out[number][i] = static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
            below = sum;
        }
    }
}

uint64_t SongRender::barGenerations(const Engine& engine, uint32_t bars)
{
    return uint64_t{bars} * 4 * static_cast<uint64_t>(engine.stepsPerBeat());
}

void SongRender::foldTail(std::vector<int16_t>& frames, uint64_t span)
{
    const size_t kept = static_cast<size_t>(2 * span);
    if (kept == 0) {
        frames.clear();
        return;
    }
    // A tail longer than the span wraps round more than once.
    for (size_t i = kept; i < frames.size(); ++i) {
        int16_t& onto = frames[i % kept];
        onto = static_cast<int16_t>(std::clamp(int32_t{onto} + frames[i], -32768, 32767));
    }
    frames.resize(kept, 0);
}
