#pragma once

#include <cstdint>
#include <vector>

#include "engine/mix/NoteSink.h"
#include "engine/mix/VoiceModel.h"
#include "engine/song/Grid.h"
#include "engine/song/Song.h"

// Makes a generation's notes from the song for the voice model in use: with
// the classic voices a note for every living cell that carries a sound, in
// scan order; with the tracks one note for each sound that living cells
// carry, by sound number, as the sound's mix sets it, and for a sound in a
// scale one for each row it sounds on, at that row's pitch. It keeps its buffers,
// so that a generation allocates nothing once they have grown.
class NoteMaker {
public:
    // Tracks unless set.
    void setVoiceModel(VoiceModel model) { model_ = model; }
    VoiceModel voiceModel() const { return model_; }

    // Hands sink the notes of song's living cells, all at frame. With
    // birthsOnly a cell alive in before too does not sound.
    void send(const Song& song, const Grid<int32_t>& before, bool birthsOnly, uint64_t frame, NoteSink& sink);

    // Plays sound number once at frame, as one living cell would, muted or
    // not: what the sound page lets you hear after a change. A number the
    // table lacks plays nothing.
    static void audition(const Song& song, SoundNumber number, uint64_t frame, NoteSink& sink);
    // Plays sound once at frame under number, as one living cell would: a
    // sound the table does not hold yet (a sample file previewed).
    static void audition(const SoundCell& sound, SoundNumber number, uint64_t frame, NoteSink& sink);

private:
    void sendClassic(const Song& song, const Grid<int32_t>& before, bool birthsOnly, uint64_t frame, NoteSink& sink);
    void sendTracks(const Song& song, const Grid<int32_t>& before, bool birthsOnly, uint64_t frame, NoteSink& sink);
    // Counts the sounding cells of each sound in a scale row by row; false
    // when none of them sounds.
    bool countRows(const Song& song, const Grid<int32_t>& before, bool birthsOnly, size_t table);
    // Adds number's notes, one a row, after the kept first of notes_;
    // returns how many are kept then.
    size_t addScaled(const Song& song, bool solos, SoundNumber number, uint64_t frame, size_t kept);

    VoiceModel model_ = VoiceModel::Tracks;
    // The notes handed on, one place per cell (classic) or per sound (tracks).
    std::vector<NoteEvent> notes_;
    // Per sound number, the living cells carrying it and the first of them;
    // place 0 counts the cells no note comes from.
    std::vector<uint32_t> soundCounts_;
    std::vector<uint32_t> firstCells_;
    // The same per sound in a scale and row, at number * rows + row.
    std::vector<uint32_t> rowCounts_;
    std::vector<uint32_t> rowFirsts_;
};
