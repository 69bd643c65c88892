// A MIDI clock for the tests: the JACK client "clock-source" with the port
// "out" sends Start and then 24 pulses a beat at a tempo, each at its exact
// frame, rounded, for a number of seconds, then Stop. It starts a wait
// after it is up, so that the test can connect its port, and prints the
// frame of every pulse, one a line, when it is done.
//   jack-clock-source BPM SECONDS WAIT_SECONDS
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
std::atomic<bool> done{false};
uint64_t sent = 0;
jack_nframes_t waitFrames = 0;
bool stopped = false;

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
        if (offsetOf(frame) >= static_cast<int32_t>(frames))
            break;
        const unsigned char pulse = 0xF8;
        jack_midi_event_write(buffer, static_cast<jack_nframes_t>(std::max(offsetOf(frame), 0)), &pulse, 1);
        pulses[sent++] = frame;
    }
    if (sent == pulseCount && !stopped) {
        stopped = true;
        const unsigned char stop = 0xFC;
        jack_midi_event_write(buffer, frames - 1, &stop, 1);
        done = true;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: jack-clock-source BPM SECONDS WAIT_SECONDS\n");
        return 2;
    }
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
    out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, nullptr);
    if (out == nullptr || jack_activate(client) != 0)
        return 1;
    while (!done)
        usleep(10000);
    usleep(100000);
    jack_client_close(client);
    for (jack_nframes_t frame : pulses)
        std::printf("%u\n", frame);
    return 0;
}
