#include <SDL/SDL.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/ScreenStack.h"
#include "app/Shutdown.h"
#include "audio/SoundBank.h"
#include "config/Config.h"
#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "sequencer/Sequencer.h"
#include "support/DirectoryLister.h"

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// SDL turns Ctrl+C and SIGTERM into an SDL_QUIT event, which the input
// handler ignores on purpose (the handheld has no such event). Started from a
// terminal, the program could then not be stopped, so both signals get their
// usual meaning back.
void restoreDefaultSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

// The program's one font, made from the sheet the Display read back.
FontHandle* makeFontHandle(Display& display)
{
    auto* handle = new FontHandle;
    handle->font = makeFont(display.image("font"));
    if (handle->font == nullptr)
        throw std::runtime_error("Couldn't initialize font.");
    return handle;
}

// SDL's reason for a failure, on standard error; standard output keeps its
// fixed lines.
void explain(const std::string& reason)
{
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
}

// Returns the exit status: 0 after the user quit, 1 when start-up stopped
// early. Either way the launcher has been tried and could not run.
int startAndRun()
{
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        explain(SDL_GetError());  // before shutdown's SDL_Quit clears it
        shutdown("error: initialization of SDL failed.");
        return 1;
    }
    restoreDefaultSignals();
    say("shit! it^'s cool! :PP");
    auto* lister = new DirectoryLister;
    say("system loaded ...");

    auto* config = new Config("config.ini");
    if (config->load() == 1) {
        shutdown("error: couldn't load '" + config->filename + "' ...");
        return 1;
    }

    auto* display = new Display(320, 240, 32, SDL_NOFRAME, config);
    // Nothing may be drawn from a picture that did not load.
    const std::string missing = display->missingImage();
    if (!missing.empty()) {
        explain(display->loadErrors[missing]);
        shutdown("error: couldn't load '" + missing + "' ...");
        return 1;
    }
    say("display done.");

    FontHandle* font = makeFontHandle(*display);
    say("font created.");

    auto* soundBank = new SoundBank(*lister, 22050, AUDIO_S16LSB, 2, 512);
    say("audio done.");

    ScreenStack.push_back(new Sequencer(*display, *font, *soundBank, *config, 0, 26, 40, 1, 8, 200, 0));
    while (ScreenStack[currentScreen]->run() == 0) {
    }
    shutdown("bye bye!");
    return 0;
}

}  // namespace

int main()
{
    try {
        return startAndRun();
    } catch (const std::runtime_error& error) {
        // Only the font can fail this way; the launcher is not started for it.
        std::fprintf(stderr, "%s\n", error.what());
        SDL_Quit();
        return 1;
    }
}
