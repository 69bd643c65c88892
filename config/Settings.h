#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/mix/VoiceModel.h"

class Config;

// Every setting of config.ini, declared once in table below, read once at
// start into plain fields and bounded there to what works, so that no value
// in the file can freeze the program, starve it of memory or draw nothing.
// The screen and the display read the fields; nothing parses the file again.
class Settings {
public:
    // A colour of three components, each 0 to 255.
    struct Colour {
        int r = 0;
        int g = 0;
        int b = 0;
    };

    enum Kind { Number, Flag, Byte, Name };

    // One key of config.ini: how it is read, what a missing key gives, the
    // values that work (Number; a Flag is 0 or 1, any other number counting
    // as 1; a Byte keeps the low 8 bits, so 300 gives 44 and -1 gives 255)
    // and what it controls. number or name reaches its field.
    struct Key {
        const char* key;
        Kind kind;
        int fallback;
        int low;
        int high;
        const char* meaning;
        int& (*number)(Settings&);
        std::string& (*name)(Settings&);
    };

    // Every key the program reads, in the order config.ini lists them.
    static const std::vector<Key> table;

    // Every field at its key's fallback, as if config.ini held no key.
    Settings();

    // Reads every key of table from config. A value that cannot be used as
    // it stands is replaced (the nearest bound, or the fallback for a value
    // that is not a number) and noted in problems.
    explicit Settings(const Config& config);

    std::string fontName;
    int fontSize = 0;
    int fontBold = 0;
    int fontItalic = 0;
    Colour text;
    int menuAlpha = 0;
    Colour background;
    Colour foreground;
    int windowScale = 0;
    int frameDelay = 0;
    // "pattern": a run starts on the painted pattern; anything else keeps
    // the older order, the first generation first.
    std::string loopStart;
    bool patternFirst() const { return loopStart == "pattern"; }
    std::string voicesMode;  // as written; voiceModel is what it means
    VoiceModel voiceModel = VoiceModel::Tracks;
    int masterLevel = 0;  // dB, the tracks' master level
    // Frames a second of the audio stream, as written: 22050, 44100 or
    // 48000, read once at start, before any audio thread runs; rate() is
    // what it means.
    std::string audioRate;
    uint32_t rate() const;
    // Where the stream goes: "sdl", or "jack" for the ports out_1 and out_2
    // of the JACK client, at the server's rate. audio.connect: the ports
    // to join them to, blank-separated, as audioPorts() lists them; none
    // joins the first two physical playback ports.
    std::string audioOut;
    std::string audioConnect;
    std::vector<std::string> audioPorts() const;
    // "time": "randomize cells" and "randomize sounds" bring new layouts in
    // every run; a number gives the same ones for the same number, and 0
    // the ones the program has always given.
    std::string randomSeed;
    bool seedFromClock() const { return randomSeed == "time"; }
    // The number random.seed holds, or none for "time" and for a value that
    // is no number of 0 to 4294967295.
    std::optional<unsigned> seedNumber() const;
    // The MIDI systems the notes and the clock go out to and a clock comes
    // in from: "off", "alsa" or "jack"; and a port to connect at start
    // (empty for none).
    std::string midiOut;
    std::string midiIn;
    std::string midiConnect;
    int ghosts = 0;       // 1: the next generation is drawn from the start
    int link = 0;         // 1: an Ableton Link session is joined from the start
    // The song the program opens, stopped: "last" the one it autosaved at
    // the last quit, "empty" the empty grid, anything else a file's path.
    std::string startSong;

    // The lines the file's reader skipped, then one line for each value
    // replaced, naming the file, the key, the value read and the value used:
    // "config.ini: frame.delay = [5000] is outside 0 to 20, using 20".
    std::vector<std::string> problems;
};
