#include "app/Shutdown.h"

#include <SDL/SDL.h>
#include <unistd.h>

#include <cstdio>

void shutdown(const std::string& message)
{
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
    std::printf("shutting down ...\n");
    std::fflush(stdout);
    SDL_Quit();
    launch("/usr/gp2x", "/usr/gp2x/gp2xmenu");
}

void launch(const char* directory, const char* path)
{
    // Without the launcher's directory there is nothing to hand back to;
    // execl below fails the same way, so its result needs no check of its own.
    if (chdir(directory) != 0)
        return;
    execl(path, path, static_cast<char*>(nullptr));
}
