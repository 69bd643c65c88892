// A MIDI clock for the tests: the JACK client "clock-source" with the port
// "out" sends Start and then 24 pulses a beat at a tempo, each at its exact
// frame, rounded, for a number of seconds, then Stop. It starts a wait
// after it is up, so that the test can connect its port, and prints the
// frame of every pulse, one a line, when it is done. With a jitter, each
// pulse after the first leaves up to half of it early or late, scattered
// evenly, and the line holds its true frame, then the one it left at; a
// last line holds the frame Stop left at.
//   jack-clock-source BPM SECONDS WAIT_SECONDS [JITTER_FRAMES]
#include <jack/jack.h>
#include <jack/midiport.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

jack_client_t* client = nullptr;
jack_port_t* out = nullptr;
// Set before activation, read by the process callback only.
double framesPerPulse = 0;
jack_nframes_t startFrame = 0;
uint64_t pulseCount = 0;
bool started = false;
// Written by the process callback, read once it is done.
std::vector<jack_nframes_t> pulses;
std::vector<jack_nframes_t> written;
double jitter = 0;
std::atomic<bool> done{false};
uint64_t sent = 0;
jack_nframes_t waitFrames = 0;
bool stopped = false;
jack_nframes_t stopFrame = 0;

// Where pulse k leaves, between -1 and 1, scattered evenly; the first is
// never moved.
double scatter(uint64_t k)
{
    return k == 0 ? 0.0 : static_cast<double>((k * 2654435761u) % 2001) / 1000.0 - 1;
}

int process(jack_nframes_t frames, void*)
{
    void* buffer = jack_port_get_buffer(out, frames);
    jack_midi_clear_buffer(buffer);
    const jack_nframes_t cycle = jack_last_frame_time(client);
    if (!started) {
        started = true;
        startFrame = cycle + waitFrames;
    }
    const auto offsetOf = [&](jack_nframes_t frame) { return static_cast<int32_t>(frame - cycle); };
    if (sent == 0 && offsetOf(startFrame) >= 0 && offsetOf(startFrame) < static_cast<int32_t>(frames)) {
        const unsigned char start = 0xFA;
        jack_midi_event_write(buffer, static_cast<jack_nframes_t>(offsetOf(startFrame)), &start, 1);
    }
    while (sent < pulseCount) {
        const jack_nframes_t frame = startFrame + static_cast<jack_nframes_t>(std::llround(sent * framesPerPulse));
        const jack_nframes_t leaves = frame + static_cast<jack_nframes_t>(std::lround(scatter(sent) * jitter / 2));
        if (offsetOf(leaves) >= static_cast<int32_t>(frames))
            break;
        const unsigned char pulse = 0xF8;
        const auto offset = static_cast<jack_nframes_t>(std::max(offsetOf(leaves), 0));
        jack_midi_event_write(buffer, offset, &pulse, 1);
        written[sent] = cycle + offset;
        pulses[sent++] = frame;
    }
    if (sent == pulseCount && !stopped) {
        stopped = true;
        const unsigned char stop = 0xFC;
        jack_midi_event_write(buffer, frames - 1, &stop, 1);
        stopFrame = cycle + frames - 1;
        done = true;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: jack-clock-source BPM SECONDS WAIT_SECONDS [JITTER_FRAMES]\n");
        return 2;
    }
    jitter = argc == 5 ? std::atof(argv[4]) : 0;
    const double bpm = std::atof(argv[1]);
    const double seconds = std::atof(argv[2]);
    const double wait = std::atof(argv[3]);
    client = jack_client_open("clock-source", JackNoStartServer, nullptr);
    if (client == nullptr) {
        std::fprintf(stderr, "jack-clock-source: no JACK server\n");
        return 1;
    }
    const double rate = jack_get_sample_rate(client);
    framesPerPulse = rate * 60 / (bpm * 24);
    pulseCount = static_cast<uint64_t>(seconds * bpm * 24 / 60);
    waitFrames = static_cast<jack_nframes_t>(wait * rate);
    pulses.resize(pulseCount);
    written.resize(pulseCount);
    out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, nullptr);
    if (out == nullptr || jack_activate(client) != 0)
        return 1;
    while (!done)
        usleep(10000);
    usleep(100000);
    jack_client_close(client);
    for (size_t k = 0; k < pulses.size(); ++k) {
        if (jitter > 0)
            std::printf("%u %u\n", pulses[k], written[k]);
        else
            std::printf("%u\n", pulses[k]);
    }
    if (jitter > 0)
        std::printf("%u\n", stopFrame);
    return 0;
}
