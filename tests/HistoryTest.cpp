#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "EngineModes.h"
#include "EngineReplay.h"
#include "engine/Engine.h"
#include "engine/edit/ChangeList.h"
#include "engine/edit/History.h"
#include "engine/song/Song.h"

namespace {

// Packed and unpacked, changes come back as they went in: single cells and
// runs, gaps of every size, values that fit a byte and values that do not.
TEST(ChangeList, GivesBackWhatWasPacked)
{
    const std::vector<std::vector<CellChange>> cases = {
        {},
        {{0, 0, 1}},
        {{0, 1, 0}, {1, 1, 0}, {2, 0, 1}, {7, 14, 0}, {8, 0, 14}, {200, 1, 0}, {201, 1, 0}},
        {{5, 15, 0}, {6, 0, 15}, {7, -1, 1}, {9, 2, 255}, {10, INT32_MIN, INT32_MAX}, {11, INT32_MAX, INT32_MIN}},
        {{127, 1, 0}, {128, 1, 0}, {16383, 0, 1}, {16384 + 128, 0, 1}, {1000000, 3, 4}, {UINT32_MAX - 1, 1, 2}},
    };
    for (const std::vector<CellChange>& changes : cases) {
        SCOPED_TRACE(testing::Message() << changes.size() << " changes");
        const ChangeList list(changes);
        EXPECT_EQ(list.empty(), changes.empty());
        EXPECT_TRUE(list.unpack() == changes);
    }
}

// Bytes in use on the heap, as the C library counts them: small blocks and
// those mapped on their own. Another allocator (the sanitizers') leaves the
// count alone.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool heapIsCounted()
{
    const size_t before = heapInUse();
    std::vector<char> block(1 << 20, 1);
    return heapInUse() >= before + block.size();
}

// Every cell alive, every cell on a sound, tempo and table of its own; or
// the empty grid with the start values.
Song fullSong(const std::vector<SoundCell>& table)
{
    Song song(26, 40);
    song.table = table;
    for (size_t i = 0; i < song.cells.data.size(); ++i) {
        song.cells.data[i] = 1;
        song.sounds.data[i] = static_cast<SoundNumber>(1 + i % table.size());
    }
    song.settings.tempo = 123;
    return song;
}

// The history of a hundred edits of the whole grid, the largest kind there
// is: song loads while running that change every cell of the start pattern,
// of the generation on the grid and of the sounds, and the table. Measured
// as the heap the history holds, so every allocation's own overhead counts.
// Prints the figure:
//   build/tests/undo_test --gtest_filter='History.*'
TEST(History, AHundredWholeGridEditsTakeUnderOneMegabyte)
{
    if (!heapIsCounted())
        GTEST_SKIP() << "the heap is not counted by this allocator";
    std::vector<SoundCell> many;  // 26 sounds: numbers past 14 take wide changes
    for (char letter = 'a'; letter <= 'z'; ++letter)
        many.push_back(SoundCell{"color01", std::string(1, letter) + ".wav"});
    struct Case {
        const char* name;
        std::vector<SoundCell> table;
    };
    const Case cases[] = {{"palette sounds", shippedPalette()}, {"26 sounds of the song's own", many}};
    for (const Case& c : cases) {
        const Song full = fullSong(c.table);
        const Song empty(26, 40);
        Engine engine(testStart(), shippedPalette());
        setMode(engine, Running);
        engine.applySong(empty);
        engine.clearHistory();
        const size_t before = heapInUse();
        // Each song waits for the end of the loop, where it comes in.
        NoteRecorder notes;
        uint64_t frame = 0;
        for (int k = 0; k < 100; ++k) {
            engine.applySong(k % 2 == 0 ? full : empty);
            while (engine.songQueued()) {
                engine.stepTo(frame, notes);
                frame += 100000;
                notes.notes.clear();
            }
        }
        const size_t used = heapInUse() - before;
        ASSERT_EQ(engine.history().undoCount(), 100u);
        std::printf("100 song loads while running, %s: %zu bytes\n", c.name, used);
        EXPECT_LT(used, 1000000u) << c.name;
    }
}

}  // namespace
