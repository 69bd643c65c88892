#include "support/RegularFile.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int RegularFile::open(const std::string& path)
{
    // Opening a device can have effects of its own, so anything else is
    // refused before it is opened. Should the entry change in between,
    // O_NONBLOCK still lets the open of a pipe return at once (on a regular
    // file it changes nothing), and fstat sees what was really opened.
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool RegularFile::exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool RegularFile::read(const std::string& path, std::vector<uint8_t>& bytes)
{
    const int fd = open(path);
    if (fd < 0)
        return false;
    bytes.clear();
    uint8_t buffer[16384];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    ::close(fd);
    return got == 0;
}
