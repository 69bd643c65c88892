#include "preset/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

std::string errorText(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string shownByte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if (std::isprint(byte))
        return std::string("'") + c + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", byte);
    return code;
}

std::string readTextFile(const std::string& path, size_t maxSize, std::string& text)
{
    auto failure = [&path](int error) { return "couldn't read " + path + ": " + errorText(error); };
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    struct stat status;
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        close(fd);
        return failure(error);
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        return path + " is not a regular file";
    }
    // The size is checked while reading too, since the file may grow.
    std::string read;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            close(fd);
            return failure(error);
        }
        if (got == 0)
            break;
        read.append(buffer, static_cast<size_t>(got));
        if (read.size() > maxSize) {
            close(fd);
            return path + " is over " + std::to_string(maxSize / 1024) + " KiB";
        }
    }
    close(fd);
    text = std::move(read);
    return "";
}
