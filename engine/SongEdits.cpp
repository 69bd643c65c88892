#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"

Song Engine::makeSong() const
{
    Song song = song_;
    // While running, cells are only some generation of the loop; what the
    // user composed is the pattern the loop starts from; so it is while a
    // step shows a later generation.
    if (isRunning() || stepped())
        song.cells = startPattern_;
    return song;
}

void Engine::applySong(const Song& song)
{
    leaveStepped();
    const SongState before = beginEdit();
    // The table starts over from the palette, so that it never grows with
    // the songs loaded one after another; a song's sound that the palette
    // holds takes the palette's number and brings its mix, so the pens
    // paint it as the song has it. A sound the song names twice keeps the
    // first one's mix.
    song_.table = palette_;
    std::vector<bool> mixed(palette_.size(), false);
    std::vector<SoundNumber> renumbered(song.table.size() + 1, noSound);
    for (size_t k = 0; k < song.table.size(); ++k) {
        const SoundCell& sound = song.table[k];
        const size_t at = static_cast<size_t>(
            std::find_if(song_.table.begin(), song_.table.end(),
                         [&sound](const SoundCell& held) { return held.sameSound(sound); }) -
            song_.table.begin());
        if (at == song_.table.size()) {
            song_.table.push_back(sound);
            mixed.push_back(true);
        } else if (!mixed[at]) {
            song_.table[at].mix = sound.mix;
            mixed[at] = true;
        }
        renumbered[k + 1] = static_cast<SoundNumber>(at + 1);
    }
    ++soundTableChanges_;
    startPattern_ = song.cells;
    restorePattern();
    for (size_t i = 0; i < song_.sounds.data.size() && i < song.sounds.data.size(); ++i) {
        const SoundNumber number = song.sounds.data[i];
        song_.sounds.data[i] = number < renumbered.size() ? renumbered[number] : noSound;
    }
    song_.settings = song.settings;
    setGeneration(0);
    keepEdit(EditKind::LoadSong, before);
}

void Engine::setSoundMix(SoundNumber number, const SoundMix& mix, bool sameHold)
{
    if (number == noSound || number > song_.table.size() || song_.table[number - 1].mix == mix)
        return;
    const SongState before = beginEdit();
    song_.table[number - 1].mix = mix;
    ++soundTableChanges_;
    keepEdit(EditKind::SoundSetting, before, sameHold);
}

Status Engine::stampPattern(const Pattern& pattern)
{
    if (pattern.width > cols() || pattern.height > rows() ||
        pattern.alive.size() != size_t{pattern.width} * pattern.height) {
        char text[96];
        std::snprintf(text, sizeof text, "pattern is %u by %u, the grid holds %u by %u",
                      static_cast<unsigned>(pattern.width), static_cast<unsigned>(pattern.height),
                      static_cast<unsigned>(cols()), static_cast<unsigned>(rows()));
        return fail(text);
    }
    // Stamped while running, the pattern belongs to the loop from now on;
    // otherwise the next restore would take it away again.
    keepShownGeneration();
    const bool running = isRunning();
    const SongState before = beginEdit();
    for (uint32_t r = 0; r < pattern.height; ++r) {
        for (uint32_t c = 0; c < pattern.width; ++c) {
            if (pattern.alive[size_t{r} * pattern.width + c] == 0)
                continue;
            const uint32_t row = (cursor_.row + r) % rows();
            const uint32_t column = (cursor_.column + c) % cols();
            song_.cells[row][column] = 1;
            if (running)
                startPattern_[row][column] = 1;
        }
    }
    keepEdit(EditKind::StampPattern, before);
    return {};
}
