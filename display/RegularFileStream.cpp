/*
 * Turns a path into a descriptor, then a stdio stream, then an SDL stream.
 */
#include "display/RegularFileStream.h"

#include <unistd.h>

#include <cstdio>

#include "support/RegularFile.h"

SDL_RWops* openRegularFileStream(const std::string& path)
{
    const Result<int> fd = RegularFile::open(path);
    std::FILE* file = fd ? fdopen(fd.value(), "rb") : nullptr;
    if (!file) {
        // A failed fdopen leaves the descriptor open, so it is closed here.
        if (fd)
            ::close(fd.value());
        SDL_SetError("Couldn't open %s", path.c_str());
        return nullptr;
    }
    return SDL_RWFromFP(file, 1);
}
