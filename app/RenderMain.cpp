// gliderbeat-render: plays a song offline, exactly as the program plays it
// with the sample clock, and writes what the mixer makes into a WAV file.

#include <SDL/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "audio/WaveWriter.h"
#include "engine/Engine.h"
#include "engine/SongRender.h"
#include "engine/StartValues.h"
#include "preset/PresetFile.h"
#include "support/AtomicFile.h"
#include "support/DirectoryLister.h"

namespace {

const char* const usage =
    "usage: gliderbeat-render SONG OUT.wav [--generations N]\n"
    "Plays the .preset file SONG from its first generation, as gliderbeat does with\n"
    "clock.exact = [1], and writes it to OUT.wav (16-bit stereo, 22050 Hz). Without\n"
    "--generations it plays two whole loops in loop mode, otherwise 32 generations;\n"
    "then the last sounds ring out. Run it in the run directory: the samples come\n"
    "from samples/ as gliderbeat loads them.\n";

struct Arguments {
    std::string song;
    std::string out;
    uint32_t generations = 0;  // 0: as the song's loop mode says
    bool help = false;
    bool version = false;
};

// A whole number from 1 to 10,000,000, or 0.
uint32_t generationCount(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 8)
        return 0;
    const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
    return number <= 10000000 ? static_cast<uint32_t>(number) : 0;
}

// Returns "" or what is wrong with the command line.
std::string parse(int argc, char** argv, Arguments& arguments)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            arguments.help = true;
        } else if (argument == "--version") {
            arguments.version = true;
        } else if (argument == "--generations") {
            if (i + 1 == argc)
                return "--generations needs a number";
            arguments.generations = generationCount(argv[++i]);
            if (arguments.generations == 0)
                return "--generations takes a whole number from 1 to 10000000, not '" + std::string(argv[i]) + "'";
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option '" + argument + "'";
        } else {
            files.push_back(argument);
        }
    }
    if (arguments.help || arguments.version)
        return "";
    if (files.size() != 2)
        return files.size() < 2 ? "want a song and an output file" : "want only a song and an output file";
    arguments.song = files[0];
    arguments.out = files[1];
    return "";
}

int fail(const std::string& message, int status)
{
    std::fprintf(stderr, "gliderbeat-render: %s\n", message.c_str());
    return status;
}

uint32_t longestSample(const std::vector<SampleFrames>& frames)
{
    uint32_t longest = 0;
    for (const SampleFrames& sample : frames)
        longest = std::max(longest, sample.count);
    return longest;
}

// Renders into a temporary file beside out and renames it over out once
// whole; fails with why out was not written.
Status render(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
              const std::string& out)
{
    return AtomicFile::write(out, [&](std::FILE* file) {
        uint64_t written = 0;
        const SongRender::Writer write = [&](const int16_t* frames, uint32_t count) {
            written += count;
            return written <= WaveWriter::maxFrames && WaveWriter::writeFrames(file, frames, count);
        };
        return WaveWriter::writeHeader(file, 0) && SongRender::play(engine, samples, generations, write) &&
               WaveWriter::writeHeader(file, written);
    });
}

int run(const Arguments& arguments)
{
    const StartValues start;
    Song song(start.rows, start.cols);
    const Status loaded = PresetFile::load(arguments.song, song);
    if (!loaded) {
        const std::string& error = loaded.error();
        // Messages about opening the file name it already.
        if (error.find(arguments.song) != std::string::npos)
            return fail(error, 2);
        return fail("couldn't load '" + arguments.song + "': " + error, 2);
    }

    // SDL_mixer decodes and converts the samples as it does for the
    // program; the dummy driver opens no device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) < 0)
        return fail(std::string("SDL could not start: ") + SDL_GetError(), 1);
    DirectoryLister lister;
    SoundBank bank(lister, 22050, AUDIO_S16LSB, 2, 512);
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) {
        const std::string reason = Mix_GetError();
        SDL_Quit();
        return fail("the mixer could not start: " + reason, 1);
    }
    SDL_PauseAudio(1);

    for (const std::string& missing : bank.missingSamples(song))
        std::fprintf(stderr, "gliderbeat-render: warning: sample '%s' is not in samples/, its cells stay silent\n",
                     missing.c_str());
    Engine engine(start, {});
    engine.applySong(song);
    const std::vector<SampleFrames> samples = bank.framesByNumber(engine.soundTable);
    const uint32_t generations =
        arguments.generations != 0 ? arguments.generations : SongRender::defaultGenerations(engine);
    std::string message;
    if (SongRender::spanFrames(engine, generations) + longestSample(samples) > WaveWriter::maxFrames)
        message = "the song at tempo " + std::to_string(engine.tempo) + " is too long for a WAV file";
    else
        message = render(engine, samples, generations, arguments.out).error();
    Mix_CloseAudio();
    SDL_Quit();
    return message.empty() ? 0 : fail(message, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    const std::string error = parse(argc, argv, arguments);
    if (!error.empty())
        return fail(error + " (gliderbeat-render --help)", 2);
    if (arguments.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("gliderbeat-render %s\n", GLIDERBEAT_VERSION);
        return 0;
    }
    return run(arguments);
}
