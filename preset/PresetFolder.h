#pragma once

#include <string>

#include "support/Result.h"

// The folder of the run directory that holds the songs and patterns.
inline constexpr const char* presetFolder = "presets";

// How the files of the preset folder are told apart and named.
class PresetFolder {
public:
    // A song: a name ending in ".preset", in any case.
    static bool isSong(const std::string& name);
    // A Life pattern: ".cells" or ".rle", in any case.
    static bool isPattern(const std::string& name);
    // folder + "/preset-NN.preset" with the lowest NN from 01 that names nothing.
    static std::string newPresetPath(const std::string& folder);

    // Where a file of the load list stands, named as the list names it
    // ("rhythms/steps-1-5-of-8.cells"): the user's own files first, then the
    // ones the program ships, then the autosaves, newest first; the smaller
    // number stands first.
    static int loadRank(const std::string& name);

    // Whether path is named as a song, or why not: "X is a pattern, not a
    // song", or as for neitherKind.
    static Status songName(const std::string& path);
    // Why a file named as neither a song nor a pattern is refused: "couldn't
    // read X: no such file or directory" when there is none (the name is
    // most likely mistyped), else "X is neither a .preset song nor a .cells
    // or .rle pattern".
    static Failure neitherKind(const std::string& path);
};
