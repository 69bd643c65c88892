#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <memory>

#include "midi/MidiPort.h"

// The JACK client "gliderbeat" (or the name the server gives a second one)
// with the ports midi_out and midi_in. The
// frame loop hands messages over through lock-free ring buffers; the process
// callback keeps those not yet due in frame order and writes each at its
// offset within the cycle it falls in. The clock is JACK's frames, counted
// past their 32-bit wrap; incoming messages are stamped with their frame.
class JackMidi : public MidiPort {
public:
    // Opens the ports asked for; fails with the one line to print when no
    // JACK server runs or the client cannot be made. Never starts a server.
    static Result<std::unique_ptr<JackMidi>> open(bool out, bool in);
    ~JackMidi() override;

    JackMidi(const JackMidi&) = delete;
    JackMidi& operator=(const JackMidi&) = delete;

    int64_t now() override;
    double framesPerSecond() const override;
    void sendAt(int64_t ticks, const MidiEvent& event) override;
    bool take(int64_t& ticks, MidiEvent& event) override;
    Status connect(const std::string& name) override;
    std::string clientName() const override;

    // What the ring buffers hold between two cycles; further messages are
    // dropped rather than blocking.
    static constexpr size_t capacity = 1024;
    // What may wait for its cycle: a server running slow keeps messages
    // longer, some seconds of a busy song. Beyond it the latest are dropped.
    static constexpr size_t waitingCapacity = 16384;

private:
    // A message on its way out or in; when: JACK's frame, 32 bits wide.
    struct Timed {
        int64_t when;
        std::array<uint8_t, 3> bytes;
        uint8_t size;
    };

    JackMidi() = default;
    static int process(jack_nframes_t frames, void* self);
    void processOut(jack_nframes_t frames);
    void processIn(jack_nframes_t frames);
    void queue(const Timed& message);

    jack_client_t* client = nullptr;
    jack_port_t* outPort = nullptr;
    jack_port_t* inPort = nullptr;
    jack_ringbuffer_t* toJack = nullptr;
    jack_ringbuffer_t* fromJack = nullptr;
    // The last cycle's first frame (high 32 bits) and the low 32 bits of
    // the system's clock in microseconds when it ran, published by the
    // process callback in one word; 0 before the first cycle.
    std::atomic<uint64_t> cycleStamp{0};
    // The frame loop's own: the last reading of the clock.
    int64_t lastNow = 0;
    bool read = false;
    // The process thread's own: the messages not yet due, by frame, in a
    // ring from waitingFirst.
    std::array<Timed, waitingCapacity> waiting{};
    size_t waitingFirst = 0;
    size_t waitingCount = 0;
    Timed& waitingAt(size_t index) { return waiting[(waitingFirst + index) % waitingCapacity]; }
};
