#pragma once

#include <string>

class Sequencer;

// The song a musician meets at start, as start.song in config.ini names it.
// The shipped choice, "last", reopens the song autosaved at the last quit
// with the cursor where it stood, and on the very first start (no autosave
// yet) the shipped firstSong, so that Start plays music at once. "empty"
// keeps the empty grid; anything else is a song's or a pattern's file.
class StartSong {
public:
    static constexpr const char* firstSong = "presets/glider-melody.preset";

    // Opens choice's song, stopped, before the first frame; no undo goes
    // back before it. Returns the one line to report when it could not be
    // read (the grid then stays empty), or the empty text.
    static std::string open(Sequencer& sequencer, const std::string& choice);

    // The line that says why file could not be loaded, from the loader's
    // error: as it stands when it names the file, else with the file's name.
    static std::string loadError(const std::string& file, const std::string& error);
};
