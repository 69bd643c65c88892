#include "support/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/ErrorText.h"

namespace {

Failure unreadable(const std::string& path, int error)
{
    return fail("couldn't read " + path + ": " + errorText(error));
}

Failure irregular(const std::string& path)
{
    return fail(path + " is not a regular file");
}

}  // namespace

Result<int> RegularFile::open(const std::string& path)
{
    // Opening a device can have effects of its own, so anything else is
    // refused before it is opened. Should the entry change in between,
    // O_NONBLOCK still lets the open of a pipe return at once (on a regular
    // file it changes nothing), and fstat sees what was really opened.
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return unreadable(path, errno);
    if (!S_ISREG(status.st_mode))
        return irregular(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unreadable(path, errno);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return irregular(path);
    }
    return fd;
}

bool RegularFile::exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

Result<std::vector<uint8_t>> RegularFile::read(const std::string& path)
{
    const Result<int> fd = open(path);
    if (!fd)
        return fail(fd.error());
    std::vector<uint8_t> bytes;
    uint8_t buffer[16384];
    ssize_t got;
    while ((got = ::read(fd.value(), buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
    }
    const int error = errno;
    ::close(fd.value());
    if (got < 0)
        return unreadable(path, error);
    return bytes;
}
