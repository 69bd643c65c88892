#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/time/MidiEvent.h"
#include "midi/MidiPort.h"
#include "midi/StreamTime.h"

class JackMidi;
class Settings;

// The MIDI ports config.ini asks for ("midi.out", "midi.in": off, alsa or
// jack; "midi.connect": a port to join at start), between the frame loop's
// stream frames and each MIDI system's clock. Going out, a message stamped
// with the frame at which its sound is heard leaves at the moment that frame
// is heard; coming in, a message is stamped with the frame heard when it
// arrived.
class MidiPorts : public MidiSink {
public:
    // Opens what settings ask for. A port that cannot open is left closed
    // and its line, which says what is missing, lands in problems; the
    // program plays on without it. jack, when given, is the JACK client
    // that mixes the stream (audio.out = [jack]): the JACK system's ports
    // are its own, and it is tended and closed here with the others, even
    // when no MIDI goes through it. rate: the stream's frames a second, 0
    // for audio.rate's.
    explicit MidiPorts(const Settings& settings, std::shared_ptr<JackMidi> jack = nullptr, uint32_t rate = 0);
    // Ports already open, for tests; either may be null, or both the same;
    // rate: the stream's frames a second.
    MidiPorts(std::shared_ptr<MidiPort> out, std::shared_ptr<MidiPort> in, uint32_t rate);

    bool sending() const { return out_ != nullptr; }
    bool receiving() const { return in_ != nullptr; }

    // Once a frame, before sending or taking: the stream stands at position,
    // and a frame is heard latency frames after the position passed it.
    void observe(uint64_t position, uint32_t latency);
    void send(const MidiEvent& event) override;
    // Takes back what was sent to sound at or after frame and has not left
    // yet (MidiPort::withdraw).
    void withdraw(uint64_t frame);
    // Hands the frame's messages on to the systems.
    void flush();
    // The next message that came in, stamped; false when none is waiting.
    bool take(MidiEvent& event);

    // The line that says at start where the MIDI goes, from the systems
    // settings name: "midi: out jack, in off.", and the client's name when
    // the system gave another than the one asked for ("midi: out jack, in
    // jack, as gliderbeat-01.").
    std::string startLine(const Settings& settings) const;

    // Once a frame: the lines that say a system went away ("midi: the JACK
    // server stopped, playing without MIDI", "audio: the JACK server
    // stopped, playing through SDL") or came back (the start line again,
    // and JackMidi::audioLine); none most frames.
    std::vector<std::string> tend();
    // At the end: sends what is queued, within 200 ms, and closes the ports.
    void close();

    std::vector<std::string> problems;

private:
    std::string line(const std::string& outSystem, const std::string& inSystem) const;
    // What became of port this frame, as lines.
    void tendPort(const std::shared_ptr<MidiPort>& port, std::vector<std::string>& lines);

    // The systems settings named, for the start line said again.
    std::string outSystem_ = "off";
    std::string inSystem_ = "off";
    std::shared_ptr<MidiPort> out_;
    std::shared_ptr<MidiPort> in_;
    std::shared_ptr<JackMidi> audio_;
    uint32_t rate_ = 0;  // the stream's frames a second
    // Each port's mapping, the kind its clock needs.
    std::unique_ptr<StreamClock> outTime_;
    std::unique_ptr<StreamClock> inTime_;
};
