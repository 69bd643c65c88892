#pragma once

#include <string>
#include <vector>

#include "support/DirectoryLister.h"
#include "support/Result.h"

// The folder of the run directory that holds the samples.
inline constexpr const char* sampleFolder = "samples";

// How the files of the samples folder are found and named: a sample is
// named by its path inside the folder, "kick.wav" or "kit/snare.wav".
class SampleFolder {
public:
    // A sample by its ending: ".wav", ".aif", ".aiff", ".flac" or ".ogg",
    // in any case. Whether it can be read is the loader's to say.
    static bool isSample(const std::string& name);
    // Whether name stays inside the folder: not absolute, no ".." part.
    static bool staysInside(const std::string& name);

    // The regular files named as samples in folder and its subfolders (a few
    // levels deep), sorted by path in case-folded order; or why folder itself
    // could not be read. A subfolder that cannot be read is left out.
    static Result<std::vector<std::string>> list(const DirectoryLister& lister, const std::string& folder);
};
