#include <SDL/SDL.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "app/Report.h"
#include "app/ScreenStack.h"
#include "app/Shutdown.h"
#include "app/StartSong.h"
#include "audio/SoundBank.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "display/ScreenSize.h"
#include "engine/mix/AudioFormat.h"
#include "engine/song/StartValues.h"
#include "midi/JackMidi.h"
#include "link/LinkSession.h"
#include "midi/MidiPorts.h"
#include "preset/Autosave.h"
#include "preset/PresetFolder.h"
#include "sequencer/Sequencer.h"
#include "support/AtomicFile.h"
#include "support/DirectoryLister.h"

namespace {

// SDL turns Ctrl+C and SIGTERM into an SDL_QUIT event, which the input
// handler ignores on purpose (the handheld has no such event). Started from a
// terminal, the program could then not be stopped, so both signals get their
// usual meaning back, with the clean-up of a file being written (SIGHUP
// too). They are held back while SDL starts, so that one sent in the
// meantime is not swallowed by SDL's handler but acts once ours are in place.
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
    AtomicFile::removeOnSignals();
    if (std::getenv("GLIDERBEAT_TEST_STALL") != nullptr)
        std::signal(SIGUSR1, [](int) { Sequencer::standStill.store(true); });
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    return result;
}

// The program's one font, made from the sheet the Display read back, or
// null when there is no sheet to make it from.
FontHandle* makeFontHandle(Display& display)
{
    BitmapFont* font = makeFont(display.image("font"));
    if (font == nullptr)
        return nullptr;
    auto* handle = new FontHandle;
    handle->font = font;
    return handle;
}

// The file named on the command line, loaded before the first frame.
// Returns false after saying why it could not be loaded.
bool loadArgument(Sequencer& sequencer, const char* file)
{
    const Result<size_t> loaded = sequencer.loadFile(file);
    if (loaded) {
        // Part of start-up, where the history starts empty: no undo goes
        // back before the file.
        sequencer.engine.clearHistory();
        return true;
    }
    report(Channel::Problem, StartSong::loadError(file, loaded.error()));
    return false;
}

// The song start.song names; one that cannot be read is one line, and the
// grid stays empty.
void openStartSong(Sequencer& sequencer, const Settings& settings)
{
    const std::string problem = StartSong::open(sequencer, settings.startSong);
    if (!problem.empty())
        report(Channel::Problem, problem);
}

// With audio.out = [jack], the JACK client that mixes the stream (and
// carries the MIDI that goes through JACK), opened before anything is made
// at the stream's rate: the engine runs at the server's, when it is one of
// its own. Null, after a line, when JACK is not installed; a server that
// does not answer is one line and waited for, the sound going through SDL.
std::shared_ptr<JackMidi> openJackAudio(const Settings& settings, uint32_t& rate)
{
    if (settings.audioOut != "jack")
        return nullptr;
    std::string problem;
    std::shared_ptr<JackMidi> jack =
        JackMidi::openWithAudio(settings.midiOut == "jack", settings.midiIn == "jack", settings.audioPorts(), problem);
    if (!problem.empty())
        report(Channel::Progress, problem);
    if (jack != nullptr && jack->up() && AudioFormat::supported(static_cast<uint32_t>(jack->framesPerSecond())))
        rate = static_cast<uint32_t>(jack->framesPerSecond());
    return jack;
}

// Hands the stream to the JACK client, and says where it goes.
void playThroughJack(JackMidi& jack, Sequencer& sequencer)
{
    jack.playAudio(sequencer.output.stream());
    if (!jack.up())
        return;
    report(Channel::Progress, jack.audioLine());
    for (const std::string& problem : jack.audioProblems)
        report(Channel::Progress, problem);
}

// The MIDI ports config.ini asks for. One that cannot open is one line, and
// the program plays on without it. A JACK client that mixes the stream is
// tended with them.
void openMidi(Sequencer& sequencer, const Settings& settings, const std::shared_ptr<JackMidi>& jack, uint32_t rate)
{
    if (settings.midiOut == "off" && settings.midiIn == "off" && jack == nullptr)
        return;
    auto* ports = new MidiPorts(settings, jack, rate);
    for (const std::string& problem : ports->problems)
        report(Channel::Progress, problem);
    const bool midi = ports->sending() || ports->receiving();
    if (midi || jack != nullptr)
        sequencer.attachMidi(*ports, [](const std::string& line) { report(Channel::Progress, line); });
    if (midi && (jack == nullptr || jack->up()))
        report(Channel::Progress, ports->startLine(settings));
}

