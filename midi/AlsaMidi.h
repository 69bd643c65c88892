#pragma once

#include <alsa/asoundlib.h>

#include <memory>

#include "midi/AlsaLibrary.h"
#include "midi/MidiPort.h"

// The ALSA sequencer client "gliderbeat" with the ports "out" and "in".
// Messages leave scheduled in real time on a queue of the client's own, so
// that the sequencer sends each at its moment; incoming ones are stamped by
// the sequencer with that queue's time when they arrive, and read without
// waiting.
class AlsaMidi : public MidiPort {
public:
    // Opens the ports asked for; fails with the one line to print when ALSA
    // is not installed, or the sequencer's device is missing or cannot be
    // opened.
    static Result<std::unique_ptr<AlsaMidi>> open(bool out, bool in, const char* device = "/dev/snd/seq");
    ~AlsaMidi() override;

    AlsaMidi(const AlsaMidi&) = delete;
    AlsaMidi& operator=(const AlsaMidi&) = delete;

    // The queue's real time.
    int64_t now() override;
    void sendAt(int64_t us, const MidiEvent& event) override;
    void flush() override;
    bool take(int64_t& us, MidiEvent& event) override;
    Status connect(const std::string& name) override;

private:
    explicit AlsaMidi(const AlsaLibrary& alsa) : alsa(alsa) {}
    int makePort(const char* name, unsigned capabilities);

    const AlsaLibrary& alsa;
    snd_seq_t* seq = nullptr;
    // Read once a frame: made once.
    snd_seq_queue_status_t* status = nullptr;
    int queue = -1;
    int outPort = -1;
    int inPort = -1;
    snd_midi_event_t* coder = nullptr;
};
