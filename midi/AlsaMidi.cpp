/*
 * Sends and receives short MIDI messages through ALSA sequencer ports, timed by one queue whose
 * real time is handled in microseconds. open() builds the client, queue, coder and ports, and
 * starts the queue; now() reads that queue, sendAt() schedules on it and take() returns arrival
 * times from it, so all three share one time base. Messages from sendAt() are buffered, and
 * flush() sends them on. The coder is shared by both directions and is reset before each use.
 */
#include "midi/AlsaMidi.h"

#include <sys/stat.h>

#include <cstdarg>

namespace {

// ALSA's library reports its own troubles on standard error; the program
// says what they mean in one line of its own.
void quiet(const char*, int, const char*, int, const char*, ...) {}

// Widened before multiplying, so long times don't overflow; 2 s and 500000 ns give 2000500.
int64_t microseconds(const snd_seq_real_time_t& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

}  // namespace

// Returns the port's number, or -1 on failure, the value sendAt(), take() and connect() also read
// as no port.
int AlsaMidi::makePort(const char* name, unsigned capabilities)
{
    snd_seq_port_info_t* info = nullptr;
    if (alsa.seq_port_info_malloc(&info) < 0)
        return -1;
    alsa.seq_port_info_set_name(info, name);
    alsa.seq_port_info_set_capability(info, capabilities);
    alsa.seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // Incoming messages carry the queue's real time of their arrival.
    alsa.seq_port_info_set_timestamping(info, 1);
    alsa.seq_port_info_set_timestamp_real(info, 1);
    alsa.seq_port_info_set_timestamp_queue(info, queue);
    // Creating the port writes its number into info, so it is read before info is freed.
    const int port = alsa.seq_create_port(seq, info) < 0 ? -1 : alsa.seq_port_info_get_port(info);
    alsa.seq_port_info_free(info);
    return port;
}

Result<std::unique_ptr<AlsaMidi>> AlsaMidi::open(bool out, bool in, const char* device)
{
    const AlsaLibrary* alsa = AlsaLibrary::load();
    if (alsa == nullptr)
        return fail("midi: ALSA is not installed, playing without MIDI");
    // Set before the sequencer is opened, so that a failed open prints nothing itself.
    alsa->lib_error_set_handler(quiet);
    struct stat entry {};
    if (stat(device, &entry) != 0)
        return fail(std::string("midi: ") + device + " is missing, playing without MIDI");
    std::unique_ptr<AlsaMidi> midi(new AlsaMidi(*alsa));
    // Non-blocking, so take() returns at once when no message waits.
    const int opened = alsa->seq_open(&midi->seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (opened < 0) {
        // Null keeps the destructor from closing a sequencer that never opened. The later failures
        // return with it open and leave the clean-up to the destructor.
        midi->seq = nullptr;
        return fail(std::string("midi: the ALSA sequencer would not open (") + alsa->strerror(opened) +
                    "), playing without MIDI");
    }
    alsa->seq_set_client_name(midi->seq, "gliderbeat");
    midi->queue = alsa->seq_alloc_named_queue(midi->seq, "gliderbeat");
    if (midi->queue < 0 || alsa->midi_event_new(16, &midi->coder) < 0 ||
        alsa->seq_queue_status_malloc(&midi->status) < 0)
        return fail("midi: the ALSA sequencer gave no queue, playing without MIDI");
    // Turns running status off, so each decoded message begins with its own status byte.
    alsa->midi_event_no_status(midi->coder, 1);
    // Capabilities are seen from the other side: others read from our out port and write to our in
    // port.
    if (out)
        midi->outPort = midi->makePort("out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
    if (in)
        midi->inPort = midi->makePort("in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    if ((out && midi->outPort < 0) || (in && midi->inPort < 0))
        return fail("midi: the ALSA sequencer's ports could not be made, playing without MIDI");
    // The queue's time stands still until it is started, and the start event itself waits in the
    // buffer until the drain.
    alsa->seq_control_queue(midi->seq, midi->queue, SND_SEQ_EVENT_START, 0, nullptr);
    alsa->seq_drain_output(midi->seq);
    return midi;
}

AlsaMidi::~AlsaMidi()
{
    if (status != nullptr)
        alsa.seq_queue_status_free(status);
    if (coder != nullptr)
        alsa.midi_event_free(coder);
    if (seq != nullptr)
        alsa.seq_close(seq);
}

int64_t AlsaMidi::now()
{
    // A failed query gives 0, which is also the queue's time at its start.
    if (alsa.seq_get_queue_status(seq, queue, status) < 0)
        return 0;
    return microseconds(*alsa.seq_queue_status_get_real_time(status));
}

void AlsaMidi::sendAt(int64_t us, const MidiEvent& event)
{
    if (outPort < 0)
        return;
    snd_seq_event_t message;
    snd_seq_ev_clear(&message);
    alsa.midi_event_reset_encode(coder);
    // Bytes that don't make up a whole message leave the type at NONE, and nothing is sent.
    if (alsa.midi_event_encode(coder, event.bytes.data(), event.size, &message) <= 0 ||
        message.type == SND_SEQ_EVENT_NONE)
        return;
    snd_seq_ev_set_source(&message, outPort);
    snd_seq_ev_set_subs(&message);
    // The time's fields are unsigned, so a negative time is raised to 0, already due. 2500000 us
    // becomes 2 s and 500000000 ns.
    const int64_t at = us < 0 ? 0 : us;
    snd_seq_real_time_t time{static_cast<unsigned>(at / 1000000), static_cast<unsigned>(at % 1000000 * 1000)};
    // The 0 marks the time as absolute on the queue, not counted from now.
    snd_seq_ev_schedule_real(&message, queue, 0, &time);
    alsa.seq_event_output_buffer(seq, &message);
}

void AlsaMidi::flush()
{
    alsa.seq_drain_output(seq);
}

bool AlsaMidi::take(int64_t& us, MidiEvent& event)
{
    if (inPort < 0)
        return false;
    snd_seq_event_t* message = nullptr;
    // Gives one message a call, so a caller repeats until false to empty the input; an error ends
    // the loop just as an empty input does.
    while (alsa.seq_event_input(seq, &message) >= 0 && message != nullptr) {
        unsigned char bytes[16];
        alsa.midi_event_reset_decode(coder);
        const long size = alsa.midi_event_decode(coder, bytes, sizeof bytes, message);
        // Skips sequencer events with no MIDI bytes, such as port notices, and messages longer
        // than three bytes, such as system exclusive.
        if (size <= 0 || size > 3)
            continue;
        // An event without a real-time stamp gets the time it is read instead of its arrival.
        us = (message->flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL ? microseconds(message->time.time)
                                                                                 : now();
        event.size = static_cast<uint8_t>(size);
        for (long i = 0; i < size; ++i)
            event.bytes[static_cast<size_t>(i)] = bytes[i];
        return true;
    }
    return false;
}

Status AlsaMidi::connect(const std::string& name)
{
    snd_seq_addr_t address{};
    if (alsa.seq_parse_address(seq, &address, name.c_str()) < 0)
        return fail("midi: no ALSA sequencer port '" + name + "'");
    // Joining our own ports would feed what we send back into our input.
    if (address.client == alsa.seq_client_id(seq))
        return fail("midi: won't connect to our own port '" + name + "'");
    snd_seq_port_info_t* info = nullptr;
    if (alsa.seq_port_info_malloc(&info) < 0)
        return fail("midi: no ALSA sequencer port '" + name + "'");
    const bool found = alsa.seq_get_any_port_info(seq, address.client, address.port, info) >= 0;
    const unsigned capabilities = found ? alsa.seq_port_info_get_capability(info) : 0;
    alsa.seq_port_info_free(info);
    if (!found)
        return fail("midi: no ALSA sequencer port '" + name + "'");
    // A port that takes messages gets ours; one that sends them feeds ours.
    bool connected = false;
    if (outPort >= 0 && (capabilities & SND_SEQ_PORT_CAP_SUBS_WRITE))
        connected = alsa.seq_connect_to(seq, outPort, address.client, address.port) >= 0;
    // The call stands before "|| connected" so that it is made even when the first connection
    // succeeded. A port that both takes and sends is joined both ways, and one success is enough.
    if (inPort >= 0 && (capabilities & SND_SEQ_PORT_CAP_SUBS_READ))
        connected = alsa.seq_connect_from(seq, inPort, address.client, address.port) >= 0 || connected;
    if (!connected)
        return fail("midi: could not connect to ALSA sequencer port '" + name + "'");
    return {};
}
