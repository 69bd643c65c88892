#include "engine/notes/NoteMaker.h"

#include <algorithm>
#include <cmath>

namespace {

// A sound under many living cells sounds a little louder, never more than
// 6 dB: 1.5 dB for every doubling, so 2 cells add 1.5 dB, 8 add 4.5 and 16
// or more add 6.
float cellsBoostDb(uint32_t count)
{
    return std::min(6.0f, 1.5f * std::log2(static_cast<float>(std::max<uint32_t>(count, 1))));
}

NoteEvent mixedNote(const SoundCell& sound, float boostDb, uint32_t cell, uint64_t frame)
{
    NoteEvent note{noSound, cell, frame};
    if (sound.mix.level > SoundMix::levelOff)
        note.gain = std::pow(10.0f, (static_cast<float>(sound.mix.level) + boostDb) / 20.0f);
    else
        note.gain = 0;
    note.pan = static_cast<float>(sound.mix.pan) / static_cast<float>(SoundMix::panMax);
    note.pitch = std::exp2(static_cast<float>(sound.mix.tune) / 120.0f);
    note.choke = static_cast<uint8_t>(sound.mix.choke);
    return note;
}

// The note of one sound that count living cells carry, as the tracks play
// it: its level, raised by 1.5 dB for every doubling of the cells up to
// +6 dB, its pan, tune and choke group. A sound not heard (audible) and one
// at the lowest level give a note of gain 0.
NoteEvent trackNote(const SoundCell& sound, bool solos, SoundNumber number, uint32_t count, uint32_t cell,
                    uint64_t frame)
{
    NoteEvent note = mixedNote(sound, cellsBoostDb(count), cell, frame);
    note.sound = number;
    if (!audible(sound.mix, solos))
        note.gain = 0;
    return note;
}

// Adds each cell to its sound's count, or to place 0 when it does not
// sound; under births a cell alive in the generation before does not. Two
// loops rather than one test per cell keeps the older rule as fast as it was.
template <bool Births>
void countSounding(const int32_t* cell, const int32_t* before, const SoundNumber* sound, size_t count,
                   size_t table, uint32_t* counts)
{
    for (size_t i = 0; i < count; ++i) {
        const SoundNumber number = sound[i];
        const bool sounds = Births ? (cell[i] == 1) & (before[i] != 1) : cell[i] == 1;
        counts[(sounds & (number <= table)) ? number : 0] += 1;
    }
}

}  // namespace

void NoteMaker::send(const Song& song, const Grid<int32_t>& before, bool birthsOnly, uint64_t frame,
                     NoteSink& sink)
{
    if (model_ == VoiceModel::Tracks)
        sendTracks(song, before, birthsOnly, frame, sink);
    else
        sendClassic(song, before, birthsOnly, frame, sink);
}

// Scan order decides who gets the voices when more cells trigger than
// there are voices: the top-left ones win. Every cell writes its note and
// only a sounding one keeps it, which saves a branch per cell on a busy
// board.
void NoteMaker::sendClassic(const Song& song, const Grid<int32_t>& before, bool birthsOnly, uint64_t frame,
                            NoteSink& sink)
{
    const size_t count = song.cells.data.size();
    const int32_t* cell = song.cells.data.data();
    const int32_t* was = before.data.data();
    const int32_t born = birthsOnly;
    const SoundNumber* sound = song.sounds.data.data();
    if (notes_.size() < count)
        notes_.resize(count);
    NoteEvent* out = notes_.data();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        out[kept] = NoteEvent{sound[i], static_cast<uint32_t>(i), frame};
        kept += static_cast<size_t>((cell[i] == 1) & (sound[i] != noSound) & (((was[i] == 1) & born) == 0));
    }
    sink.play(NoteBatch{out, kept});
}

// Each living cell adds itself to its sound's count; a dead one, one on no
// sound and one whose number the table lacks add to place 0, which no note
// reads: no branch per cell on a busy board. The first cell of each sound,
// which the note names, is looked up afterwards, from the top left, until
// every sounding sound has one. Under the birth trigger a cell alive in the
// generation before counts as dead, by the same arithmetic.
void NoteMaker::sendTracks(const Song& song, const Grid<int32_t>& before, bool birthsOnly, uint64_t frame,
                           NoteSink& sink)
{
    const size_t table = std::min<size_t>(song.table.size(), 65535);
    soundCounts_.assign(table + 1, 0);
    firstCells_.assign(table + 1, UINT32_MAX);
    const size_t count = song.cells.data.size();
    const int32_t* cell = song.cells.data.data();
    const int32_t* was = before.data.data();
    const SoundNumber* sound = song.sounds.data.data();
    uint32_t* counts = soundCounts_.data();
    if (birthsOnly)
        countSounding<true>(cell, was, sound, count, table, counts);
    else
        countSounding<false>(cell, was, sound, count, table, counts);
    size_t sounding = 0;
    for (size_t n = 1; n <= table; ++n)
        sounding += counts[n] > 0;
    for (size_t i = 0; i < count && sounding > 0; ++i) {
        const SoundNumber number = sound[i];
        if (cell[i] == 1 && !(birthsOnly && was[i] == 1) && number != noSound && number <= table &&
            firstCells_[number] == UINT32_MAX) {
            firstCells_[number] = static_cast<uint32_t>(i);
            --sounding;
        }
    }
    if (notes_.size() < table)
        notes_.resize(table);
    const bool solos = anySolo(song.table);
    size_t kept = 0;
    for (size_t n = 1; n <= table; ++n) {
        if (counts[n] == 0)
            continue;
        const NoteEvent note =
            trackNote(song.table[n - 1], solos, static_cast<SoundNumber>(n), counts[n], firstCells_[n], frame);
        if (note.gain > 0)
            notes_[kept++] = note;
    }
    sink.play(NoteBatch{notes_.data(), kept});
}

// Muting and solos leave the audition alone, so that a sound can be set
// while it is kept out of the mix.
void NoteMaker::audition(const Song& song, SoundNumber number, uint64_t frame, NoteSink& sink)
{
    const SoundCell* sound = song.sound(number);
    if (sound != nullptr)
        audition(*sound, number, frame, sink);
}

void NoteMaker::audition(const SoundCell& sound, SoundNumber number, uint64_t frame, NoteSink& sink)
{
    NoteEvent note = mixedNote(sound, 0.0f, 0, frame);
    note.sound = number;
    sink.play(NoteBatch{&note, 1});
}
