/*
 * Stands between the frame loop and one or two ports, giving each port a StreamClock that turns
 * stream frames into the port's ticks and back. observe feeds those mappings and has to come
 * first: until a mapping is anchored, send and withdraw do nothing and take returns false. tend
 * replaces the mapping of a port that came back, which then needs observing again. The outgoing,
 * incoming and audio ports may be one and the same object, so the code compares pointers to tell
 * which roles a port has.
 */
#include "midi/MidiPorts.h"

#include "config/Settings.h"
#include "midi/AlsaMidi.h"
#include "midi/JackMidi.h"

namespace {

// The system named ("alsa" or "jack") with the ports asked for, or null
// after noting in problems why not.
std::shared_ptr<MidiPort> openSystem(const std::string& system, bool out, bool in, std::vector<std::string>& problems,
                                     const std::shared_ptr<JackMidi>& jack)
{
    if (system == "jack" && jack != nullptr) {
        // The client is returned even while it is down, because it also carries the audio and tend
        // can report it back later.
        if (!jack->up())
            problems.push_back("midi: no JACK server running, playing without MIDI");
        return jack;
    }
    if (system == "jack") {
        auto opened = JackMidi::open(out, in);
        if (opened)
            return std::move(opened.value());
        problems.push_back(opened.error());
    } else if (system == "alsa") {
        auto opened = AlsaMidi::open(out, in);
        if (opened)
            return std::move(opened.value());
        problems.push_back(opened.error());
    }
    // Any other name, "off" among them, ends here without a problem being noted.
    return nullptr;
}

// A clock that the stream is mixed on is mapped onto exactly, another clock
// of frames by a steady line, the system's clock by its earliest readings.
std::unique_ptr<StreamClock> mappingFor(const std::shared_ptr<MidiPort>& port, uint32_t rate)
{
    if (port == nullptr)
        return nullptr;
    // Asked before framesPerSecond, since a port that mixes the stream may count in frames too and
    // would otherwise get the approximate line.
    if (port->mixesStream())
        return std::make_unique<StreamFrames>();
    if (port->framesPerSecond() > 0)
        return std::make_unique<StreamLine>(port->framesPerSecond(), rate);
    return std::make_unique<StreamTime>(rate);
}

// The stream's position at a reading of the port's clock, or, mixed on that
// clock, the clock's ticks at the stream's first frame.
void observeOn(MidiPort& port, StreamClock& clock, uint64_t position, uint32_t latency)
{
    int64_t offset = 0;
    // An exact mapping takes an offset instead of a clock reading, and no latency. While the port
    // has no offset to give, the mapping is left as it was, unanchored at first.
    if (clock.exact()) {
        if (port.streamOffset(offset))
            clock.observe(position, offset);
        return;
    }
    clock.setLatency(latency);
    clock.observe(position, port.now());
}

}  // namespace

// A rate of 0 falls back to the settings' rate. The mappings are made in the body, since their
// kind depends on the ports opened there.
MidiPorts::MidiPorts(const Settings& settings, std::shared_ptr<JackMidi> jack, uint32_t rate)
    : outSystem_(settings.midiOut), inSystem_(settings.midiIn), audio_(std::move(jack)),
      rate_(rate != 0 ? rate : settings.rate())
{
    const std::string& out = settings.midiOut;
    const std::string& in = settings.midiIn;
    // One system for both directions is one client with two ports.
    if (out == in) {
        // Both members share one object, which tend later recognises so as not to tend it twice.
        out_ = in_ = openSystem(out, true, true, problems, audio_);
    } else {
        out_ = openSystem(out, true, false, problems, audio_);
        in_ = openSystem(in, false, true, problems, audio_);
    }
    outTime_ = mappingFor(out_, rate_);
    inTime_ = mappingFor(in_, rate_);
    if (settings.midiConnect.empty())
        return;
    // Starts out as a failure so that the loop tries the outgoing port, then the incoming one, and
    // stops at the first that connects. If both fail, the last error is the one kept.
    Status connected = fail("midi: no port open to connect to '" + settings.midiConnect + "'");
    for (const auto& port : {out_, in_}) {
        if (port != nullptr && !connected)
            connected = port->connect(settings.midiConnect);
    }
    // With no port open there is nothing to join, and a failed opening has already left its own
    // line.
    if (!connected && (out_ != nullptr || in_ != nullptr))
        problems.push_back(connected.error());
}

