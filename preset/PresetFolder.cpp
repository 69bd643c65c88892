#include "preset/PresetFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "support/EndsWith.h"
#include "support/ErrorText.h"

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
