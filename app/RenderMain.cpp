// gliderbeat-render: plays a song offline, exactly as the program plays it
// with the sample clock, and writes what the mixer makes into a WAV file.

#include <SDL/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "audio/WaveWriter.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "engine/Engine.h"
#include "engine/SongRender.h"
#include "engine/midi/MidiNotes.h"
#include "engine/mix/TrackMixer.h"
#include "engine/mix/AudioFormat.h"
#include "engine/song/StartValues.h"
#include "midi/MidiFile.h"
#include "preset/PresetFile.h"
#include "preset/PresetFolder.h"
#include "support/AtomicFile.h"
#include "support/DirectoryLister.h"
#include "support/ErrorText.h"

namespace {

const char* const usage =
    "usage: gliderbeat-render SONG OUT.wav [--generations N | --bars N] [--loop] [--rate HZ]\n"
    "                         [--format s16|s24|f32] [--dither] [--midi OUT.mid]\n"
    "                         [--stems DIR] [--chain]\n"
    "Plays the .preset file SONG from its first generation, as gliderbeat does,\n"
    "and writes it to OUT.wav (16-bit stereo, at config.ini's audio.rate). Without\n"
    "--generations it plays two whole loops in loop mode, otherwise 32 generations;\n"
    "then the last sounds ring out. --bars N plays exactly N bars of four beats\n"
    "and cuts the ring-out; --loop adds the ring-out onto the start instead, so\n"
    "that the file loops seamlessly; --rate 22050, 44100 or 48000 writes at that rate,\n"
    "converted with a sinc filter. --format chooses 16-bit (the default), 24-bit\n"
    "or 32-bit float values; --dither adds TPDF dither where a converted 16-bit\n"
    "render is rounded.\n"
    "--chain plays the song's chain of patterns once through, each pattern's\n"
    "loop once (a song without a chain plays as without --chain).\n"
    "--midi OUT.mid writes the same notes as a Standard MIDI File beside it, at\n"
    "the song's tempo, each sound on its MIDI channel and note.\n"
    "--stems DIR writes a WAV a sound into DIR (made when missing), named after\n"
    "its number and sample, as long as OUT.wav: the sound's voices after its\n"
    "level, pan and choke, before the master level and the limiter.\n"
    "A run starts as config.ini's loop.start says. Run it in the run directory: the samples come\n"
    "from samples/ as gliderbeat loads them. OUT.wav is a new file or replaces a\n"
    "regular one, never the song, a link, a pipe or a device; '-' is no standard\n"
    "output here (a WAV's sizes are written last), name it ./- for such a file.\n";

struct Arguments {
    std::string song;
    std::string out;
    std::string midi;  // empty: no MIDI file
    std::string stems;  // empty: no stems
    uint32_t generations = 0;  // 0: as the song's loop mode says
    uint32_t bars = 0;         // 0: generations decide
    bool loop = false;
    bool chain = false;
    uint32_t rate = 0;  // 0: the engine's, config.ini's audio.rate
    WaveWriter::Values values = WaveWriter::Values::S16;
    bool dither = false;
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

// Reads the WAV's options at argv[i] (--format, --dither), moving i past a
// value; false for another option. Sets problem to what is wrong with one.
bool parseWaveOption(int argc, char** argv, int& i, Arguments& arguments, std::string& problem)
{
    const std::string argument = argv[i];
    if (argument == "--dither") {
        arguments.dither = true;
        return true;
    }
    if (argument != "--format")
        return false;
    const std::string values = i + 1 < argc ? argv[++i] : "";
    if (values == "s16" || values == "s24" || values == "f32")
        arguments.values = values == "s16"   ? WaveWriter::Values::S16
                           : values == "s24" ? WaveWriter::Values::S24
                                             : WaveWriter::Values::F32;
    else
        problem = "--format takes s16, s24 or f32, not '" + values + "'";
    return true;
}

// Returns "" or what is wrong with the command line.
std::string parse(int argc, char** argv, Arguments& arguments)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string problem;
        if (parseWaveOption(argc, argv, i, arguments, problem)) {
            if (!problem.empty())
                return problem;
        } else if (argument == "--help" || argument == "-h") {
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
        } else if (argument == "--stems") {
            if (i + 1 == argc || std::string(argv[i + 1]).empty())
                return "--stems needs a folder";
            arguments.stems = argv[++i];
        } else if (argument == "--loop") {
            arguments.loop = true;
        } else if (argument == "--chain") {
            arguments.chain = true;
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
    if (arguments.chain && (arguments.bars != 0 || arguments.generations != 0))
        return "--chain plays the chain's own length, without --bars or --generations";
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

// Whether a new file can go into the folder of path: both outputs are
// checked before the render, so that neither is replaced when the other
// could not be written.
Status checkFolder(const std::string& path)
{
    const std::string folder = folderOf(path);
    struct stat status;
    int error = 0;
    if (stat(folder.c_str(), &status) != 0)
        error = errno;
    else if (!S_ISDIR(status.st_mode))
        error = ENOTDIR;
    else if (access(folder.c_str(), W_OK | X_OK) != 0)
        error = errno;
    if (error == 0)
        return {};
    const size_t slash = path.rfind('/');
    return fail("couldn't write " + (slash == std::string::npos ? "./" : path.substr(0, slash + 1)) + ": " +
                errorText(error));
}

// The song's tempo as a musician reads it: its beats a minute, or for a
// song on the older clock its milliseconds a step.
std::string tempoText(const SongSettings& settings)
{
    if (settings.bpm <= 0)
        return "tempo " + std::to_string(settings.tempo);
    const std::string whole = std::to_string(settings.bpm / 10);
    return (settings.bpm % 10 == 0 ? whole : whole + "." + std::to_string(settings.bpm % 10)) + " BPM";
}

// Why the WAV would be too long, naming the value that makes it so: the
// tempo when a single generation is already too long, else the bars or
// generations asked for, else the loop length that the two loops take;
// and the rate, when it is not the stream's or the bars were asked for.
std::string tooLong(const Song& song, const Arguments& arguments, uint32_t stream, bool oneGenerationFits)
{
    const std::string rate = " at " + std::to_string(arguments.rate) + " Hz";
    const std::string atTempo = " at " + tempoText(song.settings);
    const std::string wav = " is too long for a WAV file" + (arguments.rate != stream ? rate : "");
    if (oneGenerationFits && arguments.bars != 0)
        return "--bars " + std::to_string(arguments.bars) + atTempo + " is too long for a WAV file" + rate;
    if (oneGenerationFits && arguments.generations != 0)
        return "--generations " + std::to_string(arguments.generations) + atTempo + wav;
    if (oneGenerationFits && song.settings.loopMode != 0)
        return "loop.length = [" + std::to_string(song.settings.loopLength) + "]" + atTempo + wav +
               ": two whole loops are played unless --generations says fewer";
    return "the song" + atTempo + wav;
}

// A file descriptor closed when it goes.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// An unnamed file beside path for the frames at the stream's rate, gone
// with the program however it ends; -1 with errno set when none can be
// made. A file system without unnamed files gets one in the system's
// temporary folder.
int scratchBeside(const std::string& path)
{
    const int fd = open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return -1;
    const int copy = dup(fileno(file));
    std::fclose(file);
    return copy;
}

// The span, the loop and the rates a WAV of the song is written with; the
// stems are written in the same shape as the mix.
WaveWriter::Shape waveShape(const Engine& engine, uint32_t generations, const Arguments& arguments)
{
    WaveWriter::Shape shape;
    if (arguments.bars != 0 || arguments.loop)
        shape.span = SongRender::spanFrames(engine, generations);
    shape.loop = arguments.loop;
    shape.source = engine.rate();
    shape.rate = arguments.rate;
    return shape;
}

// Renders into a temporary file beside out, block by block, cut to the
// bars, folded into a loop and at the rate asked for, and renames it over
// out once whole, if out is still what was checked; fails with why out was
// not written.
Status render(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
              const Arguments& arguments, int masterDb, NoteSink* notes)
{
    WaveWriter::Shape shape = waveShape(engine, generations, arguments);
    shape.values = arguments.values;
    shape.dither = arguments.dither;
    const auto stillWritable = [&arguments] { return checkOutput(arguments.song, arguments.out); };
    return AtomicFile::write(arguments.out, [&](std::FILE* file) {
        const Descriptor scratch{WaveWriter::needsScratch(shape) ? scratchBeside(arguments.out) : -1};
        if (WaveWriter::needsScratch(shape) && scratch.fd < 0)
            return false;
        try {
            WaveWriter wave(fileno(file), scratch.fd, shape);
            const SongRender::Writer write = [&wave](const int16_t* frames, uint32_t count) {
                return wave.add(frames, count);
            };
            return SongRender::play(engine, samples, generations, write, masterDb, notes) && wave.finish();
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return false;
        }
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
    MidiFile file(0, MidiFile::beatMicroseconds(engine.pace(), engine.stepsPerBeat(), engine.rate()), engine.rate());
    MidiNotes notes(file);
    notes.follow(engine);
    const Status wav = render(engine, samples, generations, arguments, masterDb, &notes);
    if (!wav)
        return wav.error();
    file.setOrigin(engine.transport().runStartFrame());
    file.setEnd(engine.transport().runStartFrame() + SongRender::spanFrames(engine, generations));
    return file.save(arguments.midi, [&arguments] { return checkMidiOutput(arguments); }).error();
}

// The file name of a sound's stem: its number, then its sample's name
// without its ending, each path separator or control character an
// underscore; the number keeps two sounds of one sample apart and the name
// from starting with a dot.
std::string stemName(SoundNumber number, const SoundCell& sound)
{
    std::string sample = sound.sample.substr(0, sound.sample.rfind('.'));
    for (char& c : sample)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02u-", static_cast<unsigned>(number));
    return prefix + sample + ".wav";
}

// The sound numbers the cells carry, lowest first.
std::vector<SoundNumber> soundsUsed(const Engine& engine)
{
    std::vector<SoundNumber> used;
    for (const SoundNumber number : engine.sounds().data)
        if (engine.sound(number) != nullptr)
            used.push_back(number);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

// The stems folder, made when missing, or why it cannot hold them.
Status checkStemsFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return fail("couldn't make " + folder + ": " + errorText(errno));
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return fail("couldn't read " + folder + ": " + errorText(errno));
    if (!S_ISDIR(status.st_mode))
        return fail("--stems wants a folder, and " + folder + " is " + kindOf(status.st_mode));
    return checkFolder(folder + "/stem");
}

// Copies what fd holds, from its start, into file.
bool copyInto(int fd, std::FILE* file)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> buffer(1 << 16);
    ssize_t got = 0;
    while ((got = read(fd, buffer.data(), buffer.size())) > 0)
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), file) != static_cast<size_t>(got))
            return false;
    return got == 0;
}

// One stem's WAV as it is rendered: into an unnamed file beside its place,
// copied there once whole.
struct StemFile {
    SoundNumber number;
    std::string path;
    Descriptor out{-1};
    Descriptor scratch{-1};
    std::unique_ptr<WaveWriter> wave;
};

// Plays the song a second time, exactly as for the WAV, on a mixer that
// keeps each sound's voices apart, and writes each used sound's stem into
// arguments.stems; fails with why one was not written.
Status renderStems(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                   const Arguments& arguments, int masterDb)
{
    if (engine.voiceModel() != VoiceModel::Tracks)
        return fail("--stems needs the tracks' voices (voices.mode in config.ini)");
    const WaveWriter::Shape shape = waveShape(engine, generations, arguments);
    std::vector<std::unique_ptr<StemFile>> files;
    for (const SoundNumber number : soundsUsed(engine)) {
        auto file = std::make_unique<StemFile>();
        file->number = number;
        file->path = arguments.stems + "/" + stemName(number, *engine.sound(number));
        const Status writable = checkOutput(arguments.song, file->path);
        if (!writable)
            return writable;
        file->out.fd = scratchBeside(file->path);
        if (WaveWriter::needsScratch(shape))
            file->scratch.fd = scratchBeside(file->path);
        if (file->out.fd < 0 || (WaveWriter::needsScratch(shape) && file->scratch.fd < 0))
            return fail("couldn't write " + arguments.stems + "/: " + errorText(errno));
        file->wave = std::make_unique<WaveWriter>(file->out.fd, file->scratch.fd, shape);
        files.push_back(std::move(file));
    }
    TrackMixer mixer(engine.rate(), masterDb);
    mixer.setSamples(samples);
    mixer.keepStems(samples.size());
    std::vector<std::vector<int16_t>> block(samples.size());
    const SongRender::StemsWriter split = [&](uint32_t from, uint32_t count) {
        SongRender::stemFrames(mixer, from, count, block);
        for (const auto& file : files)
            if (!file->wave->add(block[file->number].data(), count))
                return false;
        return true;
    };
    const SongRender::Writer none = [](const int16_t*, uint32_t) { return true; };
    bool written = SongRender::play(engine, mixer, generations, none, nullptr, split);
    for (const auto& file : files)
        written = written && file->wave->finish();
    if (!written)
        return fail("couldn't write " + arguments.stems + "/: " + errorText(errno));
    for (const auto& file : files) {
        const Status copied = AtomicFile::write(file->path, [&file](std::FILE* out) { return copyInto(file->out.fd, out); },
                                                [&] { return checkOutput(arguments.song, file->path); });
        if (!copied)
            return copied;
    }
    return {};
}

// Whether a problem config.ini has is with a key of the voices or the rate, the ones
// whose problems the render tells of; the rest are the program's to tell.
bool aboutTheVoices(const std::string& problem)
{
    for (const char* key : {"voices.mode", "master.level", "audio.rate"})
        if (problem.rfind(std::string("config.ini: ") + key + " ", 0) == 0)
            return true;
    return false;
}

// Where a run starts and how notes become voices are the program's, as
// the run directory's config.ini sets them.
void prepare(Engine& engine, const Settings& settings, const Song& song)
{
    engine.setPatternFirst(settings.patternFirst());
    engine.setVoiceModel(settings.voiceModel);
    engine.applySong(song);
}

int run(Arguments arguments)
{
    // The same names as the program's: a song is a .preset file.
    const Status named = PresetFolder::songName(arguments.song);
    if (!named)
        return stop(named.error(), 2);
    Status writable = checkOutput(arguments.song, arguments.out);
    if (writable)
        writable = checkFolder(arguments.out);
    if (!writable)
        return stop(writable.error(), 2);
    if (!arguments.midi.empty()) {
        Status midiWritable = checkMidiOutput(arguments);
        if (midiWritable)
            midiWritable = checkFolder(arguments.midi);
        if (!midiWritable)
            return stop(midiWritable.error(), 2);
        AtomicFile::removeStale(folderOf(arguments.midi));
    }
    AtomicFile::removeStale(folderOf(arguments.out));
    if (!arguments.stems.empty()) {
        const Status stemsWritable = checkStemsFolder(arguments.stems);
        if (!stemsWritable)
            return stop(stemsWritable.error(), 2);
        AtomicFile::removeStale(arguments.stems);
    }

    // The voices and the rate are the program's, as config.ini in the run
    // directory sets them; without the file they are the defaults.
    Config config("config.ini");
    const Settings settings = config.load() ? Settings(config) : Settings();
    StartValues start;
    start.rate = settings.rate();
    if (arguments.rate == 0)
        arguments.rate = start.rate;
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
    SoundBank bank(lister, static_cast<int>(start.rate), AUDIO_S16SYS, AudioFormat::channels,
                   static_cast<int>(AudioFormat::bufferFrames(start.rate)));
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) {
        const std::string reason = Mix_GetError();
        SDL_Quit();
        return stop("the mixer could not start: " + reason, 1);
    }
    SDL_PauseAudio(1);

