#include "support/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// mkstemp makes files only the owner may read; the new file gets the
// permissions an ordinary create would have given it.
void giveUsualPermissions(int fd)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// Flushes, syncs and closes; false when any of it failed, which is where a
// full card shows up with buffered writes. errno keeps the first failure.
bool finish(std::FILE* file)
{
    int error = 0;
    if (std::fflush(file) != 0)
        error = errno;
    if (fsync(fileno(file)) != 0 && error == 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    errno = error;
    return error == 0;
}

// Removes the temporary file without losing the reason of the failure.
AtomicFile::Result discard(const std::vector<char>& name, AtomicFile::Result result)
{
    const int error = errno;
    unlink(name.data());
    errno = error;
    return result;
}

// The new name must itself survive a power cut right after the rename.
void syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

AtomicFile::Result AtomicFile::write(const std::string& path, const std::function<bool(std::FILE*)>& fill)
{
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return WriteFailed;
    giveUsualPermissions(fd);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
        return discard(name, WriteFailed);
    }
    errno = 0;
    const bool filled = fill(file);
    const int fillError = errno != 0 ? errno : EIO;
    const bool finished = finish(file);
    if (!filled || !finished) {
        if (!filled)
            errno = fillError;
        return discard(name, WriteFailed);
    }
    if (std::rename(name.data(), path.c_str()) != 0)
        return discard(name, RenameFailed);
    syncFolderOf(path);
    return Written;
}
