#include "app/Shutdown.h"

#include <SDL/SDL.h>
#include <unistd.h>

#include "app/Report.h"

void shutdown(const std::string& message)
{
    report(Channel::Progress, message);
    report(Channel::Progress, "shutting down ...");
    SDL_Quit();
    launch("/usr/gp2x", "/usr/gp2x/gp2xmenu");
}

void launch(const char* directory, const char* path)
{
    // The launcher is tried even when its directory cannot be entered: it
    // names itself by its full path, and a launcher that is there must still
    // get the console back.
    [[maybe_unused]] const int entered = chdir(directory);
    execl(path, path, static_cast<char*>(nullptr));
}
