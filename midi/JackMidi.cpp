#include "midi/JackMidi.h"

#include <algorithm>
#include <cstring>
#include <thread>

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

// What starts a sound or moves a follower: a note-on, a clock message.
// A note-off is never held back, so that no note hangs.
bool starts(const std::array<uint8_t, 3>& bytes)
{
    return ((bytes[0] & 0xF0) == 0x90 && bytes[2] > 0) || bytes[0] == 0xF8 || bytes[0] == 0xFA || bytes[0] == 0xFB;
}

}  // namespace

Result<std::unique_ptr<JackMidi>> JackMidi::open(bool out, bool in)
{
    const JackLibrary* jack = JackLibrary::load();
    if (jack == nullptr)
        return fail("midi: JACK is not installed, playing without MIDI");
    jack->set_error_function(quiet);
    jack->set_info_function(quiet);
    std::unique_ptr<JackMidi> midi(new JackMidi(*jack, out, in));
    const Status started = midi->start();
    if (!started)
        return fail(started.error());
    return midi;
}

std::unique_ptr<JackMidi> JackMidi::openWithAudio(bool out, bool in, const std::vector<std::string>& connect,
                                                  std::string& problem)
{
    const JackLibrary* jack = JackLibrary::load();
    if (jack == nullptr) {
        problem = "audio: JACK is not installed, playing through SDL";
        return nullptr;
    }
    jack->set_error_function(quiet);
    jack->set_info_function(quiet);
    std::unique_ptr<JackMidi> client(new JackMidi(*jack, out, in, true));
    client->audioTargets = connect;
    if (!client->start()) {
        problem = "audio: no JACK server running, playing through SDL";
        client->nextTry = std::chrono::steady_clock::now() + retryAfter;
    }
    return client;
}

