#pragma once

#include <cstdint>

// Which living cells sound. Under Birth a cell sounds in the generation it
// is born in; the pattern a run starts from, and brings back at each loop,
// counts as born whole.
enum class Trigger : uint8_t { Alive = 0, Birth = 1 };

// The settings a song brings, with the values of a new song.
struct SongSettings {
    // The tempo in beats a minute, kept in tenths, within these bounds.
    static constexpr int32_t lowestBpm = 200;
    static constexpr int32_t highestBpm = 3000;
    static constexpr int32_t mostStepsPerBeat = 8;
    static constexpr int32_t straight = 50;
    static constexpr int32_t mostSwing = 75;
    // The longest loop the generation counter reaches.
    static constexpr uint32_t longestLoop = UINT32_MAX;

    // Milliseconds a generation lasts, below 1 one per frame: the clock of
    // songs saved before beats, which play by it while bpm is 0.
    int32_t tempo = 200;
    // Tenths of a beat a minute, or 0: the song keeps tempo's clock until
    // the tempo is changed (a new song's tempo 200 is 75.0 at 4 steps a beat).
    int32_t bpm = 0;
    int32_t stepsPerBeat = 4;  // generations a beat, 1 to 8
    int32_t swing = straight;  // share of each pair of generations the first takes, 50 to 75 percent
    uint8_t loopMode = 1;
    uint32_t loopLength = 8;
    // Which living cells on a sound play it: every one (alive, the rule of
    // songs saved before births), or only one born in this generation.
    Trigger trigger = Trigger::Alive;

    // An old song's tempo below 1: a generation at every step of the clock.
    bool tempoPerFrame() const { return bpm <= 0 && tempo < 1; }

    bool operator==(const SongSettings& other) const
    {
        return tempo == other.tempo && bpm == other.bpm && stepsPerBeat == other.stepsPerBeat &&
               swing == other.swing && loopMode == other.loopMode && loopLength == other.loopLength &&
               trigger == other.trigger;
    }
    bool operator!=(const SongSettings& other) const { return !(*this == other); }
};
