#include "engine/Engine.h"

#include <utility>

Engine::Engine(const StartValues& start, std::vector<SoundCell> palette)
    : song_(start.rows, start.cols),
      startPattern_(start.rows, start.cols),
      previous_(start.rows, start.cols),
      palette_(std::move(palette)),
      selectedSound_(start.selectedSound)
{
    song_.table = palette_;
}

const SoundCell* Engine::sound(SoundNumber number) const
{
    return song_.sound(number);
}

void Engine::start()
{
    // A run starts from the painted pattern, also when a step shows a later
    // generation.
    if (!stepped())
        startPattern_ = song_.cells;
    transport_.start();
    restorePattern();
    history_.newPass();
}

// Edits made while running are dropped with the generations; the sound
// layer is never saved, so sounds placed while running stay.
void Engine::stop()
{
    restorePattern();
    history_.newPass();
    transport_.stop();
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
        transport_.anchorStart(follower.startPulse(), now);
        break;
    case ClockFollower::Transport::Stop:
        if (isRunning())
            stop();
        break;
    case ClockFollower::Transport::None: break;
    }
    transport_.follow(follower, now, song_.settings);
}
