#include "support/DirectoryLister.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "support/ErrorText.h"

namespace {

unsigned char folded(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return std::isupper(byte) ? static_cast<unsigned char>(std::tolower(byte)) : byte;
}

DirectoryEntry makeEntry(const std::string& path, const std::string& name)
{
    struct stat status;
    if (stat((path + "/" + name).c_str(), &status) != 0) {
        // A dangling link has no type or size of its own; it goes with the
        // files so that only real directories lead the listing.
        return DirectoryEntry{name, 0, 0};
    }
    uint8_t isDirectory = S_ISDIR(status.st_mode) ? 1 : 0;
    return DirectoryEntry{name, isDirectory, static_cast<int64_t>(status.st_size)};
}

Failure unopenable(const std::string& path, int error)
{
    if (error == ENOENT)
        return fail(path + "/ is missing");
    if (error == ENOTDIR)
        return fail(path + " is not a folder");
    return fail("couldn't read " + path + "/: " + errorText(error));
}

}  // namespace

Result<std::vector<DirectoryEntry>> DirectoryLister::list(const std::string& path) const
{
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return unopenable(path, errno);
    std::vector<DirectoryEntry> entries;
    // A read error ends the loop like the end of the directory; what was read
    // so far is still listed.
    while (dirent* entry = readdir(directory)) {
        entries.push_back(makeEntry(path, entry->d_name));
    }
    closedir(directory);

    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return nameLess(a.name, b.name);
    });
    std::stable_partition(entries.begin(), entries.end(),
                          [](const DirectoryEntry& entry) { return entry.isDirectory != 0; });
    return entries;
}

bool DirectoryLister::nameLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return folded(x) < folded(y); });
}
