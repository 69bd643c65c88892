#pragma once

#include <string>

#include "engine/song/Song.h"
#include "support/Result.h"

// The song file formats "gliderbeat preset 1", which names up to 25 sounds by
// letters in the grid, and "gliderbeat preset 2", which numbers any number of
// them in a layer of their own; both are read, and a song is written in
// version 1 whenever it fits.
class PresetFile {
public:
    // Reads the text of a preset file into song, whose grids give the size the file must have.
    // On failure the reason names the line ("line 12: 38 cells, want 40") and song is unchanged.
    static Status parse(const std::string& text, Song& song);
    // The text of a preset file for song; the sounds its cells use are written, and those of its
    // table whose mix differs from the default, and tempo follows bpm when there is one. Fails when a
    // name cannot be written (a "]" or a line end in it), or the text would be too big to load.
    static Result<std::string> format(const Song& song);
    // Reads a file: regular files only, at most 512 KiB; song unchanged on failure.
    static Status load(const std::string& path, Song& song);
    // Writes atomically (temp file in the same folder, flushed, fsync'ed, renamed); the old file is
    // intact on any failure ("couldn't write presets/: read-only file system").
    static Status save(const std::string& path, const Song& song);
};
