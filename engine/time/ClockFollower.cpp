#include "engine/time/ClockFollower.h"

#include <algorithm>
#include <cmath>

void ClockFollower::receive(const MidiEvent& event)
{
    if (event.size == 0)
        return;
    switch (event.bytes[0]) {
    case 0xF8: pulse(event.frame); break;
    case 0xFA:
        position_ = 0;
        [[fallthrough]];
    case 0xFB:
        startPulse_ = pulses_;
        startPosition_ = position_;
        running_ = true;
        transport_ = Transport::Start;
        break;
    case 0xFC:
        running_ = false;
        stopFrame_ = event.frame;
        transport_ = Transport::Stop;
        break;
    case 0xF2:
        // A master moves the song only while it stands.
        if (event.size == 3 && !running_)
            position_ = (int64_t{event.bytes[1]} | int64_t{event.bytes[2]} << 7) * pulsesPerPosition;
        break;
    default: break;
    }
}

void ClockFollower::pulse(uint64_t frame)
{
    // A clock back after it was lost starts a new line.
    if (inLine_ > 0 && frame > lastFrame_ + lostFrames_)
        inLine_ = 0;
    const int64_t count = countOf(frame);
    if (count == 0)
        return;
    // The lost ones are put where they should have come, so that the line
    // through them stays straight.
    const double apart = (static_cast<double>(frame) - static_cast<double>(lastFrame_)) / static_cast<double>(count);
    const uint64_t before = lastFrame_;
    for (int64_t k = 1; k < count; ++k)
        keep(before + static_cast<uint64_t>(std::llround(apart * static_cast<double>(k))));
    keep(frame);
    if (running_)
        position_ += count;
}

int64_t ClockFollower::countOf(uint64_t frame) const
{
    if (inLine_ < judged)
        return 1;
    // Measured both from the last pulse as it came, which a tempo change
    // does not move as it moves the line, and from the line, which a pulse
    // that came early or late does not move: only what both see counts.
    const PulseLine last = line();
    if (last.framesPerPulse <= 0)
        return 1;
    const double fromPulse = (static_cast<double>(frame) - static_cast<double>(lastFrame_)) / last.framesPerPulse;
    const double fromLine = (static_cast<double>(frame) - last.frame) / last.framesPerPulse;
    if (std::max(fromPulse, fromLine) < 0.5)
        return 0;
    // Further on, the clock paused or changed its tempo rather than lost pulses.
    const double after = std::min(fromPulse, fromLine);
    if (after >= 1.5 && after < 3.5)
        return std::lround(after);
    return 1;
}

void ClockFollower::keep(uint64_t frame)
{
    frames_[static_cast<size_t>(pulses_) % kept] = frame;
    lastFrame_ = frame;
    ++pulses_;
    if (inLine_ < kept)
        ++inLine_;
}

bool ClockFollower::following(uint64_t now) const
{
    return inLine_ >= 2 && now <= lastFrame_ + lostFrames_;
}

// Worked out relative to the last pulse, so that the doubles keep their
// precision however long the clock has run.
PulseLine ClockFollower::line() const
{
    PulseLine line;
    line.pulse = static_cast<double>(pulses_ - 1);
    line.frame = static_cast<double>(lastFrame_);
    const size_t n = inLine_;
    if (n < 2)
        return line;
    double sumX = 0;
    double sumY = 0;
    double sumXX = 0;
    double sumXY = 0;
    for (size_t k = 0; k < n; ++k) {
        const double x = -static_cast<double>(k);
        const uint64_t frame = frames_[static_cast<size_t>(pulses_ - 1 - static_cast<int64_t>(k)) % kept];
        const double y = static_cast<double>(frame) - static_cast<double>(lastFrame_);
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    const double count = static_cast<double>(n);
    const double slope = (count * sumXY - sumX * sumY) / (count * sumXX - sumX * sumX);
    line.framesPerPulse = slope;
    line.frame += (sumY - slope * sumX) / count;
    return line;
}

int32_t ClockFollower::bpm() const
{
    const double framesPerPulse = line().framesPerPulse;
    if (framesPerPulse <= 0)
        return 0;
    return static_cast<int32_t>(std::lround(600.0 * rate_ / (pulsesPerBeat * framesPerPulse)));
}

ClockFollower::Transport ClockFollower::takeTransport()
{
    const Transport transport = transport_;
    transport_ = Transport::None;
    return transport;
}
