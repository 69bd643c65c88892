// gliderbeat-render: plays a song offline, exactly as the program plays it
// with the sample clock, and writes what the mixer makes into a WAV file.

#include <SDL/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "audio/WaveWriter.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "engine/mix/AudioFormat.h"
#include "engine/Engine.h"
#include "engine/midi/MidiNotes.h"
#include "engine/SongRender.h"
#include "engine/song/StartValues.h"
#include "midi/MidiFile.h"
#include "preset/PresetFile.h"
#include "preset/PresetFolder.h"
#include "support/AtomicFile.h"
#include "support/DirectoryLister.h"

namespace {

const char* const usage =
    "usage: gliderbeat-render SONG OUT.wav [--generations N | --bars N] [--loop] [--rate HZ]\n"
    "                         [--midi OUT.mid]\n"
    "Plays the .preset file SONG from its first generation, as gliderbeat does,\n"
    "and writes it to OUT.wav (16-bit stereo, 22050 Hz). Without\n"
    "--generations it plays two whole loops in loop mode, otherwise 32 generations;\n"
    "then the last sounds ring out. --bars N plays exactly N bars of four beats\n"
    "and cuts the ring-out; --loop adds the ring-out onto the start instead, so\n"
    "that the file loops seamlessly; --rate 44100 or 48000 writes at that rate.\n"
    "--midi OUT.mid writes the same notes as a Standard MIDI File beside it, at\n"
    "the song's tempo, each sound on its MIDI channel and note.\n"
    "A run starts as config.ini's loop.start says. Run it in the run directory: the samples come\n"
    "from samples/ as gliderbeat loads them. OUT.wav is a new file or replaces a\n"
    "regular one, never the song, a link, a pipe or a device; '-' is no standard\n"
    "output here (a WAV's sizes are written last), name it ./- for such a file.\n";

struct Arguments {
    std::string song;
    std::string out;
    std::string midi;  // empty: no MIDI file
    uint32_t generations = 0;  // 0: as the song's loop mode says
    uint32_t bars = 0;         // 0: generations decide
    bool loop = false;
    uint32_t rate = AudioFormat::rate;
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
        } else if (argument == "--bars") {
            if (i + 1 == argc)
                return "--bars needs a number";
            arguments.bars = generationCount(argv[++i]);
            if (arguments.bars == 0 || arguments.bars > 100000)
                return "--bars takes a whole number from 1 to 100000, not '" + std::string(argv[i]) + "'";
        } else if (argument == "--midi") {
            if (i + 1 == argc)
                return "--midi needs a file name";
            arguments.midi = argv[++i];
            if (arguments.midi.empty())
                return "--midi needs a file name";
        } else if (argument == "--loop") {
            arguments.loop = true;
        } else if (argument == "--rate") {
            if (i + 1 == argc)
                return "--rate needs a number";
            const std::string rate = argv[++i];
            if (rate != "22050" && rate != "44100" && rate != "48000")
                return "--rate takes 22050, 44100 or 48000, not '" + rate + "'";
            arguments.rate = static_cast<uint32_t>(std::stoul(rate));
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option '" + argument + "'";
        } else {
            files.push_back(argument);
        }
    }
    if (arguments.help || arguments.version)
        return "";
    if (arguments.bars != 0 && arguments.generations != 0)
        return "--bars and --generations cannot both be given";
    if (files.size() != 2)
        return files.size() < 2 ? "want a song and an output file" : "want only a song and an output file";
    arguments.song = files[0];
    arguments.out = files[1];
    return "";
}

// Says message on standard error and gives status back, for the exit.
int stop(const std::string& message, int status)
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

// What stands at a path that is no regular file, for a message.
std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "no regular file";
}

