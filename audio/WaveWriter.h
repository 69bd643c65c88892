#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/mix/AudioFormat.h"

class RateConverter;

// Writes a render of 16-bit stereo frames at the stream's rate into a WAV
// file block by block as they come, in a memory that does not grow with
// the render's length: cut to a span, with what rings on past the span
// added onto its start (a loop), at another rate (libsamplerate's best sinc
// filter, which leaves no images of its own) and in 16-bit, 24-bit or float
// values. Only what rings on past the span is held until the end; the
// frames at the stream's rate go to the file itself, or to a scratch file
// that is read back at the end when the rate or the values differ.
class WaveWriter {
public:
    // The most frames a WAV file can hold: its sizes are 32-bit.
    static constexpr uint64_t maxFrames = (UINT32_MAX - 36) / 4;

    enum class Values { S16, S24, F32 };

    struct Shape {
        uint64_t span = 0;  // frames at the stream's rate to keep; 0 keeps them all
        bool loop = false;  // what rings on past span is added onto its start
        uint32_t source = AudioFormat::defaultRate;  // the stream's rate, the frames added
        uint32_t rate = AudioFormat::defaultRate;    // the file's
        Values values = Values::S16;
        // TPDF dither where converted frames are rounded to 16 bits; frames
        // at the stream's rate are 16-bit already and are not touched.
        bool dither = false;
    };

    // out and scratch are descriptors open for reading and writing, each
    // from its start; scratch (-1 for none) is used only when needsScratch
    // says. The caller keeps both open until finish and closes them.
    WaveWriter(int out, int scratch, const Shape& shape);

    // Takes count frames, written a megabyte at a time. Returns false with
    // errno set when frames could not be written, EFBIG when the WAV would
    // hold more than maxFramesOf its values.
    bool add(const int16_t* frames, uint32_t count);

    // Folds, converts to the rate and writes the header: out then holds the
    // whole WAV file. Returns false with errno set when that fails.
    bool finish();

    // What count frames at source frames a second become at rate.
    static uint64_t framesAt(uint64_t count, uint32_t source, uint32_t rate);

    // Whether a render of shape goes through a scratch file: one at another
    // rate or in other values than the stream's.
    static bool needsScratch(const Shape& shape);

    // The most frames a WAV of these values can hold.
    static uint64_t maxFramesOf(Values values);

private:
    using Frame = std::array<int16_t, 2>;

    bool keep(const int16_t* frames, uint32_t count);
    bool writeGathered();
    bool padToSpan();
    bool foldTail();
    uint64_t loopRoll() const;
    bool convert();
    bool stageInto(RateConverter* converter, uint64_t from, uint64_t count, bool last);
    bool putOut(const std::vector<float>& values);
    void encode(float value);
    bool writeHeader(uint64_t frames);

    int out_;
    int stage_;           // where the frames at the stream's rate go
    uint64_t stageStart_; // the byte of stage_ that frame 0 goes to
    Shape shape_;
    uint64_t kept_ = 0;   // frames in stage_
    uint64_t seen_ = 0;   // frames taken
    std::vector<int16_t> tail_;
    std::vector<uint8_t> bytes_;  // a block as the file holds it
    std::vector<uint8_t> gathered_;  // frames kept, not yet written
    // The conversion's output frames before the window that goes out, and
    // how many go out; the window's start and the count written so far.
    uint64_t skip_ = 0;
    uint64_t length_ = 0;
    uint64_t given_ = 0;
    uint64_t written_ = 0;
    std::minstd_rand dither_;
};
