// A second Link peer for the Link tests, on the same header as the
// program's session: it reads one command a line on standard input and
// answers each with one line on standard output.
//   peers           the number of other peers
//   tempo BPM       sets the session's tempo; answers ok
//   play 1 | play 0 starts the session's playing (a bar's first beat at
//                   once, or at the next bar when others keep the phase)
//                   or stops it; answers ok
//   state           the session's tempo, and 1 or 0 for its playing
//   beat MICROS     the beat heard at that reading of Link's clock, in
//                   bars of four beats
#include <ableton/Link.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr double quantum = 4;

std::string answer(ableton::Link& link, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    auto state = link.captureAppSessionState();
    const auto now = link.clock().micros();
    if (command == "peers")
        return std::to_string(link.numPeers());
    if (command == "tempo") {
        double bpm = 0;
        words >> bpm;
        state.setTempo(bpm, now);
    } else if (command == "play") {
        int on = 0;
        words >> on;
        if (on != 0)
            state.setIsPlayingAndRequestBeatAtTime(true, now, 0, quantum);
        else
            state.setIsPlaying(false, now);
    } else if (command == "state") {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %d", state.tempo(), state.isPlaying() ? 1 : 0);
        return text;
    } else if (command == "beat") {
        long long micros = 0;
        words >> micros;
        char text[64];
        std::snprintf(text, sizeof text, "%.9f", state.beatAtTime(std::chrono::microseconds(micros), quantum));
        return text;
    } else {
        return "unknown command: " + command;
    }
    link.commitAppSessionState(state);
    return "ok";
}

}  // namespace

int main()
{
    ableton::Link link(120.0);
    link.enableStartStopSync(true);
    link.enable(true);
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << answer(link, line) << std::endl;
    link.enable(false);
    return 0;
}
