/*
 * Reads a whole file into a string under a size limit, and words single bytes for messages. Once
 * RegularFile::open has given readTextFile a descriptor, each return after that closes it first.
 */
#include "preset/TextFile.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "support/ErrorText.h"
#include "support/RegularFile.h"

std::string shownByte(char c)
{
    // isprint is undefined for negative values, which a plain char above 0x7f may have.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (std::isprint(byte))
        return std::string("'") + c + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", byte);
    return code;
}

Result<std::string> readTextFile(const std::string& path, size_t maxSize)
{
    const Result<int> opened = RegularFile::open(path);
    if (!opened)
        return fail(opened.error());
    const int fd = opened.value();
    // The size is checked while reading too, since the file may grow.
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Kept before close, which may overwrite errno.
            const int error = errno;
            close(fd);
            return fail("couldn't read " + path + ": " + errorText(error));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        // Exactly maxSize bytes still pass; text outgrows the limit by at most one buffer before
        // the refusal.
        if (text.size() > maxSize) {
            close(fd);
            return fail(path + " is over " + std::to_string(maxSize / 1024) + " KiB");
        }
    }
    close(fd);
    return text;
}