// The client, its ports and its callbacks on the server that runs now. A
// client half made is closed again.
Status JackMidi::start()
{
    jack_status_t status{};
    client = jack.client_open("gliderbeat", JackNoStartServer, &status);
    if (client == nullptr) {
        if (status & JackServerFailed)
            return fail("midi: no JACK server running, playing without MIDI");
        return fail("midi: the JACK client could not be made, playing without MIDI");
    }
    if (wantOut)
        outPort = jack.port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (wantIn)
        inPort = jack.port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    for (size_t channel = 0; wantAudio && channel < audioPorts.size(); ++channel) {
        const std::string port = "out_" + std::to_string(channel + 1);
        audioPorts[channel] = jack.port_register(client, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    const bool audioMade = !wantAudio || (audioPorts[0] != nullptr && audioPorts[1] != nullptr);
    if ((wantOut && outPort == nullptr) || (wantIn && inPort == nullptr) || !audioMade) {
        stop();
        return fail("midi: the JACK ports could not be made, playing without MIDI");
    }
    jack.set_process_callback(client, process, this);
    jack.on_shutdown(client, serverStopped, this);
    if (jack.activate(client) != 0) {
        stop();
        return fail("midi: the JACK client could not start, playing without MIDI");
    }
    // A server running real-time makes its clients' threads real-time
    // itself; one that does not (--no-realtime) leaves it to the client.
    if (!jack.is_realtime(client))
        raiseToRealTime(jack.client_thread_id(client));
    rate = jack.get_sample_rate(client);
    name = jack.get_client_name(client);
    if (wantAudio) {
        connectAudio();
        driveIfFits();
    }
    return {};
}

// A port that cannot be joined leaves the stream playing on, unheard there.
void JackMidi::connectAudio()
{
    std::vector<std::string> targets = audioTargets;
    if (targets.empty()) {
        const char** physical =
            jack.get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        for (size_t i = 0; physical != nullptr && physical[i] != nullptr && i < audioPorts.size(); ++i)
            targets.emplace_back(physical[i]);
        jack.free(physical);
    }
    audioProblems.clear();
    for (size_t channel = 0; channel < std::min(targets.size(), audioPorts.size()); ++channel)
        if (jack.connect(client, jack.port_name(audioPorts[channel]), targets[channel].c_str()) != 0)
            audioProblems.push_back("audio: could not connect to JACK port '" + targets[channel] + "'");
}

void JackMidi::playAudio(StreamMix& mix)
{
    audioMix.store(&mix, std::memory_order_release);
    driveIfFits();
}

void JackMidi::driveIfFits()
{
    StreamMix* mix = audioMix.load(std::memory_order_acquire);
    if (mix != nullptr && client != nullptr && rate == mix->rate())
        mix->driveBy(StreamMix::Driver::Jack);
}

bool JackMidi::mixesStream() const
{
    const StreamMix* mix = audioMix.load(std::memory_order_acquire);
    return mix != nullptr && client != nullptr && mix->driver() == StreamMix::Driver::Jack;
}

bool JackMidi::streamOffset(int64_t& ticks) const
{
    const uint64_t offset = audioOffset.load(std::memory_order_acquire);
    if (!mixesStream() || offset == 0)
        return false;
    ticks = static_cast<uint32_t>(offset);
    return true;
}

std::string JackMidi::audioLine() const
{
    const StreamMix* mix = audioMix.load(std::memory_order_acquire);
    const std::string frames = std::to_string(static_cast<uint32_t>(rate)) + " frames a second";
    if (mixesStream() || mix == nullptr)
        return "audio: through JACK at " + frames + ".";
    return "audio: the JACK server runs at " + frames + ", not " + std::to_string(mix->rate()) +
           ", playing through SDL";
}

// Once the client is closed its threads are gone, so the frame loop may
// empty what they owned: a new server's frames start again from nothing.
void JackMidi::stop()
{
    jack.client_close(client);
    client = nullptr;
    outPort = inPort = nullptr;
    audioPorts = {};
    handBackAudio();
    Timed message{};
    while (toJack.pop(message) || fromJack.pop(message)) {
    }
    waitingFirst = waitingCount = 0;
    cycleStamp.store(0);
    sent.store(0);
    handedOver = 0;
    read = false;
    stopped.store(false);
}

JackMidi::~JackMidi()
{
    if (client != nullptr)
        jack.client_close(client);
}

void JackMidi::serverStopped(void* self)
{
    static_cast<JackMidi*>(self)->stopped.store(true);
}

MidiPort::Link JackMidi::tend()
{
    const auto clock = std::chrono::steady_clock::now();
    if (client != nullptr) {
        if (!stopped.load())
            return Link::Steady;
        stop();
        nextTry = clock + retryAfter;
        return Link::Lost;
    }
    if (clock < nextTry)
        return Link::Steady;
    nextTry = clock + retryAfter;
    if (!start())
        return Link::Steady;
    for (const std::string& port : joined)
        (void)connect(port);
    return Link::Back;
}

// Waits for the process callback to have written what was handed over: a
// server running behind would keep the messages not yet due past the wait.
void JackMidi::close(std::chrono::milliseconds within)
{
    if (client == nullptr)
        return;
    const auto deadline = std::chrono::steady_clock::now() + within;
    closing.store(true);
    while (sent.load() < handedOver && !stopped.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    jack.client_close(client);
    client = nullptr;
    handBackAudio();
}

// With JACK's thread gone, SDL mixes the stream on from where it stopped.
void JackMidi::handBackAudio()
{
    audioOffset.store(0);
    if (StreamMix* mix = audioMix.load(std::memory_order_acquire))
        mix->driveBy(StreamMix::Driver::Sdl);
}

// The frame now: the last cycle's first frame and the time since it ran,
// but never past the next cycle's first frame. JACK's own estimate
// (jack_frame_time) leans on a filter that a server woken late throws far
// off; this one can only fall behind, as the server's frames do. JACK's
// frames wrap at 32 bits; the frame loop's clock goes on past that. With
// the server gone it stands at its last reading.
int64_t JackMidi::now()
{
    if (client == nullptr)
        return lastNow;
    const uint64_t stamp = cycleStamp.load();
    jack_nframes_t frame = jack.frame_time(client);
    if (stamp != 0) {
        const auto sinceUs = static_cast<uint32_t>(static_cast<uint32_t>(jack.get_time()) - static_cast<uint32_t>(stamp));
        const double since = static_cast<double>(sinceUs) * rate / 1e6;
        frame = static_cast<jack_nframes_t>(stamp >> 32) +
                static_cast<jack_nframes_t>(std::min(since, static_cast<double>(jack.get_buffer_size(client))));
    }
    lastNow = read ? lastNow + framesAfter(frame, static_cast<jack_nframes_t>(lastNow)) : frame;
    read = true;
    return lastNow;
}

double JackMidi::framesPerSecond() const
{
    return rate;
}

void JackMidi::sendAt(int64_t ticks, const MidiEvent& event)
{
    if (outPort == nullptr)
        return;
    // A message written at a frame leaves the graph the port's playback
    // latency later; the stream's sound, mixed here too, leaves as late.
    jack_latency_range_t latency{};
    if (!mixesStream())
        jack.port_get_latency_range(outPort, JackPlaybackLatency, &latency);
    if (toJack.push(Timed{ticks - latency.max, event.bytes, event.size}))
        ++handedOver;
}

void JackMidi::withdraw(int64_t ticks)
{
    if (outPort == nullptr)
        return;
    jack_latency_range_t latency{};
    jack.port_get_latency_range(outPort, JackPlaybackLatency, &latency);
    if (toJack.push(Timed{ticks - latency.max, {}, 0}))
        ++handedOver;
}

bool JackMidi::take(int64_t& ticks, MidiEvent& event)
{
    Timed message{};
    if (!fromJack.pop(message))
        return false;
    // Near the last reading of the clock, past as many wraps.
    ticks = lastNow + framesAfter(message.when, static_cast<jack_nframes_t>(lastNow));
    event.bytes = message.bytes;
    event.size = message.size;
    return true;
}

Status JackMidi::connect(const std::string& port)
{
    if (client == nullptr)
        return fail("midi: no JACK port '" + port + "'");
    jack_port_t* other = jack.port_by_name(client, port.c_str());
    if (other == nullptr)
        return fail("midi: no JACK port '" + port + "'");
    // Our output on our input would start and stop the program by its own
    // clock.
    if (jack.port_is_mine(client, other))
        return fail("midi: won't connect to our own port '" + port + "'");
    const int flags = jack.port_flags(other);
    int result = -1;
    if (outPort != nullptr && (flags & JackPortIsInput))
        result = jack.connect(client, jack.port_name(outPort), port.c_str());
    else if (inPort != nullptr && (flags & JackPortIsOutput))
        result = jack.connect(client, port.c_str(), jack.port_name(inPort));
    if (result != 0)
        return fail("midi: could not connect to JACK port '" + port + "'");
    if (std::find(joined.begin(), joined.end(), port) == joined.end())
        joined.push_back(port);
    return {};
}

std::string JackMidi::clientName() const
{
    return name;
}

int JackMidi::process(jack_nframes_t frames, void* self)
{
    auto* midi = static_cast<JackMidi*>(self);
    const uint64_t start = midi->jack.last_frame_time(midi->client);
    midi->cycleStamp.store(start << 32 | static_cast<uint32_t>(midi->jack.get_time()));
    if (midi->audioPorts[0] != nullptr)
        midi->processAudio(frames);
    if (midi->outPort != nullptr)
        midi->processOut(frames);
    if (midi->inPort != nullptr)
        midi->processIn(frames);
    return 0;
}

// Kept in frame order by insertion: the frame loop sends in order, so a
// message mostly lands at the end. One that finds no room counts as sent.
void JackMidi::queue(const Timed& message)
{
    if (waitingCount == waitingCapacity) {
        sent.fetch_add(1);
        return;
    }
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
    void* buffer = jack.port_get_buffer(outPort, frames);
    jack.midi_clear_buffer(buffer);
    Timed message{};
    while (toJack.pop(message)) {
        if (message.size > 0) {
            queue(message);
            continue;
        }
        withdrawFrom(static_cast<jack_nframes_t>(message.when));
        sent.fetch_add(1);
    }
    const jack_nframes_t start = jack.last_frame_time(client);
    // One that came late leaves at the cycle's start; a note-on more than
    // 50 ms late, or a clock pulse more than a cycle late, would land with
    // the next ones in a burst and is dropped. Closing, the rest leave in
    // this cycle, at its end when not due yet.
    const bool leaving = closing.load();
    const auto tooLate = static_cast<int64_t>(jack.get_sample_rate(client) / 20);
    uint64_t written = 0;
    while (waitingCount > 0 && (leaving || framesAfter(waitingAt(0).when, start) < frames)) {
        const Timed& due = waitingAt(0);
        const int64_t after = framesAfter(due.when, start);
        const auto offset =
            static_cast<jack_nframes_t>(std::clamp<int64_t>(after, 0, static_cast<int64_t>(frames) - 1));
        const int64_t allowed = due.bytes[0] == 0xF8 ? static_cast<int64_t>(frames) : tooLate;
        if (leaving || after >= -allowed || !starts(due.bytes))
            jack.midi_event_write(buffer, offset, due.bytes.data(), due.size);
        waitingFirst = (waitingFirst + 1) % waitingCapacity;
        --waitingCount;
        ++written;
    }
    sent.fetch_add(written);
}

// What is taken back counts as sent.
void JackMidi::withdrawFrom(jack_nframes_t frame)
{
    size_t kept = 0;
    for (size_t k = 0; k < waitingCount; ++k) {
        const Timed message = waitingAt(k);
        if (framesAfter(message.when, frame) < 0 || !starts(message.bytes))
            waitingAt(kept++) = message;
    }
    sent.fetch_add(waitingCount - kept);
    waitingCount = kept;
}

void JackMidi::processIn(jack_nframes_t frames)
{
    void* buffer = jack.port_get_buffer(inPort, frames);
    const jack_nframes_t start = jack.last_frame_time(client);
    const uint32_t count = jack.midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack.midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
            continue;
        Timed message{start + event.time, {}, 0};
        std::memcpy(message.bytes.data(), event.buffer, event.size);
        message.size = static_cast<uint8_t>(event.size);
        (void)fromJack.push(message);
    }
}

// The stream's frames that this cycle mixes are the cycle's frames: the
// offset between the two clocks is published once the whole cycle is mixed.
// A cycle the mixing is not handed to yet stays silent.
void JackMidi::processAudio(jack_nframes_t frames)
{
    auto* left = static_cast<float*>(jack.port_get_buffer(audioPorts[0], frames));
    auto* right = static_cast<float*>(jack.port_get_buffer(audioPorts[1], frames));
    StreamMix* mix = audioMix.load(std::memory_order_acquire);
    jack_nframes_t done = 0;
    while (mix != nullptr && done < frames) {
        const jack_nframes_t count = std::min<jack_nframes_t>(frames - done, sliceFrames);
        // The voices add into what the slice holds, as into SDL's silence.
        std::fill(slice.begin(), slice.begin() + 2 * count, int16_t{0});
        if (!mix->mix(StreamMix::Driver::Jack, slice.data(), count))
            break;
        for (jack_nframes_t i = 0; i < count; ++i) {
            left[done + i] = static_cast<float>(slice[2 * i]) / 32768.0F;
            right[done + i] = static_cast<float>(slice[2 * i + 1]) / 32768.0F;
        }
        done += count;
    }
    std::fill(left + done, left + frames, 0.0F);
    std::fill(right + done, right + frames, 0.0F);
    if (mix != nullptr && done == frames) {
        const jack_nframes_t start = jack.last_frame_time(client);
        const auto offset = static_cast<uint32_t>(start + frames - mix->position());
        audioOffset.store(uint64_t{1} << 32 | offset, std::memory_order_release);
    }
}
