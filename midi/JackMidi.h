#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "audio/StreamMix.h"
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
// Asked for, the same client has the audio ports out_1 and out_2, on which
// JACK's thread mixes the stream in the cycle that writes the MIDI: a note
// and its sound leave on the same frame, and the stream's frames are JACK's
// own, shifted.
class JackMidi : public MidiPort {
public:
    // Opens the ports asked for; fails with the one line to print when JACK
    // is not installed, no JACK server runs or the client cannot be made.
    // Never starts a server.
    static Result<std::unique_ptr<JackMidi>> open(bool out, bool in);
    // The client with the audio ports as well, joined to the two ports
    // named in connect, or to the first two physical playback ports when it
    // is empty. A server that does not answer still gives the client,
    // waiting for the server as after a stop, and problem says so; null,
    // with problem, only when JACK is not installed. Never starts a server.
    static std::unique_ptr<JackMidi> openWithAudio(bool out, bool in, const std::vector<std::string>& connect,
                                                   std::string& problem);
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
    bool mixesStream() const override;
    bool streamOffset(int64_t& ticks) const override;

    // Whether the server answers now.
    bool up() const { return client != nullptr; }
    // From now on the stream is mixed on JACK's thread whenever the server
    // runs at the stream's rate, and through SDL while it does not or is
    // gone. mix must outlive the client.
    void playAudio(StreamMix& mix);
    // The line that says where the stream leaves while the server answers:
    // "audio: through JACK at 48000 frames a second.", or the server's rate
    // that keeps it on SDL.
    std::string audioLine() const;
    // Ports of audio.connect that could not be joined, one line each.
    std::vector<std::string> audioProblems;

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

    JackMidi(const JackLibrary& jack, bool out, bool in, bool audio = false)
        : jack(jack), wantOut(out), wantIn(in), wantAudio(audio)
    {
    }
    Status start();
    void connectAudio();
    // Hands the stream to JACK's thread when the server runs at its rate.
    void driveIfFits();
    void processAudio(jack_nframes_t frames);
    void handBackAudio();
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
    const bool wantAudio;
    std::vector<std::string> audioTargets;
    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> audioPorts{};
    std::atomic<StreamMix*> audioMix{nullptr};
    // JACK's frame, low 32 bits, at the stream's frame 0, flagged in bit 32
    // once JACK's thread has mixed a whole cycle; 0 before.
    std::atomic<uint64_t> audioOffset{0};
    // JACK's thread's own: the stream mixed a slice at a time.
    static constexpr uint32_t sliceFrames = 1024;
    std::array<int16_t, 2 * sliceFrames> slice{};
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
