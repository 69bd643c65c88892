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
    if (engine.tempoPerFrame())
        return uint64_t{generations} * blockFrames;
    return SampleClock::framesOf(generations, engine.pace());
}

bool SongRender::play(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                      const Writer& write)
{
    if (!engine.isRunning())
        engine.start();
    VoiceMixer mixer;
    mixer.setSamples(samples);
    std::vector<int16_t> block(2 * blockFrames);
    uint32_t played = 0;
    for (;;) {
        const uint64_t now = mixer.position();
        // Mixing stops at every generation's frame, so each is queued just
        // as the mixer reaches it and starts exactly there.
        while (played < generations && engine.stepTo(now, mixer)) {
            ++played;
            if (engine.tempoPerFrame())
                break;
        }
        uint64_t until = now + blockFrames;
        if (played < generations) {
            if (!engine.tempoPerFrame())
                until = std::min(until, engine.nextDue());
        } else {
            // The span is past the last generation's frame, so the mix that
            // starts its sounds comes before the voices are asked.
            const uint64_t end = std::max(spanFrames(engine, generations), mixer.voicesEnd());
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
