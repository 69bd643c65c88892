#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/mix/AudioFormat.h"

// Writes a render of 16-bit stereo frames at the stream's rate into a WAV
// file block by block as they come, in a memory that does not grow with
// the render's length: cut to a span, with what rings on past the span
// added onto its start (a loop), and at another rate. Only what rings on
// past the span is held until the end; the frames at the stream's rate go
// to the file itself, or to a scratch file that is read back at the end
// when the rate differs.
class WaveWriter {
public:
    // The most frames a WAV file can hold: its sizes are 32-bit.
    static constexpr uint64_t maxFrames = (UINT32_MAX - 36) / 4;

    struct Shape {
        uint64_t span = 0;  // frames at the stream's rate to keep; 0 keeps them all
        bool loop = false;  // what rings on past span is added onto its start
        uint32_t source = AudioFormat::defaultRate;  // the stream's rate, the frames added
        uint32_t rate = AudioFormat::defaultRate;    // the file's
    };

    // out and scratch are descriptors open for reading and writing, each
    // from its start; scratch (-1 for none) is used only when shape.rate is
    // not the stream's. The caller keeps both open until finish and closes
    // them.
    WaveWriter(int out, int scratch, const Shape& shape);

    // Takes count frames. Returns false with errno set when they could not
    // be written, EFBIG when the WAV would hold more than maxFrames.
    bool add(const int16_t* frames, uint32_t count);

    // Folds, converts to the rate and writes the header: out then holds the
    // whole WAV file. Returns false with errno set when that fails.
    bool finish();

    // What count frames at source frames a second become at rate.
    static uint64_t framesAt(uint64_t count, uint32_t source, uint32_t rate);

private:
    using Frame = std::array<int16_t, 2>;

    bool keep(const int16_t* frames, uint32_t count);
    bool padToSpan();
    bool foldTail();
    bool convert();
    bool writeHeader(uint64_t frames);

    int out_;
    int stage_;           // where the frames at the stream's rate go
    uint64_t stageStart_; // the byte of stage_ that frame 0 goes to
    Shape shape_;
    uint64_t kept_ = 0;   // frames in stage_
    uint64_t seen_ = 0;   // frames taken
    std::vector<int16_t> tail_;
    std::vector<uint8_t> bytes_;  // a block as the file holds it
};
