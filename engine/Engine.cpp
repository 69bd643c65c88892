#include "engine/Engine.h"

#include <algorithm>
#include <cstdint>
#include <utility>

Engine::Engine(const StartValues& start, std::vector<SoundCell> palette)
    : song_(start.rows, start.cols, std::move(palette)), transport_(start.rate), selectedSound_(start.selectedSound),
      taps_(start.rate)
{
}

const SoundCell* Engine::sound(SoundNumber number) const
{
    return song_.song().sound(number);
}

void Engine::start()
{
    // A run starts from the painted pattern, also when a step shows a later
    // generation.
    if (!stepped())
        song_.keepCellsAsPattern();
    clearQueue();
    // A chain plays from its first pattern whichever is being edited.
    chained_ = !chain().empty();
    chainPlace_ = 0;
    if (chained_)
        song_.switchPattern(chain().front(), true);
    transport_.start();
    song_.restorePattern();
    song_.newPass();
}

// Edits made while running are dropped with the generations; the sound
// layer is never saved, so sounds placed while running stay.
void Engine::stop()
{
    song_.restorePattern();
    song_.newPass();
    transport_.stop();
    clearQueue();
    chained_ = false;
    // A song that waited for the loop's end comes now.
    if (queuedSong_) {
        const Song song = std::move(*queuedSong_);
        queuedSong_.reset();
        applySong(song);
    }
}

void Engine::say(const std::string& text)
{
    if (status_ != nullptr)
        status_->say(text);
}

void Engine::follow(ClockFollower& follower, uint64_t now)
{
    switch (transport_.takeIncoming(follower, now)) {
    case ClockFollower::Transport::Start:
        // A run of the painted pattern, its first step on the pulse after Start.
        if (isRunning())
            stop();
        start();
        startFrom(transport_.anchorStart(follower.startPulse(), follower.startPosition(), now, song_.settings()));
        break;
    case ClockFollower::Transport::Stop:
        if (isRunning())
            stop();
        break;
    case ClockFollower::Transport::None: break;
    }
    transport_.follow(follower, now, song_.settings());
}

// Only the loop's place matters when the loop is on: the pattern comes
// back at its end.
void Engine::startFrom(uint64_t steps)
{
    if (steps == 0)
        return;
    const SongSettings& settings = song_.settings();
    const uint64_t place = settings.loopMode != 0 && settings.loopLength > 0 ? steps % settings.loopLength : steps;
    showGeneration(static_cast<uint32_t>(std::min<uint64_t>(place, UINT32_MAX)));
}
