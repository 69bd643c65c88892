#include "display/RegularFileStream.h"

#include <unistd.h>

#include <cstdio>

#include "support/RegularFile.h"

SDL_RWops* openRegularFileStream(const std::string& path)
{
    const int fd = RegularFile::open(path);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        SDL_SetError("Couldn't open %s", path.c_str());
        return nullptr;
    }
    return SDL_RWFromFP(file, 1);
}
