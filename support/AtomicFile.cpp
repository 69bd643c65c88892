#include "support/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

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
// full card shows up with buffered writes.
bool finish(std::FILE* file)
{
    bool done = std::fflush(file) == 0;
    done = fsync(fileno(file)) == 0 && done;
    return std::fclose(file) == 0 && done;
}

}  // namespace

bool AtomicFile::write(const std::string& path, const std::function<bool(std::FILE*)>& fill)
{
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    giveUsualPermissions(fd);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(name.data());
        return false;
    }
    bool written = fill(file);
    written = finish(file) && written;
    if (written && std::rename(name.data(), path.c_str()) == 0)
        return true;
    unlink(name.data());
    return false;
}
