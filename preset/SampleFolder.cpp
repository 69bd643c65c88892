/*
 * Gathers the samples below a folder as relative paths, and judges names by their text. list reads
 * the top folder itself, so that its failure reaches the caller, then passes the entries to
 * collect, which calls itself for each readable subfolder and appends to one vector. Sorting waits
 * until the whole tree is in.
 */
#include "preset/SampleFolder.h"

#include <algorithm>

#include "support/EndsWith.h"
#include "support/RegularFile.h"

namespace {

// Deep enough for kits sorted by kind and maker; a folder linked into
// itself ends there instead of for ever.
constexpr int deepestFolder = 6;

// inside is empty or ends in a slash, so an entry's name joins on directly. depth is 1 for folder
// itself, so samples are found at most five subfolders down.
void collect(const DirectoryLister& lister, const std::string& folder, const std::string& inside,
             const std::vector<DirectoryEntry>& entries, int depth, std::vector<std::string>& found)
{
    for (const DirectoryEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string name = inside + entry.name;
        if (entry.isDirectory != 0) {
            const Result<std::vector<DirectoryEntry>> below = lister.list(folder + "/" + name);
            if (below && depth < deepestFolder)
                collect(lister, folder, name + "/", below.value(), depth + 1, found);
        } else if (SampleFolder::isSample(entry.name) && RegularFile::exists(folder + "/" + name)) {
            found.push_back(name);
        }
    }
}

}  // namespace

bool SampleFolder::isSample(const std::string& name)
{
    // A name that is nothing but the ending is a hidden file.
    for (const std::string ending : {".wav", ".aif", ".aiff", ".flac", ".ogg"}) {
        if (name.size() > ending.size() && endsWith(name, ending))
            return true;
    }
    return false;
}

bool SampleFolder::staysInside(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // With a slash at both ends one search finds ".." in first, middle or last place: "kit/.."
    // becomes "/kit/../" and is refused, while "a..b.wav" passes.
    const std::string wrapped = "/" + name + "/";
    return wrapped.find("/../") == std::string::npos;
}

Result<std::vector<std::string>> SampleFolder::list(const DirectoryLister& lister, const std::string& folder)
{
    const Result<std::vector<DirectoryEntry>> entries = lister.list(folder);
    if (!entries)
        return fail(entries.error());
    std::vector<std::string> found;
    collect(lister, folder, "", entries.value(), 1, found);
    std::sort(found.begin(), found.end(), DirectoryLister::nameLess);
    return found;
}