    for (const std::string& missing : bank.missingSamples(song)) {
        const std::string problem = bank.problemLine(missing);
        if (problem.empty())
            std::fprintf(stderr, "gliderbeat-render: warning: sample '%s' is not in samples/, its cells stay silent\n",
                         missing.c_str());
        else
            std::fprintf(stderr, "gliderbeat-render: warning: %s; its cells stay silent\n", problem.c_str());
    }
    for (const std::string& problem : settings.problems)
        if (aboutTheVoices(problem))
            std::fprintf(stderr, "gliderbeat-render: warning: %s\n", problem.c_str());
    Engine engine(start, {});
    prepare(engine, settings, song);
    const std::vector<SampleFrames> samples = bank.framesByNumber(engine.soundTable());
    const uint64_t barGenerations = SongRender::barGenerations(engine, arguments.bars);
    const bool chained = arguments.chain && !engine.chain().empty();
    const uint32_t generations = arguments.generations != 0 ? arguments.generations
                                 : arguments.bars != 0     ? static_cast<uint32_t>(barGenerations)
                                 : chained ? static_cast<uint32_t>(std::min<uint64_t>(engine.chainSteps(), UINT32_MAX))
                                           : SongRender::defaultGenerations(engine);
    // Bars and a loop keep the span alone; otherwise the longest sample
    // may ring on past it.
    const auto fits = [&](uint32_t count) {
        const uint64_t span = SongRender::spanFrames(engine, count);
        const uint64_t frames = arguments.bars != 0 || arguments.loop ? span : span + longestSample(samples);
        const uint64_t most = WaveWriter::maxFramesOf(arguments.values);
        return frames <= most && WaveWriter::framesAt(frames, start.rate, arguments.rate) <= most;
    };
    std::string message;
    if (!fits(generations))
        message = tooLong(song, arguments, start.rate, fits(1));
    else
        message = renderBoth(engine, samples, generations, arguments, settings.masterLevel);
    if (message.empty() && !arguments.stems.empty()) {
        Engine again(start, {});
        prepare(again, settings, song);
        message = renderStems(again, samples, generations, arguments, settings.masterLevel).error();
    }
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
    // Whatever cannot be had in memory ends the render as any other
    // failure does, with one line.
    try {
        return run(arguments);
    } catch (const std::bad_alloc&) {
        return stop("out of memory", 2);
    }
}
