#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace {

// Tenths of a beat a minute that ms milliseconds a step come to, rounded.
int32_t bpmOfMilliseconds(int32_t ms, int32_t steps)
{
    const int64_t per = int64_t{std::max(ms, 1)} * std::max(steps, 1);
    return static_cast<int32_t>((600000 + per / 2) / per);
}

}  // namespace

SampleClock::Pace Engine::pace() const
{
    return transport_.pace(song_.settings);
}

uint64_t Engine::nextDue() const
{
    return transport_.nextDue(song_.settings);
}

int32_t Engine::bpm() const
{
    if (song_.settings.bpm > 0)
        return song_.settings.bpm;
    return std::clamp(bpmOfMilliseconds(song_.settings.tempo, song_.settings.stepsPerBeat), SongSettings::lowestBpm,
                      SongSettings::highestBpm);
}

void Engine::setBpm(int32_t tenths)
{
    SongSettings& settings = song_.settings;
    if (tenths <= 0) {
        settings.bpm = 0;
        return;
    }
    settings.bpm = std::clamp(tenths, SongSettings::lowestBpm, SongSettings::highestBpm);
    // 60000 / (bpm * steps) milliseconds, rounded: 600000 / tenths.
    const int64_t per = int64_t{settings.bpm} * settings.stepsPerBeat;
    settings.tempo = static_cast<int32_t>((600000 + per / 2) / per);
}

void Engine::setStepsPerBeat(int32_t steps)
{
    const int32_t tenths = bpm();
    song_.settings.stepsPerBeat = std::clamp(steps, 1, SongSettings::mostStepsPerBeat);
    setBpm(tenths);
}

void Engine::setSwing(int32_t percent)
{
    song_.settings.swing = std::clamp(percent, SongSettings::straight, SongSettings::mostSwing);
}
