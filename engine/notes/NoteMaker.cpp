#include "engine/notes/NoteMaker.h"

#include <algorithm>
#include <cmath>

#include "engine/song/Scale.h"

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
    if (sound.mix.scale != Scale::none)
        note.key = static_cast<int16_t>(sound.mix.scaleRoot);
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
    const bool scaled = countRows(song, before, birthsOnly, table);
    const size_t rows = song.cells.rows;
    if (notes_.size() < table + (scaled ? table * rows : 0))
        notes_.resize(table + (scaled ? table * rows : 0));
    const bool solos = anySolo(song.table);
    size_t kept = 0;
    for (size_t n = 1; n <= table; ++n) {
        if (counts[n] == 0)
            continue;
        if (song.table[n - 1].mix.scale != Scale::none) {
            kept = addScaled(song, solos, static_cast<SoundNumber>(n), frame, kept);
            continue;
        }
        const NoteEvent note =
            trackNote(song.table[n - 1], solos, static_cast<SoundNumber>(n), counts[n], firstCells_[n], frame);
        if (note.gain > 0)
            notes_[kept++] = note;
    }
    sink.play(NoteBatch{notes_.data(), kept});
}

// Only when a sound in a scale sounds are its cells counted row by row; a
// song without scales pays one look at its table.
bool NoteMaker::countRows(const Song& song, const Grid<int32_t>& before, bool birthsOnly, size_t table)
{
    bool any = false;
    for (size_t n = 1; n <= table; ++n)
        any = any || (soundCounts_[n] > 0 && song.table[n - 1].mix.scale != Scale::none);
    if (!any)
        return false;
    const size_t rows = song.cells.rows;
    const size_t cols = song.cells.cols;
    rowCounts_.assign((table + 1) * rows, 0);
    rowFirsts_.assign((table + 1) * rows, UINT32_MAX);
    for (size_t i = 0; i < song.cells.data.size(); ++i) {
        const SoundNumber number = song.sounds.data[i];
        if (number == noSound || number > table || song.table[number - 1].mix.scale == Scale::none ||
            song.cells.data[i] != 1 || (birthsOnly && before.data[i] == 1))
            continue;
        const size_t place = number * rows + i / cols;
        rowCounts_[place] += 1;
        rowFirsts_[place] = std::min(rowFirsts_[place], static_cast<uint32_t>(i));
    }
    return true;
}

// A note for each row that number sounds on, from the bottom row up: each
// at its degree of the scale above the sample's own pitch, and as loud as
// its own cells make it.
size_t NoteMaker::addScaled(const Song& song, bool solos, SoundNumber number, uint64_t frame, size_t kept)
{
    const SoundCell& sound = song.table[number - 1];
    const size_t rows = song.cells.rows;
    for (size_t degree = 0; degree < rows; ++degree) {
        const size_t place = number * rows + (rows - 1 - degree);
        if (rowCounts_[place] == 0)
            continue;
        NoteEvent note = trackNote(sound, solos, number, rowCounts_[place], rowFirsts_[place], frame);
        const int32_t semitones = Scale::semitones(sound.mix.scale, static_cast<uint32_t>(degree));
        note.pitch = std::exp2(static_cast<float>(sound.mix.tune + 10 * semitones) / 120.0f);
        note.key = static_cast<int16_t>(sound.mix.scaleRoot + semitones);
        if (note.gain > 0)
            notes_[kept++] = note;
    }
    return kept;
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
