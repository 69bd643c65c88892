#include <SDL/SDL.h>

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/ScreenStack.h"
#include "app/Shutdown.h"
#include "audio/SoundBank.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "engine/AudioFormat.h"
#include "engine/StartValues.h"
#include "preset/Autosave.h"
#include "preset/PresetFolder.h"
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
// usual meaning back. They are held back while SDL starts, so that one sent
// in the meantime is not swallowed by SDL's handler but acts once the
// defaults are back.
sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

int initialiseSdl()
{
    const sigset_t signals = stopSignals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int result = SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    return result;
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

// The file named on the command line, loaded before the first frame.
// Returns false after saying why it could not be loaded.
bool loadArgument(Sequencer& sequencer, const char* file)
{
    size_t missing = 0;
    const std::string error = sequencer.loadFile(file, missing);
    if (error.empty()) {
        // Part of start-up, where the history starts empty: no undo goes
        // back before the file.
        sequencer.engine.clearHistory();
        return true;
    }
    // Messages about opening the file name it already; those about its
    // contents ("line 12: ...") do not.
    if (error.find(file) != std::string::npos)
        std::fprintf(stderr, "error: %s\n", error.c_str());
    else
        std::fprintf(stderr, "error: couldn't load '%s': %s\n", file, error.c_str());
    return false;
}

// Leaving never loses the song; a failed save is reported, the exit goes on.
void autosave(const Sequencer& sequencer)
{
    const std::string error = sequencer.autosave();
    if (!error.empty())
        std::fprintf(stderr, "error: couldn't save '%s': %s\n",
                     Autosave::latestPath(presetFolder).c_str(), error.c_str());
}

// Returns the exit status: 0 after the user quit, 1 when start-up stopped
// early, 2 when the file named on the command line could not be loaded.
// Except for that last case the launcher has been tried and could not run.
int startAndRun(const char* file)
{
    if (initialiseSdl() < 0) {
        explain(SDL_GetError());  // before shutdown's SDL_Quit clears it
        shutdown("error: initialization of SDL failed.");
        return 1;
    }
    say("shit! it^'s cool! :PP");
    auto* lister = new DirectoryLister;
    say("system loaded ...");

    auto* config = new Config("config.ini");
    if (config->load() == 1) {
        shutdown("error: couldn't load '" + config->filename + "' ...");
        return 1;
    }

    auto* settings = new Settings(*config);
    for (const std::string& problem : settings->problems)
        say(problem.c_str());

    auto* display = new Display(320, 240, 32, SDL_NOFRAME, *settings);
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

    auto* soundBank = new SoundBank(*lister, AudioFormat::rate, AUDIO_S16SYS, AudioFormat::channels,
                                    AudioFormat::bufferFrames);
    say("audio done.");

    auto* sequencer = new Sequencer(*display, *font, *soundBank, *settings, StartValues());
    ScreenStack.push_back(sequencer);
    if (file != nullptr && !loadArgument(*sequencer, file)) {
        SDL_Quit();
        return 2;
    }
    while (ScreenStack[currentScreen]->run() == 0) {
    }
    autosave(*sequencer);
    shutdown("bye bye!");
    return 0;
}

const char* const usage = "usage: gliderbeat [FILE]\n";

const char* const help =
    "\n"
    "A step sequencer that plays the Game of Life: living cells play the sounds\n"
    "under them, one generation per beat.\n"
    "\n"
    "It runs in its run directory, the working directory, which holds config.ini,\n"
    "data/, samples/ and presets/. Installed from the package, the gliderbeat\n"
    "command first makes and enters your own run directory,\n"
    "$XDG_DATA_HOME/gliderbeat or else ~/.local/share/gliderbeat.\n"
    "FILE, a song (.preset) or a Life pattern (.cells, .rle), is loaded right\n"
    "after start-up.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Keys: arrows move, Space the cell pen, S the sound pen, Return starts and\n"
    "stops, Escape opens the menu, Q quits.\n";

}  // namespace

int main(int argc, char* argv[])
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--help") {
        std::printf("%s%s", usage, help);
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::printf("gliderbeat %s\n", GLIDERBEAT_VERSION);
        return 0;
    }
    // Anything else that looks like an option is refused rather than opened
    // as a file; a file whose name starts with a dash is named ./-file.
    if (argc > 2 || first.rfind('-', 0) == 0) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    try {
        return startAndRun(argc == 2 ? argv[1] : nullptr);
    } catch (const std::runtime_error& error) {
        // Only the font can fail this way; the launcher is not started for it.
        std::fprintf(stderr, "%s\n", error.what());
        SDL_Quit();
        return 1;
    }
}
