/*
 * Keeps one pattern of the song open in song_ itself, with its cells, sounds and loop length,
 * while the others wait in song_.patterns in order of number. switchPattern parks the open pattern
 * there and takes the coming one out. makeSong works on a copy and rearranges it for a save, where
 * pattern 1 stands at the top level and the others in the list.
 */
#include <algorithm>
#include <utility>

#include "engine/edit/EditedSong.h"

namespace {

std::vector<SongPattern>::const_iterator findPattern(const std::vector<SongPattern>& patterns, uint32_t n)
{
    return std::find_if(patterns.begin(), patterns.end(), [n](const SongPattern& p) { return p.number == n; });
}

// A pattern with no living cell and no sound, which no chain names, is
// left out of a save: looking at a pattern does not make it part of the song.
bool forgettable(const SongPattern& pattern, const std::vector<uint32_t>& chain)
{
    const auto zero = [](auto value) { return value == 0; };
    return std::all_of(pattern.cells.data.begin(), pattern.cells.data.end(), zero) &&
           std::all_of(pattern.sounds.data.begin(), pattern.sounds.data.end(), zero) &&
           std::find(chain.begin(), chain.end(), pattern.number) == chain.end();
}

}  // namespace

bool EditedSong::holdsPattern(uint32_t n) const
{
    return n == pattern_ || findPattern(song_.patterns, n) != song_.patterns.end();
}

uint32_t EditedSong::loopLengthOf(uint32_t n) const
{
    const auto found = findPattern(song_.patterns, n);
    // The open pattern's length is in the settings. A pattern not yet made reports the same
    // length, which is what switchPattern would give it.
    return n == pattern_ || found == song_.patterns.end() ? song_.settings.loopLength : found->loopLength;
}

void EditedSong::switchPattern(uint32_t n, bool composed)
{
    if (n == pattern_)
        return;
    std::vector<SongPattern>& patterns = song_.patterns;
    SongPattern coming{n, Grid<int32_t>(rows(), cols()), Grid<SoundNumber>(rows(), cols()),
                       song_.settings.loopLength};
    const auto found = findPattern(patterns, n);
    if (found != patterns.end()) {
        // The search returns a const iterator, so the pattern is reached by index to be moved
        // from. The erase must come before the insert below, which would invalidate found.
        coming = std::move(patterns[static_cast<size_t>(found - patterns.begin())]);
        patterns.erase(found);
    }
    // With composed set, song_.cells is not what the pattern stores, so startPattern_ is parked
    // instead. The loop length is copied here, before the coming one overwrites it.
    SongPattern leaving{pattern_, composed ? startPattern_ : song_.cells, std::move(song_.sounds),
                        song_.settings.loopLength};
    patterns.insert(std::upper_bound(patterns.begin(), patterns.end(), leaving.number,
                                     [](uint32_t number, const SongPattern& p) { return number < p.number; }),
                    std::move(leaving));
    startPattern_ = std::move(coming.cells);
    song_.sounds = std::move(coming.sounds);
    song_.settings.loopLength = coming.loopLength;
    std::fill(previous_.data.begin(), previous_.data.end(), 0);
    restorePattern();
    pattern_ = n;
    // A pen still held would go on drawing in the new pattern. The history goes too: its steps
    // name cells by index alone, so an undo would change the wrong pattern.
    cellPen_ = PenIdle;
    soundPen_ = PenIdle;
    history_ = History();
}

Song EditedSong::makeSong(bool composed) const
{
    Song song = song_;
    if (composed)
        song.cells = startPattern_;
    if (pattern_ != 1) {
        // Pattern 1 is the file's top level.
        auto first = std::find_if(song.patterns.begin(), song.patterns.end(),
                                  [](const SongPattern& p) { return p.number == 1; });
        // Takes the open pattern out of the top level before pattern 1 moves in. With 3 open and 1
        // and 2 parked, 1 goes to the top level and the list becomes 2, 3.
        SongPattern shown{pattern_, std::move(song.cells), std::move(song.sounds), song.settings.loopLength};
        if (first != song.patterns.end()) {
            song.cells = std::move(first->cells);
            song.sounds = std::move(first->sounds);
            song.settings.loopLength = first->loopLength;
            song.patterns.erase(first);
        } else {
            song.cells = Grid<int32_t>(rows(), cols());
            song.sounds = Grid<SoundNumber>(rows(), cols());
        }
        song.patterns.push_back(std::move(shown));
        std::sort(song.patterns.begin(), song.patterns.end(),
                  [](const SongPattern& a, const SongPattern& b) { return a.number < b.number; });
    }
    // Runs after the open pattern has joined the list, so that one is dropped too when it is empty
    // and not in the chain.
    song.patterns.erase(std::remove_if(song.patterns.begin(), song.patterns.end(),
                                       [&song](const SongPattern& p) { return forgettable(p, song.chain); }),
                        song.patterns.end());
    return song;
}
