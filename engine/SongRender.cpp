#include "engine/SongRender.h"

#include <algorithm>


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
    if (engine.tempo() < 1)
        return uint64_t{generations} * blockFrames;
    return SampleClock::framesOf(generations, engine.tempo());
}

bool SongRender::play(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                      const Writer& write, int masterDb)
{
    const std::unique_ptr<Mixer> mixer = Mixer::make(engine.voiceModel(), masterDb);
    mixer->setSamples(samples);
    return play(engine, *mixer, generations, write);
}

bool SongRender::play(Engine& engine, Mixer& mixer, uint32_t generations, const Writer& write)
{
    if (!engine.isRunning())
        engine.start();
    std::vector<int16_t> block(2 * blockFrames);
    const uint32_t ahead = mixer.lookahead();
    uint32_t played = 0;
    for (;;) {
        const uint64_t now = mixer.position();
        // Mixing stops lookahead frames before every generation's frame, so
        // each is queued just as the mixer's voices reach it and starts
        // exactly there.
        while (played < generations && engine.stepTo(now + ahead, mixer)) {
            ++played;
            if (engine.tempo() < 1)
                break;
        }
        uint64_t until = now + blockFrames;
        if (played < generations) {
            if (engine.tempo() >= 1)
                until = std::min(until, engine.sampleClock().next(engine.tempo()) - ahead);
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
        if (!write(block.data(), frames))
            return false;
    }
}
