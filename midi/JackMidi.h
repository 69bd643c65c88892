#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <array>
#include <memory>

#include "midi/MidiPort.h"

// The JACK client "gliderbeat" with the ports midi_out and midi_in. The
// frame loop hands messages over through lock-free ring buffers; the process
// callback keeps those not yet due in frame order and writes each at its
// offset within the cycle it falls in: JACK maps the system's clock to its
// frames. Incoming messages are stamped with the moment of their frame.
class JackMidi : public MidiPort {
public:
    // Opens the ports asked for; fails with the one line to print when no
    // JACK server runs or the client cannot be made. Never starts a server.
    static Result<std::unique_ptr<JackMidi>> open(bool out, bool in);
    ~JackMidi() override;

    JackMidi(const JackMidi&) = delete;
    JackMidi& operator=(const JackMidi&) = delete;

    int64_t nowUs() override;
    void sendAt(int64_t us, const MidiEvent& event) override;
    bool take(int64_t& us, MidiEvent& event) override;
    Status connect(const std::string& name) override;

    // What the ring buffers and the queue of messages waiting for their
    // cycle hold; further messages are dropped rather than blocking.
    static constexpr size_t capacity = 1024;

private:
    // A message on its way out (when: JACK's frame) or in (when: the
    // system's clock).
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
    // The process thread's own: the messages not yet due, by frame.
    std::array<Timed, capacity> waiting{};
    size_t waitingCount = 0;
};
