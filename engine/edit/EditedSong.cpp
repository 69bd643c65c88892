#include "engine/edit/EditedSong.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Tenths of a beat a minute that ms milliseconds a step come to, rounded.
int32_t bpmOfMilliseconds(int32_t ms, int32_t steps)
{
    const int64_t per = int64_t{std::max(ms, 1)} * std::max(steps, 1);
    return static_cast<int32_t>((600000 + per / 2) / per);
}

}  // namespace

EditedSong::EditedSong(uint32_t rows, uint32_t cols, std::vector<SoundCell> palette)
    : song_(rows, cols), startPattern_(rows, cols), previous_(rows, cols), palette_(std::move(palette))
{
    song_.table = palette_;
}

int32_t EditedSong::bpm() const
{
    if (song_.settings.bpm > 0)
        return song_.settings.bpm;
    return std::clamp(bpmOfMilliseconds(song_.settings.tempo, song_.settings.stepsPerBeat), SongSettings::lowestBpm,
                      SongSettings::highestBpm);
}

void EditedSong::setBpm(int32_t tenths)
{
    SongSettings& settings = song_.settings;
    if (tenths <= 0) {
        settings.bpm = 0;
        return;
    }
    settings.bpm = std::clamp(tenths, SongSettings::lowestBpm, SongSettings::highestBpm);
    // 60000 / (bpm * steps) milliseconds, rounded: 600000 / tenths.
    const int64_t per = int64_t{settings.bpm} * settings.stepsPerBeat;
    settings.tempo = static_cast<int32_t>((600000 + per / 2) / per);
}

void EditedSong::setStepsPerBeat(int32_t steps)
{
    const int32_t tenths = bpm();
    song_.settings.stepsPerBeat = std::clamp(steps, 1, SongSettings::mostStepsPerBeat);
    setBpm(tenths);
}

void EditedSong::setSwing(int32_t percent)
{
    song_.settings.swing = std::clamp(percent, SongSettings::straight, SongSettings::mostSwing);
}

void EditedSong::restorePattern()
{
    song_.cells.data = startPattern_.data;
    patternShown_ = true;
}

void EditedSong::keepCellsAsPattern()
{
    startPattern_ = song_.cells;
    patternShown_ = true;
}

void EditedSong::clearCells(bool running)
{
    const State before = beginEdit(running);
    // The saved grid goes too, so neither a loop restore nor a stop brings
    // the old pattern back.
    std::fill(song_.cells.data.begin(), song_.cells.data.end(), 0);
    std::fill(startPattern_.data.begin(), startPattern_.data.end(), 0);
    keepEdit(EditKind::ClearCells, before, running);
}

void EditedSong::clearSounds(bool running)
{
    const State before = beginEdit(running);
    std::fill(song_.sounds.data.begin(), song_.sounds.data.end(), noSound);
    keepEdit(EditKind::ClearSounds, before, running);
}

// rand() gives the same layouts in every run unless the program seeded it
// (random.seed in config.ini).
void EditedSong::randomizeCells(bool running)
{
    const State before = beginEdit(running);
    for (int32_t& cell : song_.cells.data)
        cell = std::rand() % 2;
    keepEdit(EditKind::RandomizeCells, before, running);
}

void EditedSong::randomizeSounds(bool running)
{
    const State before = beginEdit(running);
    std::fill(song_.sounds.data.begin(), song_.sounds.data.end(), noSound);
    for (SoundNumber& sound : song_.sounds.data) {
        // Both numbers are drawn for every cell, placed or not: the layouts
        // that follow from the unseeded start depend on exactly this order.
        const int a = std::rand();
        const int b = std::rand();
        if (a % 7 == 0 && !palette_.empty())
            sound = static_cast<SoundNumber>(static_cast<size_t>(b) % palette_.size() + 1);
    }
    keepEdit(EditKind::RandomizeSounds, before, running);
}

void EditedSong::applySong(const Song& song, bool running)
{
    const State before = beginEdit(running);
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
    ++tableChanges_;
    startPattern_ = song.cells;
    restorePattern();
    const auto renumber = [&renumbered](const Grid<SoundNumber>& from, Grid<SoundNumber>& to) {
        for (size_t i = 0; i < to.data.size() && i < from.data.size(); ++i) {
            const SoundNumber number = from.data[i];
            to.data[i] = number < renumbered.size() ? renumbered[number] : noSound;
        }
    };
    renumber(song.sounds, song_.sounds);
    song_.settings = song.settings;
    const bool patterned = !song_.patterns.empty() || pattern_ != 1 || !song.patterns.empty();
    song_.patterns = song.patterns;
    for (SongPattern& pattern : song_.patterns)
        renumber(pattern.sounds, pattern.sounds);
    song_.chain = song.chain;
    song_.chainStops = song.chainStops;
    pattern_ = 1;
    keepEdit(EditKind::LoadSong, before, running);
    // An undo of the load would bring back one grid of the songs' several.
    if (patterned)
        history_ = History();
}

void EditedSong::setSoundMix(SoundNumber number, const SoundMix& mix, bool running, bool sameHold)
{
    if (number == noSound || number > song_.table.size() || song_.table[number - 1].mix == mix)
        return;
    const State before = beginEdit(running);
    song_.table[number - 1].mix = mix;
    ++tableChanges_;
    keepEdit(EditKind::SoundSetting, before, running, sameHold);
}

void EditedSong::setSoundSample(SoundNumber number, const std::string& sample, bool running)
{
    if (number == noSound || number > song_.table.size() || song_.table[number - 1].sample == sample)
        return;
    const State before = beginEdit(running);
    song_.table[number - 1].sample = sample;
    ++tableChanges_;
    keepEdit(EditKind::SoundSample, before, running);
}

void EditedSong::tapBpm(int32_t tenths, bool running, bool sameRun)
{
    const State before = beginEdit(running);
    setBpm(tenths);
    keepEdit(EditKind::TapTempo, before, running, sameRun);
}

Status EditedSong::stampPattern(const Pattern& pattern, const Cursor& cursor, EditContext& context)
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
    keepShownGeneration(context);
    const bool running = context.running;
    const State before = beginEdit(running);
    for (uint32_t r = 0; r < pattern.height; ++r) {
        for (uint32_t c = 0; c < pattern.width; ++c) {
            if (pattern.alive[size_t{r} * pattern.width + c] == 0)
                continue;
            const uint32_t row = (cursor.row + r) % rows();
            const uint32_t column = (cursor.column + c) % cols();
            song_.cells[row][column] = 1;
            if (running)
                startPattern_[row][column] = 1;
        }
    }
    keepEdit(EditKind::StampPattern, before, running);
    return {};
}
