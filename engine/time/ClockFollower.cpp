#include "engine/time/ClockFollower.h"

#include <cmath>

void ClockFollower::receive(const MidiEvent& event)
{
    if (event.size == 0)
        return;
    switch (event.bytes[0]) {
    case 0xF8:
        // A clock back after it was lost starts a new line.
        if (inLine_ > 0 && event.frame > lastFrame_ + lostFrames_)
            inLine_ = 0;
        frames_[static_cast<size_t>(pulses_) % kept] = event.frame;
        lastFrame_ = event.frame;
        ++pulses_;
        if (inLine_ < kept)
            ++inLine_;
        break;
    case 0xFA:
    case 0xFB:
        startPulse_ = pulses_;
        transport_ = Transport::Start;
        break;
    case 0xFC: transport_ = Transport::Stop; break;
    default: break;
    }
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
