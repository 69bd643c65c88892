#include "preset/PresetFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "preset/Autosave.h"
#include "support/EndsWith.h"
#include "support/ErrorText.h"

namespace {

// A name that is nothing but the ending is a hidden file, not a song.
bool named(const std::string& name, const char* ending)
{
    return name.size() > std::string(ending).size() && endsWith(name, ending);
}

// The songs and patterns shipped in presets/, and its folder of stamps.
const char* const shippedFiles[] = {
    "glider-gun.rle",  "glider-melody.preset", "glider.cells",      "heartbeat.preset", "lightweight-spaceship.rle",
    "pentadecathlon.rle", "pulsar-hats.preset", "pulsar.cells",
};
const char* const shippedFolder = "rhythms/";

bool shipped(const std::string& name)
{
    if (name.rfind(shippedFolder, 0) == 0)
        return true;
    return std::find(std::begin(shippedFiles), std::end(shippedFiles), name) != std::end(shippedFiles);
}

// How old an autosave is: 0 for the latest, 1 for the newest kept
// (autosave-5) to 5 for the oldest (autosave-1); -1 for any other name.
int autosaveAge(const std::string& name)
{
    if (name == "autosave.preset")
        return 0;
    for (int n = 1; n <= Autosave::kept; ++n)
        if (name == "autosave-" + std::to_string(n) + ".preset")
            return Autosave::kept + 1 - n;
    return -1;
}

}  // namespace

int PresetFolder::loadRank(const std::string& name)
{
    const int age = autosaveAge(name);
    if (age >= 0)
        return 2 + age;
    return shipped(name) ? 1 : 0;
}

bool PresetFolder::isSong(const std::string& name)
{
    return named(name, ".preset");
}

bool PresetFolder::isPattern(const std::string& name)
{
    return named(name, ".cells") || named(name, ".rle");
}

std::string PresetFolder::newPresetPath(const std::string& folder)
{
    for (unsigned n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/preset-%02u.preset", n);
        const std::string path = folder + name;
        // Anything by that name is taken, a directory or a dangling link too.
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            return path;
    }
}

Status PresetFolder::songName(const std::string& path)
{
    if (isSong(path))
        return {};
    if (isPattern(path))
        return fail(path + " is a pattern, not a song");
    return neitherKind(path);
}

Failure PresetFolder::neitherKind(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return fail("couldn't read " + path + ": " + errorText(errno));
    return fail(path + " is neither a .preset song nor a .cells or .rle pattern");
}