// Whether the WAV may go to out: only a new file or one that replaces a
// regular file, never the song itself. Whatever else stands there (a
// device, a pipe, a folder, a link to anything) is left alone, neither
// replaced nor written through.
Status checkOutput(const std::string& song, const std::string& out)
{
    if (out == "-")
        return fail("writes no WAV to standard output; name a file (./- for one named -)");
    struct stat target;
    if (lstat(out.c_str(), &target) != 0)
        return {};  // nothing there yet; a folder that is missing shows at the write
    if (!S_ISREG(target.st_mode))
        return fail("won't write over " + out + ": it is " + kindOf(target.st_mode));
    struct stat source;
    if (stat(song.c_str(), &source) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return fail("won't write over " + out + ": it is the song itself");
    return {};
}

// Whether the MIDI file may go to midi: as the WAV, and never over the WAV.
Status checkMidiOutput(const Arguments& arguments)
{
    const std::string& midi = arguments.midi;
    if (midi == "-")
        return fail("writes no MIDI file to standard output; name a file (./- for one named -)");
    struct stat wav;
    struct stat target;
    if (midi == arguments.out || (stat(arguments.out.c_str(), &wav) == 0 && stat(midi.c_str(), &target) == 0 &&
                                  wav.st_dev == target.st_dev && wav.st_ino == target.st_ino))
        return fail("won't write the MIDI file over " + midi + ": it is the WAV file");
    return checkOutput(arguments.song, midi);
}

// The folder of path, for the removal of stale temporary files.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why the WAV would be too long, naming the value that makes it so: the
// tempo when a single generation is already too long, else the number of
// generations asked for, else the loop length that the two loops take.
std::string tooLong(const Song& song, const Arguments& arguments, bool oneGenerationFits)
{
    const std::string atTempo = " at tempo " + std::to_string(song.settings.tempo);
    if (oneGenerationFits && arguments.generations != 0)
        return "--generations " + std::to_string(arguments.generations) + atTempo + " is too long for a WAV file";
    if (oneGenerationFits && song.settings.loopMode != 0)
        return "loop.length = [" + std::to_string(song.settings.loopLength) + "]" + atTempo +
               " is too long for a WAV file: two whole loops are played unless --generations says fewer";
    return "the song" + atTempo + " is too long for a WAV file";
}

// Sets the rate of the header just written: the writer knows only the
// stream's own.
bool setRate(std::FILE* file, uint32_t rate)
{
    const uint32_t values[] = {rate, rate * 4};
    unsigned char bytes[8];
    for (int k = 0; k < 8; ++k)
        bytes[k] = static_cast<unsigned char>(values[k / 4] >> (8 * (k % 4)));
    const long end = std::ftell(file);
    return end >= 0 && std::fseek(file, 24, SEEK_SET) == 0 && std::fwrite(bytes, 1, 8, file) == 8 &&
           std::fseek(file, end, SEEK_SET) == 0;
}

// A render cut to its bars, folded into a loop or at another rate: the
// whole render is made in memory first, then shaped and written.
Status renderShaped(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                    const Arguments& arguments, NoteSink* notes)
{
    std::vector<int16_t> frames;
    const SongRender::Writer keep = [&frames](const int16_t* block, uint32_t count) {
        frames.insert(frames.end(), block, block + 2 * size_t{count});
        return frames.size() / 2 <= WaveWriter::maxFrames;
    };
    if (!SongRender::play(engine, samples, generations, keep, TrackMixer::defaultMasterDb, notes))
        return fail("the song is too long for a WAV file");
    const uint64_t span = SongRender::spanFrames(engine, generations);
    if (arguments.loop)
        SongRender::foldTail(frames, span);
    else if (arguments.bars != 0)
        frames.resize(static_cast<size_t>(2 * span), 0);
    frames = SongRender::resample(frames, arguments.rate, arguments.loop);
    const uint64_t count = frames.size() / 2;
    if (count > WaveWriter::maxFrames)
        return fail("the song is too long for a WAV file at " + std::to_string(arguments.rate) + " Hz");
    const auto stillWritable = [&arguments] { return checkOutput(arguments.song, arguments.out); };
    return AtomicFile::write(arguments.out, [&](std::FILE* file) {
        if (!WaveWriter::writeHeader(file, count) || !setRate(file, arguments.rate))
            return false;
        // Blocks of the mixer's size, so that no count overflows.
        for (uint64_t at = 0; at < count; at += SongRender::blockFrames) {
            const auto block = static_cast<uint32_t>(std::min<uint64_t>(SongRender::blockFrames, count - at));
            if (!WaveWriter::writeFrames(file, frames.data() + 2 * at, block))
                return false;
        }
        return true;
    }, stillWritable);
}

// Renders into a temporary file beside out and renames it over out once
// whole, if out is still what was checked; fails with why out was not
// written.
Status render(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
              const Arguments& arguments, int masterDb, NoteSink* notes)
{
    const std::string& out = arguments.out;
    const auto stillWritable = [&arguments] { return checkOutput(arguments.song, arguments.out); };
    if (arguments.bars != 0 || arguments.loop || arguments.rate != AudioFormat::rate)
        return renderShaped(engine, samples, generations, arguments, notes);
    return AtomicFile::write(out, [&](std::FILE* file) {
        uint64_t written = 0;
        const SongRender::Writer write = [&](const int16_t* frames, uint32_t count) {
            written += count;
            return written <= WaveWriter::maxFrames && WaveWriter::writeFrames(file, frames, count);
        };
        return WaveWriter::writeHeader(file, 0) &&
               SongRender::play(engine, samples, generations, write, masterDb, notes) &&
               WaveWriter::writeHeader(file, written);
    }, stillWritable);
}

// Renders the WAV and, when asked for, the MIDI file of the same notes,
// whose tick 0 is the WAV's first frame: the run's first step. Returns ""
// or why a file was not written.
std::string renderBoth(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                       const Arguments& arguments, int masterDb)
{
    if (arguments.midi.empty())
        return render(engine, samples, generations, arguments, masterDb, nullptr).error();
    MidiFile file(0, MidiFile::beatMicroseconds(engine.pace(), engine.stepsPerBeat()));
    MidiNotes notes(file);
    notes.follow(engine);
    const Status wav = render(engine, samples, generations, arguments, masterDb, &notes);
    if (!wav)
        return wav.error();
    file.setOrigin(engine.transport().runStartFrame());
    return file.save(arguments.midi, [&arguments] { return checkMidiOutput(arguments); }).error();
}

// Whether a problem config.ini has is with a key of the voices, the ones
// whose problems the render tells of; the rest are the program's to tell.
bool aboutTheVoices(const std::string& problem)
{
    for (const char* key : {"voices.mode", "master.level"})
        if (problem.rfind(std::string("config.ini: ") + key + " ", 0) == 0)
            return true;
    return false;
}

int run(const Arguments& arguments)
{
    // The same names as the program's: a song is a .preset file.
    const Status named = PresetFolder::songName(arguments.song);
    if (!named)
        return stop(named.error(), 2);
    const Status writable = checkOutput(arguments.song, arguments.out);
    if (!writable)
        return stop(writable.error(), 2);
    if (!arguments.midi.empty()) {
        const Status midiWritable = checkMidiOutput(arguments);
        if (!midiWritable)
            return stop(midiWritable.error(), 2);
        AtomicFile::removeStale(folderOf(arguments.midi));
    }
    AtomicFile::removeStale(folderOf(arguments.out));

    const StartValues start;
    Song song(start.rows, start.cols);
    const Status loaded = PresetFile::load(arguments.song, song);
    if (!loaded) {
        const std::string& error = loaded.error();
        // Messages about opening the file name it already.
        if (error.find(arguments.song) != std::string::npos)
            return stop(error, 2);
        return stop("couldn't load '" + arguments.song + "': " + error, 2);
    }

    // SDL_mixer decodes and converts the samples as it does for the
    // program; the dummy driver opens no device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) < 0)
        return stop(std::string("SDL could not start: ") + SDL_GetError(), 1);
    // Ctrl+C, SIGTERM and SIGHUP take the unfinished WAV with them.
    AtomicFile::removeOnSignals();
    DirectoryLister lister;
    SoundBank bank(lister, AudioFormat::rate, AUDIO_S16SYS, AudioFormat::channels, AudioFormat::bufferFrames);
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) {
        const std::string reason = Mix_GetError();
        SDL_Quit();
        return stop("the mixer could not start: " + reason, 1);
    }
    SDL_PauseAudio(1);

    for (const std::string& missing : bank.missingSamples(song))
        std::fprintf(stderr, "gliderbeat-render: warning: sample '%s' is not in samples/, its cells stay silent\n",
                     missing.c_str());
    // The voices are the program's, as config.ini in the run directory sets
    // them; without the file they are the defaults.
    Config config("config.ini");
    const Settings settings = config.load() ? Settings(config) : Settings();
    for (const std::string& problem : settings.problems)
        if (aboutTheVoices(problem))
            std::fprintf(stderr, "gliderbeat-render: warning: %s\n", problem.c_str());
    Engine engine(start, {});
    // Where a run starts and how notes become voices are the program's, as
    // the run directory's config.ini sets them.
    engine.setPatternFirst(settings.patternFirst());
    engine.setVoiceModel(settings.voiceModel);
    engine.applySong(song);
    const std::vector<SampleFrames> samples = bank.framesByNumber(engine.soundTable());
    const uint64_t barGenerations = SongRender::barGenerations(engine, arguments.bars);
    const uint32_t generations = arguments.generations != 0 ? arguments.generations
                                 : arguments.bars != 0 ? static_cast<uint32_t>(barGenerations)
                                                       : SongRender::defaultGenerations(engine);
    const auto fits = [&](uint32_t count) {
        return SongRender::spanFrames(engine, count) + longestSample(samples) <= WaveWriter::maxFrames;
    };
    std::string message;
    if (!fits(generations))
        message = tooLong(song, arguments, fits(1));
    else
        message = renderBoth(engine, samples, generations, arguments, settings.masterLevel);
    Mix_CloseAudio();
    SDL_Quit();
    return message.empty() ? 0 : stop(message, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    const std::string error = parse(argc, argv, arguments);
    if (!error.empty())
        return stop(error + " (gliderbeat-render --help)", 2);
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
