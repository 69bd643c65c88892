#pragma once

#include <string>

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
};
