#pragma once

#include <array>
#include <cstdint>

// One MIDI message, stamped with a frame of the audio stream (at the
// engine's rate): going out, the frame at which its sound is heard; coming in, the
// frame at which it arrived.
struct MidiEvent {
    uint64_t frame = 0;
    std::array<uint8_t, 3> bytes{};
    uint8_t size = 0;  // bytes used, 1 to 3
};

// Where MIDI messages go: the ALSA sequencer, JACK, the render's MIDI file,
// a test's recorder. One source sends in frame order, but a note-off may
// come before another source's earlier message: a sink that needs its
// messages in order sorts them by frame.
class MidiSink {
public:
    virtual ~MidiSink() = default;
    virtual void send(const MidiEvent& event) = 0;
};