// The mappings are built from the members, not the parameters, which have been moved from by then.
// This relies on the ports being declared before the mappings in the class.
MidiPorts::MidiPorts(std::shared_ptr<MidiPort> out, std::shared_ptr<MidiPort> in, uint32_t rate)
    : out_(std::move(out)), in_(std::move(in)), rate_(rate), outTime_(mappingFor(out_, rate)),
      inTime_(mappingFor(in_, rate))
{
}

std::string MidiPorts::startLine(const Settings& settings) const
{
    return line(settings.midiOut, settings.midiIn);
}

std::string MidiPorts::line(const std::string& outSystem, const std::string& inSystem) const
{
    std::string line = "midi: out " + (sending() ? outSystem : std::string("off")) + ", in " +
                       (receiving() ? inSystem : std::string("off"));
    // The outgoing port's name is looked at first, and the first unexpected name ends the line.
    for (const auto& port : {out_, in_}) {
        const std::string name = port != nullptr ? port->clientName() : std::string();
        if (!name.empty() && name != "gliderbeat")
            return line + ", as " + name + ".";
    }
    return line + ".";
}

std::vector<std::string> MidiPorts::tend()
{
    std::vector<std::string> lines;
    // One system for both directions, and for the audio, is tended once.
    tendPort(out_, lines);
    if (in_ != out_)
        tendPort(in_, lines);
    if (audio_ != nullptr && audio_ != out_ && audio_ != in_)
        tendPort(audio_, lines);
    return lines;
}

void MidiPorts::tendPort(const std::shared_ptr<MidiPort>& port, std::vector<std::string>& lines)
{
    if (port == nullptr)
        return;
    // A port can be both at once, so one lost server may give a MIDI line and an audio line.
    const bool midi = port == out_ || port == in_;
    const bool audio = port == audio_;
    switch (port->tend()) {
    case MidiPort::Link::Steady: break;
    case MidiPort::Link::Lost:
        if (midi)
            lines.push_back("midi: the JACK server stopped, playing without MIDI");
        if (audio)
            lines.push_back("audio: the JACK server stopped, playing through SDL");
        break;
    case MidiPort::Link::Back:
        // A new server counts its frames from its own start.
        if (port == out_)
            outTime_ = mappingFor(out_, rate_);
        if (port == in_)
            inTime_ = mappingFor(in_, rate_);
        if (midi)
            lines.push_back(line(outSystem_, inSystem_));
        if (audio)
            lines.push_back(audio_->audioLine());
        break;
    }
}

void MidiPorts::close()
{
    // A port in several roles is closed once for each, so its close must bear being called again.
    for (const auto& port : {out_, in_, std::shared_ptr<MidiPort>(audio_)})
        if (port != nullptr)
            port->close(std::chrono::milliseconds(200));
}

// Each direction keeps its own mapping, even on a shared port, so both are fed here.
void MidiPorts::observe(uint64_t position, uint32_t latency)
{
    if (out_ != nullptr)
        observeOn(*out_, *outTime_, position, latency);
    if (in_ != nullptr)
        observeOn(*in_, *inTime_, position, latency);
}

void MidiPorts::send(const MidiEvent& event)
{
    // A message sent before the first anchor is dropped, not kept. Once anchored, with frame 0 at
    // 1,000,000 microseconds, a rate of 48000 and a latency of 480, frame 4800 leaves at
    // 1,110,000.
    if (out_ != nullptr && outTime_->anchored())
        out_->sendAt(outTime_->heardAt(event.frame), event);
}

void MidiPorts::withdraw(uint64_t frame)
{
    if (out_ != nullptr && outTime_->anchored())
        out_->withdraw(outTime_->heardAt(frame));
}

void MidiPorts::flush()
{
    if (out_ != nullptr)
        out_->flush();
}

bool MidiPorts::take(MidiEvent& event)
{
    int64_t ticks = 0;
    // The anchor is checked before the port is asked, so that a message which cannot be stamped
    // yet stays waiting in the port.
    if (in_ == nullptr || !inTime_->anchored() || !in_->take(ticks, event))
        return false;
    // Undoes the conversion in send, latency included: with the same numbers, an arrival at
    // 1,110,000 is stamped 4800.
    event.frame = inTime_->frameAt(ticks);
    return true;
}
