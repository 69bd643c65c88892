#include "midi/JackMidi.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cstring>

#include "support/RealTimePriority.h"

namespace {

// JACK reports its own troubles on standard error; the program says what
// they mean in one line of its own.
void quiet(const char*) {}

// JACK's frames wrap at 32 bits: how far a lies after b.
int64_t framesAfter(int64_t a, jack_nframes_t b)
{
    return static_cast<int32_t>(static_cast<jack_nframes_t>(a) - b);
}

}  // namespace

Result<std::unique_ptr<JackMidi>> JackMidi::open(bool out, bool in)
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    std::unique_ptr<JackMidi> midi(new JackMidi);
    jack_status_t status{};
    midi->client = jack_client_open("gliderbeat", JackNoStartServer, &status);
    if (midi->client == nullptr) {
        if (status & JackServerFailed)
            return fail("midi: no JACK server running, playing without MIDI");
        return fail("midi: the JACK client could not be made, playing without MIDI");
    }
    midi->toJack = jack_ringbuffer_create(capacity * sizeof(Timed));
    midi->fromJack = jack_ringbuffer_create(capacity * sizeof(Timed));
    if (out)
        midi->outPort = jack_port_register(midi->client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (in)
        midi->inPort = jack_port_register(midi->client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if ((out && midi->outPort == nullptr) || (in && midi->inPort == nullptr))
        return fail("midi: the JACK ports could not be made, playing without MIDI");
    jack_set_process_callback(midi->client, process, midi.get());
    if (jack_activate(midi->client) != 0)
        return fail("midi: the JACK client could not start, playing without MIDI");
    // A server running real-time makes its clients' threads real-time
    // itself; one that does not (--no-realtime) leaves it to the client.
    if (!jack_is_realtime(midi->client))
        raiseToRealTime(jack_client_thread_id(midi->client));
    return midi;
}

JackMidi::~JackMidi()
{
    if (client != nullptr)
        jack_client_close(client);
    if (toJack != nullptr)
        jack_ringbuffer_free(toJack);
    if (fromJack != nullptr)
        jack_ringbuffer_free(fromJack);
}

// The frame now: the last cycle's first frame and the time since it ran,
// but never past the next cycle's first frame. JACK's own estimate
// (jack_frame_time) leans on a filter that a server woken late throws far
// off; this one can only fall behind, as the server's frames do. JACK's
// frames wrap at 32 bits; the frame loop's clock goes on past that.
int64_t JackMidi::now()
{
    const uint64_t stamp = cycleStamp.load();
    jack_nframes_t frame = jack_frame_time(client);
    if (stamp != 0) {
        const auto sinceUs = static_cast<uint32_t>(static_cast<uint32_t>(jack_get_time()) - static_cast<uint32_t>(stamp));
        const double since = static_cast<double>(sinceUs) * jack_get_sample_rate(client) / 1e6;
        frame = static_cast<jack_nframes_t>(stamp >> 32) +
                static_cast<jack_nframes_t>(std::min(since, static_cast<double>(jack_get_buffer_size(client))));
    }
    lastNow = read ? lastNow + framesAfter(frame, static_cast<jack_nframes_t>(lastNow)) : frame;
    read = true;
    return lastNow;
}

double JackMidi::framesPerSecond() const
{
    return jack_get_sample_rate(client);
}

void JackMidi::sendAt(int64_t ticks, const MidiEvent& event)
{
    if (outPort == nullptr)
        return;
    // A message written at a frame leaves the graph the port's playback
    // latency later.
    jack_latency_range_t latency{};
    jack_port_get_latency_range(outPort, JackPlaybackLatency, &latency);
    const Timed message{ticks - latency.max, event.bytes, event.size};
    if (jack_ringbuffer_write_space(toJack) >= sizeof message)
        jack_ringbuffer_write(toJack, reinterpret_cast<const char*>(&message), sizeof message);
}

bool JackMidi::take(int64_t& ticks, MidiEvent& event)
{
    Timed message{};
    if (jack_ringbuffer_read_space(fromJack) < sizeof message)
        return false;
    jack_ringbuffer_read(fromJack, reinterpret_cast<char*>(&message), sizeof message);
    // Near the last reading of the clock, past as many wraps.
    ticks = lastNow + framesAfter(message.when, static_cast<jack_nframes_t>(lastNow));
    event.bytes = message.bytes;
    event.size = message.size;
    return true;
}

Status JackMidi::connect(const std::string& name)
{
    jack_port_t* other = jack_port_by_name(client, name.c_str());
    if (other == nullptr)
        return fail("midi: no JACK port '" + name + "'");
    // Our output on our input would start and stop the program by its own
    // clock.
    if (jack_port_is_mine(client, other))
        return fail("midi: won't connect to our own port '" + name + "'");
    const int flags = jack_port_flags(other);
    int result = -1;
    if (outPort != nullptr && (flags & JackPortIsInput))
        result = jack_connect(client, jack_port_name(outPort), name.c_str());
    else if (inPort != nullptr && (flags & JackPortIsOutput))
        result = jack_connect(client, name.c_str(), jack_port_name(inPort));
    if (result != 0)
        return fail("midi: could not connect to JACK port '" + name + "'");
    return {};
}

std::string JackMidi::clientName() const
{
    return jack_get_client_name(client);
}

int JackMidi::process(jack_nframes_t frames, void* self)
{
    auto* midi = static_cast<JackMidi*>(self);
    const uint64_t start = jack_last_frame_time(midi->client);
    midi->cycleStamp.store(start << 32 | static_cast<uint32_t>(jack_get_time()));
    if (midi->outPort != nullptr)
        midi->processOut(frames);
    if (midi->inPort != nullptr)
        midi->processIn(frames);
    return 0;
}

// Kept in frame order by insertion: the frame loop sends in order, so a
// message mostly lands at the end.
void JackMidi::queue(const Timed& message)
{
    if (waitingCount == waitingCapacity)
        return;
    size_t at = waitingCount;
    while (at > 0 && framesAfter(waitingAt(at - 1).when, static_cast<jack_nframes_t>(message.when)) > 0) {
        waitingAt(at) = waitingAt(at - 1);
        --at;
    }
    waitingAt(at) = message;
    ++waitingCount;
}

void JackMidi::processOut(jack_nframes_t frames)
{
    void* buffer = jack_port_get_buffer(outPort, frames);
    jack_midi_clear_buffer(buffer);
    Timed message{};
    while (jack_ringbuffer_read_space(toJack) >= sizeof message) {
        jack_ringbuffer_read(toJack, reinterpret_cast<char*>(&message), sizeof message);
        queue(message);
    }
    const jack_nframes_t start = jack_last_frame_time(client);
    // One that came too late leaves at the cycle's start.
    while (waitingCount > 0 && framesAfter(waitingAt(0).when, start) < frames) {
        const Timed& due = waitingAt(0);
        const auto offset = static_cast<jack_nframes_t>(std::max<int64_t>(framesAfter(due.when, start), 0));
        jack_midi_event_write(buffer, offset, due.bytes.data(), due.size);
        waitingFirst = (waitingFirst + 1) % waitingCapacity;
        --waitingCount;
    }
}

void JackMidi::processIn(jack_nframes_t frames)
{
    void* buffer = jack_port_get_buffer(inPort, frames);
    const jack_nframes_t start = jack_last_frame_time(client);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
            continue;
        Timed message{start + event.time, {}, 0};
        std::memcpy(message.bytes.data(), event.buffer, event.size);
        message.size = static_cast<uint8_t>(event.size);
        if (jack_ringbuffer_write_space(fromJack) >= sizeof message)
            jack_ringbuffer_write(fromJack, reinterpret_cast<const char*>(&message), sizeof message);
    }
}