// Leaving never loses the song; a failed save is reported, the exit goes on.
void autosave(const Sequencer& sequencer)
{
    const Status saved = sequencer.autosave();
    if (!saved) {
        report(Channel::Problem, "error: couldn't save '" + Autosave::latestPath(presetFolder) + "': " + saved.error());
        return;
    }
    // Without it the next start has the cursor in the corner: not worth a line.
    (void)Autosave::saveCursor(presetFolder, sequencer.engine.cursor());
}

// The menu's randomizing draws from rand(): seeded here from the clock or
// the number random.seed gives; 0 leaves the C library's own start, the
// layouts the program has always given.
void seedRandom(const Settings& settings)
{
    if (settings.seedFromClock())
        std::srand(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    else if (const auto seed = settings.seedNumber(); seed && *seed != 0)
        std::srand(*seed);
}

// Returns the exit status: 0 after the user quit, 1 when start-up stopped
// early, 2 when the file named on the command line could not be loaded.
// Except for those last two cases and a font that cannot be made, the
// launcher has been tried and could not run.
int startAndRun(const char* file)
{
    if (initialiseSdl() < 0) {
        report(Channel::Problem, SDL_GetError());  // before shutdown's SDL_Quit clears it
        shutdown("error: initialization of SDL failed.");
        return 1;
    }
    // Files a copy killed in the middle of a write left behind.
    AtomicFile::removeStale("data");
    AtomicFile::removeStale(presetFolder);
    report(Channel::Progress, "shit! it^'s cool! :PP");
    auto* lister = new DirectoryLister;
    report(Channel::Progress, "system loaded ...");

    Config config("config.ini");
    if (!config.load()) {
        shutdown("error: couldn't load '" + config.filename + "' ...");
        return 1;
    }

    auto* settings = new Settings(config);
    for (const std::string& problem : settings->problems)
        report(Channel::Progress, problem);
    seedRandom(*settings);

    auto* display = new Display(ScreenSize::width, ScreenSize::height, 32, SDL_NOFRAME, *settings);
    reportFontSheet(*display);
    // Nothing may be drawn from a picture that did not load.
    const std::string missing = display->missingImage();
    if (!missing.empty()) {
        report(Channel::Problem, display->loadErrors[missing]);
        shutdown("error: couldn't load '" + missing + "' ...");
        return 1;
    }
    report(Channel::Progress, "display done.");

    FontHandle* font = makeFontHandle(*display);
    if (font == nullptr) {
        report(Channel::Problem, "Couldn't initialize font.");
        SDL_Quit();
        return 1;
    }
    report(Channel::Progress, "font created.");

    uint32_t rate = settings->rate();
    const std::shared_ptr<JackMidi> jack = openJackAudio(*settings, rate);
    auto* soundBank = new SoundBank(*lister, static_cast<int>(rate), AUDIO_S16SYS, AudioFormat::channels,
                                    static_cast<int>(AudioFormat::bufferFrames(rate)));
    reportSamples(*soundBank);
    report(Channel::Progress, "audio done.");

    StartValues start;
    start.rate = rate;
    auto* sequencer = new Sequencer(*display, *font, *soundBank, *settings, start);
    report(Channel::Progress, "pattern " + std::to_string(sequencer->patternNumber) + " created.");
    ScreenStack.push_back(sequencer);
    if (jack != nullptr)
        playThroughJack(*jack, *sequencer);
    openMidi(*sequencer, *settings, jack, rate);
    // Joined while the menu's link entry is on, from the start with link = 1.
    auto* link = new LinkSession(rate);
    sequencer->attachSession(*link);
    if (file != nullptr && !loadArgument(*sequencer, file)) {
        SDL_Quit();
        return 2;
    }
    if (file == nullptr)
        openStartSong(*sequencer, *settings);
    while (ScreenStack[currentScreen]->run() == 0) {
    }
    sequencer->closeMidi();
    // The peers hear at once that this one left.
    link->enable(false);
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
        const std::string wrong = argc > 2 ? "want at most one file, not " + std::to_string(argc - 1) + " arguments"
                                           : "unknown option '" + first + "'";
        std::fprintf(stderr, "gliderbeat: %s\n%s", wrong.c_str(), usage);
        return 2;
    }
    return startAndRun(argc == 2 ? argv[1] : nullptr);
}
