#include "engine/Engine.h"
#include "engine/song/Life.h"

void Engine::nextGeneration()
{
    Life::nextGeneration(song_.cells, previous_);
    patternShown_ = false;
}

void Engine::advanceGeneration()
{
    generation_ += 1;
    if (song_.settings.loopMode != 0 && generation_ >= song_.settings.loopLength) {
        restorePattern();
        generation_ = 0;
        history_.newPass();
    } else {
        nextGeneration();
    }
}

// Scan order decides who gets the voices when more cells trigger than
// there are voices: the top-left ones win. Every cell writes its note and
// only a sounding one keeps it, which saves a branch per cell on a busy
// board.
void Engine::sendNotes(uint64_t frame, NoteSink& sink)
{
    if (voiceModel_ == VoiceModel::Tracks) {
        sendTrackNotes(frame, sink);
        return;
    }
    const size_t count = song_.cells.data.size();
    const int32_t* cell = song_.cells.data.data();
    const int32_t* before = previous_.data.data();
    const int32_t born = birthsOnly();
    const SoundNumber* sound = song_.sounds.data.data();
    if (notes_.size() < count)
        notes_.resize(count);
    NoteEvent* out = notes_.data();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        out[kept] = NoteEvent{sound[i], static_cast<uint32_t>(i), frame};
        kept += static_cast<size_t>((cell[i] == 1) & (sound[i] != noSound) & (((before[i] == 1) & born) == 0));
    }
    sink.play(NoteBatch{out, kept});
}

// In loop mode the steps count from the loop's first: the pattern when
// it plays first, else the generation after it, so the pattern closes the
// loop. Without a loop they count from the run's first step.
uint32_t Engine::stepIndexOf(uint32_t generation) const
{
    if (patternFirst_)
        return generation;
    if (song_.settings.loopMode != 0 && generation == 0)
        return song_.settings.loopLength > 1 ? song_.settings.loopLength - 1 : 0;
    return generation > 0 ? generation - 1 : 0;
}

// The second of each pair of steps comes late by the share of the pair the
// first takes beyond half: at 66 percent by 0.32 of a step.
uint32_t Engine::nextLate() const
{
    uint32_t next = generation_ + 1;
    if (song_.settings.loopMode != 0 && next >= song_.settings.loopLength)
        next = 0;
    if (stepIndexOf(next) % 2 == 0)
        return 0;
    return static_cast<uint32_t>(2 * song_.settings.swing - 100);
}

uint64_t Engine::nextDue() const
{
    if (following_)
        return followedDue();
    return sampleClock_.next(pace(), nextLate());
}

bool Engine::stepTo(uint64_t horizon, NoteSink& sink)
{
    if (!isRunning()) {
        sampleClock_.stop();
        if (!stepPending_)
            return false;
        stepPending_ = false;
        sendNotes(horizon, sink);
        return true;
    }
    const bool first = !sampleClock_.running;
    if (first && !following_ && clockStarted_ && followNow_ <= clockStartedAt_ + ClockFollower::lostFrames)
        return false;
    if (following_) {
        // Each step on its own pulse: the clock is anchored anew at each.
        const uint64_t due = followedDue();
        if (due > horizon)
            return false;
        sampleClock_.start(due);
        ++followSteps_;
    } else if (first || tempoPerFrame()) {
        sampleClock_.start(horizon);
    } else {
        const uint32_t late = nextLate();
        if (sampleClock_.next(pace(), late) > horizon)
            return false;
        sampleClock_.advance(pace(), late);
    }
    // The pattern played first is step 1 of the run; the generation
    // counter stays on it.
    if (first) {
        ++runCount_;
        runStartFrame_ = sampleClock_.last();
    }
    if (!(first && patternFirst_))
        advanceGeneration();
    sendNotes(sampleClock_.last(), sink);
    return true;
}
