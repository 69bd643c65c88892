#include "preset/Autosave.h"

#include <sys/stat.h>

#include <cstdio>

#include "preset/TextFile.h"
#include "support/AtomicFile.h"

std::string Autosave::latestPath(const std::string& folder)
{
    return folder + "/autosave.preset";
}

std::string Autosave::previousPath(const std::string& folder, int n)
{
    return folder + "/autosave-" + std::to_string(n) + ".preset";
}

void Autosave::keepPrevious(const std::string& folder)
{
    const Result<std::string> latest = readTextFile(latestPath(folder), maxTextFileSize);
    if (!latest)
        return;
    // Leaving twice without a change would otherwise push older songs out.
    const Result<std::string> newest = readTextFile(previousPath(folder, kept), maxTextFileSize);
    if (newest && newest.value() == latest.value())
        return;
    // A gap left by a file deleted by hand is closed before the oldest goes.
    int free = 1;
    struct stat status;
    while (free < kept && lstat(previousPath(folder, free).c_str(), &status) == 0)
        ++free;
    if (free == kept && lstat(previousPath(folder, kept).c_str(), &status) == 0)
        free = 1;
    for (int n = free; n < kept; ++n)
        std::rename(previousPath(folder, n + 1).c_str(), previousPath(folder, n).c_str());
    const std::string& text = latest.value();
    // A history that cannot be kept is no reason to keep the song from being saved.
    [[maybe_unused]] const Status copied = AtomicFile::write(previousPath(folder, kept), [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}
