#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "midi/JackLibrary.h"
#include "midi/MidiPort.h"
#include "support/SpscQueue.h"

// The JACK client "gliderbeat" (or the name the server gives a second one)
// with the ports midi_out and midi_in. The frame loop hands messages over
// through lock-free queues; the process callback keeps those not yet due in
// frame order and writes each at its offset within the cycle it falls in.
// The clock is JACK's frames, counted past their 32-bit wrap; incoming
// messages are stamped with their frame. A server that stops is tried again
// every two seconds from the frame loop, and the client comes back on it
// with its ports and connections.
class JackMidi : public MidiPort {
public:
    // Opens the ports asked for; fails with the one line to print when JACK
    // is not installed, no JACK server runs or the client cannot be made.
    // Never starts a server.
    static Result<std::unique_ptr<JackMidi>> open(bool out, bool in);
    ~JackMidi() override;

    JackMidi(const JackMidi&) = delete;
    JackMidi& operator=(const JackMidi&) = delete;

    int64_t now() override;
    double framesPerSecond() const override;
    void sendAt(int64_t ticks, const MidiEvent& event) override;
    void withdraw(int64_t ticks) override;
    bool take(int64_t& ticks, MidiEvent& event) override;
    Status connect(const std::string& name) override;
    std::string clientName() const override;
    Link tend() override;
    void close(std::chrono::milliseconds within) override;

    // What the queues hold between two cycles; further messages are dropped
    // rather than blocking.
    static constexpr size_t capacity = 1024;
    // What may wait for its cycle: a server running slow keeps messages
    // longer, some seconds of a busy song. Beyond it the latest are dropped.
    static constexpr size_t waitingCapacity = 16384;
    // How long a stopped server is left before it is tried again.
    static constexpr std::chrono::seconds retryAfter{2};

private:
    // A message on its way out or in; when: JACK's frame, 32 bits wide.
    // One of no bytes going out takes back what waits from when on.
    struct Timed {
        int64_t when;
        std::array<uint8_t, 3> bytes;
        uint8_t size;
    };

    JackMidi(const JackLibrary& jack, bool out, bool in) : jack(jack), wantOut(out), wantIn(in) {}
    Status start();
    void stop();
    static int process(jack_nframes_t frames, void* self);
    static void serverStopped(void* self);
    void processOut(jack_nframes_t frames);
    void processIn(jack_nframes_t frames);
    void queue(const Timed& message);
    void withdrawFrom(jack_nframes_t frame);

    const JackLibrary& jack;
    const bool wantOut;
    const bool wantIn;
    jack_client_t* client = nullptr;
    jack_port_t* outPort = nullptr;
    jack_port_t* inPort = nullptr;
    SpscQueue<Timed> toJack{capacity};
    SpscQueue<Timed> fromJack{capacity};
    // Set by JACK's thread when the server goes; the frame loop closes the
    // client.
    std::atomic<bool> stopped{false};
    // Set by the frame loop when it closes: what waits leaves at once.
    std::atomic<bool> closing{false};
    // The last cycle's first frame (high 32 bits) and the low 32 bits of
    // the system's clock in microseconds when it ran, published by the
    // process callback in one word; 0 before the first cycle.
    std::atomic<uint64_t> cycleStamp{0};
    // Messages the process callback has written or dropped, against those
    // the frame loop handed over: equal when nothing is left to send.
    std::atomic<uint64_t> sent{0};
    uint64_t handedOver = 0;
    // The frame loop's own: the last reading of the clock, the server's
    // rate and the client's name while it is gone, the ports joined, and
    // when to try a stopped server again.
    int64_t lastNow = 0;
    bool read = false;
    double rate = 0;
    std::string name;
    std::vector<std::string> joined;
    std::chrono::steady_clock::time_point nextTry;
    // The process thread's own: the messages not yet due, by frame, in a
    // ring from waitingFirst.
    std::array<Timed, waitingCapacity> waiting{};
    size_t waitingFirst = 0;
    size_t waitingCount = 0;
    Timed& waitingAt(size_t index) { return waiting[(waitingFirst + index) % waitingCapacity]; }
};
