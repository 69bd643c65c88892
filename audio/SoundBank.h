#pragma once

#include <SDL/SDL_mixer.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/mix/VoiceMixer.h"
#include "engine/song/Song.h"

class DirectoryLister;

// Opens the mixer and loads every entry of "samples" under its file name,
// converted to the mixer's rate in 16-bit stereo. The bank owns its samples
// and frees them when it goes.
class SoundBank {
public:
    // Opens the audio device and loads the samples; see deviceOpen and
    // loadOrder. Never stops the program and prints nothing.
    SoundBank(DirectoryLister& lister, int frequency, uint16_t format, int channels, int chunkSize);
    // Frees the samples; nothing may play them any more.
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // The sample loaded under name, or null for an unknown name or a failed
    // load; the bank keeps ownership.
    Mix_Chunk* sample(const std::string& name) const;
    // The sample of the samples folder under name ("kit/snare.wav" in a
    // subfolder), loaded at its first request; null when it cannot be read or
    // decoded, or the name leads out of the folder. The bank keeps ownership.
    Mix_Chunk* load(const std::string& name);

    // A loaded sample's frames as the voice mixer plays them: empty for no
    // sample, or when the mixer is not open in 16-bit stereo of this
    // machine's byte order. The frames stay the bank's.
    static SampleFrames frames(const Mix_Chunk* chunk);

    // The frames of every sound of table by sound number: index 0 (no
    // sound) and a sound whose sample is not loaded are empty.
    std::vector<SampleFrames> framesByNumber(const std::vector<SoundCell>& table) const;

    // The samples the song's cells name that this bank has not loaded, in
    // the order the cells first name them. A sample that failed to load
    // plays as little as one that is not there at all.
    std::vector<std::string> missingSamples(const Song& song) const;

    // "samples/NAME: why it did not load" for a sample that did not, or ""
    // for one that loaded or is not there.
    std::string problemLine(const std::string& name) const;

    DirectoryLister& lister;
    int frequency;
    uint16_t format;
    int channels;
    int chunkSize;
    // In byte order of the names (so "Snare.wav" before "kick.wav"); a failed
    // load is registered with a null sample.
    std::map<std::string, Mix_Chunk*> chunks;
    // Why each sample that failed to load did, by name (see SampleFile).
    std::map<std::string, std::string> problems;
    // Whether the audio device opened; without it every load fails and the
    // program runs silently.
    bool deviceOpen = false;
    // The entries of "samples" in the order they were loaded, the
    // directory's order; empty when the folder could not be read.
    std::vector<std::string> loadOrder;

private:
    // The sample samples/name as the stream plays it, or null with its
    // problem noted.
    Mix_Chunk* readSample(const std::string& name);
};
