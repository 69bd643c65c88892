#include "preset/PresetFolder.h"

#include <sys/stat.h>

#include <cstdio>

#include "support/EndsWith.h"

namespace {

// A name that is nothing but the ending is a hidden file, not a song.
bool named(const std::string& name, const char* ending)
{
    return name.size() > std::string(ending).size() && endsWith(name, ending);
}

}  // namespace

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
