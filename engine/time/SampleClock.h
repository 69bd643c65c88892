#pragma once

#include <cstdint>

// When the generations of a run sound, in frames of the audio stream at
// its rate. A generation lasts a pace, an exact fraction of frames;
// the n-th generation after an anchor sounds at anchor + round(n * pace),
// worked out in whole numbers, so every generation lands within half a frame
// of its ideal place and no error adds up however long the run lasts. A
// generation may be held back by a share of a step (swing): its frame is
// then round((n + share) * pace) from the anchor, and the one after it is on
// the straight grid again. A pace change makes the last generation's
// straight place the new anchor, so it applies from the next generation on.
class SampleClock {
public:
    // A generation lasts frames / per frames of the stream; per is never 0.
    struct Pace {
        uint64_t frames = 4410;
        uint64_t per = 1;

        // tempo milliseconds (at least 1) a generation, as old songs keep
        // it, on a stream of rate frames a second.
        static Pace milliseconds(int32_t tempo, uint32_t rate);
        // bpmTenths tenths of a beat per minute (at least 1), steps
        // generations to a beat (at least 1), on a stream of rate frames a
        // second.
        static Pace beats(int32_t bpmTenths, int32_t steps, uint32_t rate);

        bool operator==(const Pace& other) const { return frames * other.per == other.frames * per; }
        bool operator!=(const Pace& other) const { return !(*this == other); }
    };

    // The frames k generations and hundredths hundredths of one more take
    // at pace, rounded to the nearest frame, halves up.
    static uint64_t framesOf(uint64_t k, Pace pace, uint32_t hundredths = 0);

    // The run's first generation sounds at frame first.
    void start(uint64_t first);
    void stop() { running = false; }

    // The frame at which the generation after the last one is due, held
    // back by late hundredths of a step.
    uint64_t next(Pace pace, uint32_t late = 0) const;
    // The generation after the last one has come, at next(pace, late).
    void advance(Pace pace, uint32_t late = 0);
    // The frame at which the last generation sounds.
    uint64_t last() const { return anchor + framesOf(count, anchorPace, lastLate); }

    bool running = false;

private:
    uint64_t anchor = 0;
    Pace anchorPace;
    uint64_t count = 0;     // generations since the anchor
    uint32_t lastLate = 0;  // hundredths of a step the last one was held back
};
