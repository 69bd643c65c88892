#include "support/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ErrorText.h"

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

// The folder as a message shows it: "presets/", or "./" for a bare name.
std::string shownFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Removes the temporary file; the reason names what could not be written.
Failure discard(const std::vector<char>& name, const std::string& shown, int error)
{
    unlink(name.data());
    return fail("couldn't write " + shown + ": " + errorText(error));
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

// What mkstemp makes the temporary file's name from: the file's own name
// with its end replaced by "." and six random characters. It is never longer
// than the name it stands in for, which the folder already takes (a name of
// 255 bytes is as long as most file systems allow); only a name shorter than
// the suffix gets it appended. The cut falls between UTF-8 characters, which
// file systems that check names require.
std::string temporaryPattern(const std::string& path)
{
    const std::string suffix = ".XXXXXX";
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t keep = path.size();
    if (path.size() - nameStart > suffix.size()) {
        keep -= suffix.size();
        while (keep > nameStart && (static_cast<unsigned char>(path[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return path.substr(0, keep) + suffix;
}

}  // namespace

Status AtomicFile::write(const std::string& path, const std::function<bool(std::FILE*)>& fill)
{
    const std::string folder = shownFolder(path);
    const std::string pattern = temporaryPattern(path);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return fail("couldn't write " + folder + ": " + errorText(errno));
    giveUsualPermissions(fd);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        return discard(name, folder, error);
    }
    errno = 0;
    const bool filled = fill(file);
    const int fillError = errno != 0 ? errno : EIO;
    const bool finished = finish(file);
    if (!filled)
        return discard(name, folder, fillError);
    if (!finished)
        return discard(name, folder, errno);
    if (std::rename(name.data(), path.c_str()) != 0)
        return discard(name, path, errno);
    syncFolderOf(path);
    return {};
}
