#include "preset/Autosave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "preset/PresetFile.h"
#include "preset/TextFile.h"
#include "support/AtomicFile.h"

namespace {

// Holds the folder's lock for its lifetime: the whole of an autosave, from
// the history's rotation to the latest's rename, is one step for any other
// copy of the program. The lock goes with the process, so one that dies
// holding it frees it. Without a folder to lock there is nothing to guard.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    ~FolderLock()
    {
        if (fd >= 0)
            close(fd);
    }

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd;
};

bool isRegular(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Removes the oldest song kept; false when none is left or it cannot be
// removed.
bool dropOldest(const std::string& folder)
{
    for (int n = 1; n <= Autosave::kept; ++n) {
        if (unlink(Autosave::previousPath(folder, n).c_str()) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    return false;
}

// Removes kept songs, oldest first, until the card has room for bytes more.
void makeRoom(const std::string& folder, size_t bytes)
{
    for (;;) {
        struct statvfs card;
        if (statvfs(folder.c_str(), &card) != 0 || card.f_frsize == 0)
            return;
        const unsigned long long blocks = (bytes + card.f_frsize - 1) / card.f_frsize;
        if (card.f_bavail >= blocks || !dropOldest(folder))
            return;
    }
}

// Moves the history one number down to make "autosave-5.preset" free,
// closing first a gap left by a file deleted by hand, so that the oldest
// goes only when all are there.
void rotate(const std::string& folder)
{
    int free = 1;
    struct stat status;
    while (free < Autosave::kept && lstat(Autosave::previousPath(folder, free).c_str(), &status) == 0)
        ++free;
    if (free == Autosave::kept && lstat(Autosave::previousPath(folder, Autosave::kept).c_str(), &status) == 0)
        free = 1;
    for (int n = free; n < Autosave::kept; ++n)
        std::rename(Autosave::previousPath(folder, n + 1).c_str(), Autosave::previousPath(folder, n).c_str());
}

// Keeps the latest as "autosave-5.preset" just before the new one takes its
// place. A second name for the same file takes no room and leaves the
// latest in place until the rename; a card without such names (FAT) moves
// the latest instead. Never fails: the song being left matters more.
Status keepPrevious(const std::string& folder)
{
    const std::string latest = Autosave::latestPath(folder);
    const std::string newest = Autosave::previousPath(folder, Autosave::kept);
    if (!isRegular(latest))
        return {};
    // Leaving twice without a change would otherwise push older songs out.
    const Result<std::string> latestText = readTextFile(latest, maxSongFileSize);
    const Result<std::string> newestText = readTextFile(newest, maxSongFileSize);
    if (latestText && newestText && latestText.value() == newestText.value())
        return {};
    rotate(folder);
    if (link(latest.c_str(), newest.c_str()) != 0)
        std::rename(latest.c_str(), newest.c_str());
    return {};
}

}  // namespace

std::string Autosave::latestPath(const std::string& folder)
{
    return folder + "/autosave.preset";
}

std::string Autosave::previousPath(const std::string& folder, int n)
{
    return folder + "/autosave-" + std::to_string(n) + ".preset";
}

Status Autosave::write(const std::string& folder, const std::string& text)
{
    // A presets folder deleted by hand comes back rather than the song being
    // lost at quit.
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 && errno == ENOENT)
        mkdir(folder.c_str(), 0777);
    const FolderLock lock(folder);
    makeRoom(folder, text.size());
    return AtomicFile::write(
        latestPath(folder),
        [&text](std::FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); },
        [&folder] { return keepPrevious(folder); });
}

Status Autosave::save(const std::string& folder, const Song& song)
{
    const Result<std::string> text = PresetFile::format(song);
    if (!text)
        return fail(text.error());
    return write(folder, text.value());
}

std::string Autosave::cursorPath(const std::string& folder)
{
    return folder + "/autosave.cursor";
}

Status Autosave::saveCursor(const std::string& folder, const Cursor& cursor)
{
    const std::string text = std::to_string(cursor.row) + " " + std::to_string(cursor.column) + "\n";
    return AtomicFile::write(cursorPath(folder), [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

Result<Cursor> Autosave::loadCursor(const std::string& folder)
{
    const Result<std::string> text = readTextFile(cursorPath(folder), 64);
    if (!text)
        return fail(text.error());
    unsigned row = 0;
    unsigned column = 0;
    char after = '\0';
    if (std::sscanf(text.value().c_str(), "%u %u%c", &row, &column, &after) < 2 || row > 255 || column > 255 ||
        (after != '\0' && after != '\n'))
        return fail(cursorPath(folder) + " holds no cursor");
    Cursor cursor;
    cursor.setRow(static_cast<uint8_t>(row));
    cursor.setColumn(static_cast<uint8_t>(column));
    return cursor;
}
