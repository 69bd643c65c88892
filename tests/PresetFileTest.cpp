#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "TemporaryDirectory.h"
#include "preset/PresetFile.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void writeAll(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Puts sound on a cell by its number in the song's table, adding it to the
// table when it is new.
void place(Song& song, size_t row, size_t column, const SoundCell& sound)
{
    auto found = std::find(song.table.begin(), song.table.end(), sound);
    if (found == song.table.end())
        found = song.table.insert(found, sound);
    song.sounds[row][column] = static_cast<SoundNumber>(found - song.table.begin() + 1);
}

// Songs are the same when every cell plays the same sound, whatever numbers
// their tables give it.
void expectSameSong(const Song& actual, const Song& expected)
{
    EXPECT_EQ(actual.settings, expected.settings);
    EXPECT_EQ(actual.cells.cols, expected.cells.cols);
    EXPECT_EQ(actual.cells.data, expected.cells.data);
    ASSERT_EQ(actual.sounds.data.size(), expected.sounds.data.size());
    for (size_t i = 0; i < actual.sounds.data.size(); ++i) {
        const SoundCell* a = actual.sound(actual.sounds.data[i]);
        const SoundCell* e = expected.sound(expected.sounds.data[i]);
        const SoundCell none{"(none)", "(none)"};
        const SoundCell& got = a != nullptr ? *a : none;
        const SoundCell& want = e != nullptr ? *e : none;
        EXPECT_TRUE(got == want) << "sound cell " << i << ": got '" << got.color << "' '" << got.sample
                                 << "', want '" << want.color << "' '" << want.sample << "'";
    }
}

// The reason the writer refuses song, or "" with text holding the file.
std::string format(const Song& song, std::string& text)
{
    const Result<std::string> written = PresetFile::format(song);
    if (written)
        text = written.value();
    return written.error();
}

// A song unlike the defaults, to see that a refused file changes nothing.
Song sentinelSong(size_t rows, size_t cols)
{
    Song song(rows, cols);
    song.settings.tempo = 77;
    song.settings.loopMode = 0;
    song.settings.loopLength = 3;
    song.cells[0][0] = 1;
    place(song, 0, 1, SoundCell{"color02", "2-snare.wav"});
    return song;
}

}  // namespace

// Every kind of cell, the settings at their limits, names with blanks, and
// all 25 sound letters (so the letters after the missing 'o' are used too).
// Only the sounds that cells use are written, in the order of first use.
TEST(PresetFile, SaveThenLoadGivesBackTheSameSong)
{
    Song song;
    song.settings.tempo = -2147483648;
    song.settings.loopMode = 0;
    song.settings.loopLength = 4294967295u;
    song.table.push_back(SoundCell{"color01", "1-kick.wav"});  // in the table, on no cell
    for (int k = 24; k >= 0; --k) {
        const std::string index = std::to_string(k);
        const std::string sample = k == 24 ? " ünicöde [1.ogg " : "sample " + index + " with  blanks .wav";
        place(song, k, k, SoundCell{"color0" + std::to_string(1 + k % 8), sample});
        song.cells[k][k] = k % 2;
        song.sounds[k][39 - k] = song.sounds[k][k];  // a sound used twice keeps one letter
        song.cells[k][39 - k] = 1 - k % 2;
    }
    song.cells[25][0] = 1;                                                    // alive, no sound
    song.sounds[25][1] = static_cast<SoundNumber>(song.table.size() + 1);  // beyond the table: no sound
    Song expected = song;
    expected.sounds[25][1] = noSound;

    TemporaryDirectory temporary;
    const std::string path = (temporary.path / "song.preset").string();
    ASSERT_EQ(PresetFile::save(path, song).error(), "");
    Song loaded;
    ASSERT_EQ(PresetFile::load(path, loaded).error(), "");
    expectSameSong(loaded, expected);
    ASSERT_EQ(loaded.table.size(), 25u);
    EXPECT_EQ(loaded.table.front(), song.table.back()) << "the first sound of the grid has the first letter";

    // Writing the loaded song again gives the same text: nothing drifts
    // from one save to the next.
    std::string again;
    ASSERT_EQ(format(loaded, again), "");
    EXPECT_EQ(again, readAll(path));
}

// What a person editing the file by hand may do: line ends and byte order
// mark of other systems, records in any order, blank lines and blanks
// between records, keys of later versions.
TEST(PresetFile, ReadsAHandWrittenFile)
{
    const std::string lines[] = {
        "gliderbeat preset 1",
        "grid = [",
        ".Oa.",
        "B..z",
        "]  ",
        "",
        "sound.z = [color08 8 note e.wav]",
        "sound.b = [color01 1-kick.wav]\t",
        "sound.a = [color03 3-hat.wav]",
        "later.key = [anything, even",
        "across lines]",
        "",
        "  loop.length = [16]   loop.mode = [0]",
        "tempo = [-1]",
        "",
    };
    struct Case {
        const char* title;
        std::string start;
        std::string lineEnd;
    };
    const Case cases[] = {
        {"Unix", "", "\n"},
        {"Windows, byte order mark", "\xEF\xBB\xBF", "\r\n"},
        {"old Macintosh", "", "\r"},
        {"old Macintosh, byte order mark", "\xEF\xBB\xBF", "\r"},
    };
    Song expected(2, 4);
    expected.settings.tempo = -1;
    expected.settings.loopMode = 0;
    expected.settings.loopLength = 16;
    expected.cells.data = {0, 1, 0, 0, 1, 0, 0, 0};
    place(expected, 0, 2, SoundCell{"color03", "3-hat.wav"});
    place(expected, 1, 0, SoundCell{"color01", "1-kick.wav"});
    place(expected, 1, 3, SoundCell{"color08", "8 note e.wav"});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        std::string text = test.start;
        for (const std::string& line : lines)
            text += line + test.lineEnd;
        Song song(2, 4);
        ASSERT_EQ(PresetFile::parse(text, song).error(), "");
        expectSameSong(song, expected);
    }
}

// A song on the beat clock writes its beats and, for older readers, its
// tempo rounded to the millisecond; a file with only tempo stays on the
// millisecond clock, and one with only bpm gets its tempo from it.
TEST(PresetFile, BeatsAreWrittenBesideTheTempo)
{
    Song song(3, 3);
    song.settings.bpm = 1281;
    song.settings.stepsPerBeat = 3;
    song.settings.swing = 60;
    song.settings.tempo = 156;
    std::string text;
    ASSERT_EQ(format(song, text), "");
    EXPECT_EQ(text.rfind("gliderbeat preset 1\ntempo = [156]\nbpm = [128.1]\nsteps.per.beat = [3]\nswing = [60]\n", 0), 0u)
        << text;
    Song read(3, 3);
    ASSERT_EQ(PresetFile::parse(text, read).error(), "");
    expectSameSong(read, song);

    const std::string grid = "loop.mode = [1]\nloop.length = [8]\ngrid = [\n...\n...\n...\n]\n";
    ASSERT_EQ(PresetFile::parse("gliderbeat preset 1\ntempo = [137]\n" + grid, read).error(), "");
    EXPECT_EQ(read.settings.tempo, 137);
    EXPECT_EQ(read.settings.bpm, 0);
    ASSERT_EQ(format(read, text), "");
    EXPECT_EQ(text.find("bpm"), std::string::npos);

    ASSERT_EQ(PresetFile::parse("gliderbeat preset 1\nbpm = [128]\n" + grid, read).error(), "");
    EXPECT_EQ(read.settings.bpm, 1280);
    EXPECT_EQ(read.settings.tempo, 117);
}

// A file whose tempo disagrees with its beats is written back with the
// tempo its beats give older readers: 117.5 beats a minute at 3 steps a
// beat is 170 ms a step, not the 999 read.
TEST(PresetFile, TheTempoWrittenFollowsTheBeats)
{
    const std::string grid = "loop.mode = [1]\nloop.length = [8]\ngrid = [\n...\n...\n...\n]\n";
    Song read(3, 3);
    ASSERT_EQ(PresetFile::parse("gliderbeat preset 1\ntempo = [999]\nbpm = [117.5]\nsteps.per.beat = [3]\n" + grid,
                                read)
                  .error(),
              "");
    std::string text;
    ASSERT_EQ(format(read, text), "");
    EXPECT_EQ(text.rfind("gliderbeat preset 1\ntempo = [170]\nbpm = [117.5]\nsteps.per.beat = [3]\n", 0), 0u)
        << text;
}

// The mix of a sound that no cell carries is kept: a snare turned down
// while only a kick is painted is still down after a load; a sound at
// its defaults without a cell is not written.
TEST(PresetFile, TheMixOfASoundWithoutCellsIsKept)
{
    for (const size_t extra : {size_t{0}, size_t{30}}) {
        SCOPED_TRACE(extra == 0 ? "version 1" : "version 2");
        Song song;
        song.table = {{"color01", "1-kick.wav"}, {"color02", "2-snare.wav"}, {"color03", "3-hat.wav"}};
        song.table[1].mix.level = -10;
        song.sounds[0][0] = 1;
        for (size_t k = 0; k < extra; ++k)
            place(song, 1 + k / 40, k % 40, SoundCell{"color04", "s" + std::to_string(k) + ".wav"});
        std::string text;
        ASSERT_EQ(format(song, text), "");
        EXPECT_EQ(text.find("3-hat.wav"), std::string::npos) << text;
        Song read;
        ASSERT_EQ(PresetFile::parse(text, read).error(), "");
        const auto snare = std::find_if(read.table.begin(), read.table.end(),
                                        [](const SoundCell& sound) { return sound.sample == "2-snare.wav"; });
        ASSERT_NE(snare, read.table.end()) << text;
        EXPECT_EQ(snare->mix.level, -10);
        expectSameSong(read, song);
        std::string again;
        ASSERT_EQ(format(read, again), "");
        EXPECT_EQ(again, text);
    }
}

// Only a song on births names its trigger, so that every older song is
// written byte for byte as before.
TEST(PresetFile, TheTriggerIsWrittenOnlyForBirths)
{
    Song song(3, 3);
    std::string text;
    ASSERT_EQ(format(song, text), "");
    EXPECT_EQ(text.find("trigger"), std::string::npos) << text;

    song.settings.trigger = Trigger::Birth;
    ASSERT_EQ(format(song, text), "");
    EXPECT_NE(text.find("loop.length = [8]\ntrigger = [birth]\n"), std::string::npos) << text;
    Song read(3, 3);
    ASSERT_EQ(PresetFile::parse(text, read).error(), "");
    EXPECT_EQ(read.settings.trigger, Trigger::Birth);

    const std::string head = "gliderbeat preset 1\ntempo = [137]\nloop.mode = [1]\nloop.length = [8]\n";
    const std::string grid = "grid = [\n...\n...\n...\n]\n";
    ASSERT_EQ(PresetFile::parse(head + "trigger = [alive]\n" + grid, read).error(), "");
    EXPECT_EQ(read.settings.trigger, Trigger::Alive);
    EXPECT_EQ(PresetFile::parse(head + "trigger = [born]\n" + grid, read).error(),
              "line 5: trigger must be alive or birth");
    EXPECT_EQ(read.settings.trigger, Trigger::Alive);
}

TEST(PresetFile, RefusesMalformedFilesAndChangesNothing)
{
    const std::string head = "gliderbeat preset 1\ntempo = [1]\nloop.mode = [1]\nloop.length = [8]\n";
    const std::string grid = "grid = [\n.a.\nA.O\n]\n";  // on lines 5 to 8 after head
    const std::string sound = "sound.a = [color01 1-kick.wav]\n";
    struct Case {
        const char* title;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", "", "line 1: not a gliderbeat preset"},
        {"another program's file", "font.size = [10]\n", "line 1: not a gliderbeat preset"},
        {"later version", "gliderbeat preset 3\n" + grid, "line 1: unknown preset version 3"},
        {"missing grid", head + sound, "line 5: no grid in the file"},
        {"missing tempo", "gliderbeat preset 1\nloop.mode = [1]\nloop.length = [8]\n" + sound + grid,
         "line 5: no tempo in the file"},
        {"repeated key", head + "loop.mode = [0]\n" + sound + grid, "line 5: loop.mode again, first on line 3"},
        {"tempo too large", "gliderbeat preset 1\ntempo = [2147483648]\n", 
         "line 2: tempo must be a whole number from -2147483648 to 2147483647"},
        {"tempo with a blank", "gliderbeat preset 1\ntempo = [ 5]\n",
         "line 2: tempo must be a whole number from -2147483648 to 2147483647"},
        {"tempo with a plus", "gliderbeat preset 1\ntempo = [+5]\n",
         "line 2: tempo must be a whole number from -2147483648 to 2147483647"},
        {"loop length too large", "gliderbeat preset 1\nloop.length = [4294967296]\n",
         "line 2: loop.length must be a whole number from 0 to 4294967295"},
        {"loop length negative", "gliderbeat preset 1\nloop.length = [-1]\n",
         "line 2: loop.length must be a whole number from 0 to 4294967295"},
        {"loop length of many digits", "gliderbeat preset 1\nloop.length = [" + std::string(40, '9') + "]\n",
         "line 2: loop.length must be a whole number from 0 to 4294967295"},
        {"loop mode 2", "gliderbeat preset 1\nloop.mode = [2]\n", "line 2: loop.mode must be 0 or 1"},
        {"bpm too slow", "gliderbeat preset 1\nbpm = [19.9]\n",
         "line 2: bpm must be a number from 20.0 to 300.0 with at most one decimal"},
        {"bpm too fast", "gliderbeat preset 1\nbpm = [300.1]\n",
         "line 2: bpm must be a number from 20.0 to 300.0 with at most one decimal"},
        {"bpm of two decimals", "gliderbeat preset 1\nbpm = [128.05]\n",
         "line 2: bpm must be a number from 20.0 to 300.0 with at most one decimal"},
        {"bpm ending in a point", "gliderbeat preset 1\nbpm = [128.]\n",
         "line 2: bpm must be a number from 20.0 to 300.0 with at most one decimal"},
        {"steps per beat 9", "gliderbeat preset 1\nsteps.per.beat = [9]\n",
         "line 2: steps.per.beat must be a whole number from 1 to 8"},
        {"swing 49", "gliderbeat preset 1\nswing = [49]\n", "line 2: swing must be a whole number from 50 to 75"},
        {"swing 76", "gliderbeat preset 1\nswing = [76]\n", "line 2: swing must be a whole number from 50 to 75"},
        {"short row", head + sound + "grid = [\n.a.\nA.\n]\n", "line 8: 2 cells, want 3"},
        {"long row", head + sound + "grid = [\n.a..\nA.O\n]\n", "line 7: 4 cells, want 3"},
        {"missing row", head + sound + "grid = [\n.a.\n]\n", "line 8: 1 rows, want 2"},
        {"extra row", head + sound + "grid = [\n.a.\nA.O\n...\n]\n", "line 10: 3 rows, want 2"},
        {"row on the bracket line", head + sound + "grid = [.a.\nA.O\n]\n",
         "line 6: the grid starts on the line after 'grid = ['"},
        {"closing bracket after a row", head + sound + "grid = [\n.a.\nA.O]\n",
         "line 8: want ']' alone at the start of the line"},
        {"unknown cell", head + sound + "grid = [\n.a.\nA#O\n]\n", "line 8: unknown cell '#'"},
        {"lower-case o", head + sound + "grid = [\n.a.\nAoO\n]\n", "line 8: unknown cell 'o'"},
        {"tab in the grid", head + sound + "grid = [\n.a.\nA\tO\n]\n", "line 8: unknown cell 0x09"},
        {"letter without a sound", head + grid, "line 6: letter 'a' has no sound.a"},
        {"sound letter o", head + "sound.o = [color01 1-kick.wav]\n" + grid,
         "line 5: sound letters are a to z without o"},
        {"unknown colour color09", head + "sound.a = [color09 3-hat.wav]\n" + grid,
         "line 5: unknown colour 'color09', want color01 to color08"},
        {"unknown colour color00", head + "sound.a = [color00 3-hat.wav]\n" + grid,
         "line 5: unknown colour 'color00', want color01 to color08"},
        {"colour without its zero", head + "sound.a = [color3 3-hat.wav]\n" + grid,
         "line 5: unknown colour 'color3', want color01 to color08"},
        {"colour in upper case", head + "sound.a = [COLOR03 3-hat.wav]\n" + grid,
         "line 5: unknown colour 'COLOR03', want color01 to color08"},
        {"colour by its name", head + "sound.a = [purple 3-hat.wav]\n" + grid,
         "line 5: unknown colour 'purple', want color01 to color08"},
        {"sound without a sample", head + "sound.a = [color01]\n" + grid,
         "line 5: sound.a wants a colour and a sample"},
        {"sound over two lines", head + "sound.a = [color01 1-kick\n.wav]\n" + grid,
         "line 5: sound.a must stay on one line"},
        {"carriage return in a name", head + "sound.a = [color01 1-kick\r.wav]\n" + grid,
         "line 5: sound.a must stay on one line"},
        {"old Macintosh line ends count lines", "gliderbeat preset 1\rtempo = [1]\rloop.mode = [3]\r",
         "line 3: loop.mode must be 0 or 1"},
        {"value never closed", head + grid + "sound.a = [color01 1-kick.wav\n",
         "line 9: sound.a has no closing ']'"},
        {"key without separator", head + "tempo\n", "line 5: want 'key = [value]'"},
        {"separator without blanks", head + "tempo=[5]\n", "line 5: want 'key = [value]'"},
        {"value on the next line", head + "tempo =\n[5]\n", "line 5: want '[' after 'tempo ='"},
        {"binary data", head + sound + std::string("grid = [\n.a.\nA\0O\n]\n", 19), 
         "line 8: binary data (a NUL byte)"},
        {"over 512 KiB", head + sound + grid + "padding = [" + std::string(512 * 1024, ' ') + "]\n",
         "file is over 512 KiB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        Song song = sentinelSong(2, 3);
        EXPECT_EQ(PresetFile::parse(test.text, song).error(), test.message);
        expectSameSong(song, sentinelSong(2, 3));
    }
    // The fixture itself reads, so each case fails for its own reason.
    Song song(2, 3);
    EXPECT_EQ(PresetFile::parse(head + sound + grid, song).error(), "");
}

namespace {

// A 2 by 13 song whose every cell carries a sound of its own, the living
// cells on the first row; count of them differ, the rest are the first.
Song songOfSounds(size_t count)
{
    Song song(2, 13);
    for (size_t k = 0; k < 26; ++k) {
        song.cells.data[k] = k < 13 ? 1 : 0;
        const size_t which = k < count ? k : 0;
        place(song, k / 13, k % 13, SoundCell{"color0" + std::to_string(1 + which % 8), std::to_string(which) + ".wav"});
    }
    return song;
}

}  // namespace

// Up to 25 sounds a song is written as it always was, in version 1; with
// more, in version 2, which numbers its sounds in a layer of their own.
TEST(PresetFile, ASongOfMoreThan25SoundsIsWrittenInVersionTwo)
{
    std::string text;
    ASSERT_EQ(format(songOfSounds(25), text), "");
    EXPECT_EQ(text.substr(0, text.find('\n')), "gliderbeat preset 1");
    EXPECT_NE(text.find("sound.z = [color01 24.wav]\ngrid = [\nABCDEFGHIJKLM\nnpqrstuvwxyza\n]\n"),
              std::string::npos)
        << text;

    ASSERT_EQ(format(songOfSounds(26), text), "");
    std::string expected =
        "gliderbeat preset 2\n"
        "tempo = [200]\n"
        "loop.mode = [1]\n"
        "loop.length = [8]\n";
    for (int k = 0; k < 26; ++k)
        expected += "sound." + std::to_string(k + 1) + " = [color0" + std::to_string(1 + k % 8) + " " +
                    std::to_string(k) + ".wav]\n";
    expected +=
        "grid = [\n"
        "OOOOOOOOOOOOO\n"
        ".............\n"
        "]\n"
        "sounds = [\n"
        " 1  2  3  4  5  6  7  8  9 10 11 12 13\n"
        "14 15 16 17 18 19 20 21 22 23 24 25 26\n"
        "]\n";
    EXPECT_EQ(text, expected);
    Song loaded(2, 13);
    ASSERT_EQ(PresetFile::parse(text, loaded).error(), "");
    expectSameSong(loaded, songOfSounds(26));
}

// As many sounds as cells, and names as long as a line holds: written,
// read back the same, and written again to the same text.
TEST(PresetFile, EverySongTheGridCanHoldIsWrittenAndReadBack)
{
    Song song;
    for (size_t i = 0; i < song.cells.data.size(); ++i) {
        song.cells.data[i] = i % 3 == 0;
        place(song, i / 40, i % 40, SoundCell{"color0" + std::to_string(1 + i % 8), "s" + std::to_string(i) + ".wav"});
    }
    song.sounds[0][0] = noSound;
    TemporaryDirectory temporary;
    const std::string path = (temporary.path / "crowded.preset").string();
    ASSERT_EQ(PresetFile::save(path, song).error(), "");
    Song loaded;
    ASSERT_EQ(PresetFile::load(path, loaded).error(), "");
    expectSameSong(loaded, song);
    EXPECT_EQ(loaded.table.size(), 1039u);
    std::string again;
    ASSERT_EQ(format(loaded, again), "");
    EXPECT_EQ(again, readAll(path));
}

// The largest song the program can write: every cell a sound of its own,
// each sample named with the 255 bytes a file name can have. The writer's
// largest file loads again; a song beyond it is refused by the writer rather
// than written too big to load, and the file it would replace stays.
TEST(PresetFile, TheLargestSongLoadsAgainAndNoLargerOneIsWritten)
{
    const auto crowded = [](size_t nameLength) {
        Song song;
        for (size_t i = 0; i < song.cells.data.size(); ++i) {
            song.cells.data[i] = 1;
            const std::string number = std::to_string(i) + ".wav";
            place(song, i / 40, i % 40, SoundCell{"color08", std::string(nameLength - number.size(), 'n') + number});
        }
        return song;
    };
    TemporaryDirectory temporary;
    const std::string path = (temporary.path / "largest.preset").string();
    const Song largest = crowded(255);
    ASSERT_EQ(PresetFile::save(path, largest).error(), "");
    EXPECT_GT(fs::file_size(path), 64u * 1024);
    Song loaded;
    ASSERT_EQ(PresetFile::load(path, loaded).error(), "");
    expectSameSong(loaded, largest);
    EXPECT_EQ(loaded.table.size(), 1040u);

    const std::string written = readAll(path);
    const std::string refusal = PresetFile::save(path, crowded(600)).error();
    EXPECT_EQ(refusal.rfind("the song takes ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("more than the 512 KiB a song file may have"), std::string::npos) << refusal;
    EXPECT_EQ(readAll(path), written);
}

// Version 2 is read as strictly as version 1, with its own mistakes.
TEST(PresetFile, RefusesMalformedVersionTwoFiles)
{
    const std::string head = "gliderbeat preset 2\ntempo = [1]\nloop.mode = [1]\nloop.length = [8]\n";
    const std::string sound = "sound.7 = [color01 1-kick.wav]\n";                         // line 5
    const std::string grid = "grid = [\n.O.\nO.O\n]\n";                                     // lines 6 to 9
    const std::string layer = "sounds = [\n. 7 .\n7 . 7\n]\n";                              // lines 10 to 13
    struct Case {
        const char* title;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"no sound layer", head + sound + grid, "line 6: no sounds in the file"},
        {"a letter in the grid", head + sound + "grid = [\n.a.\nO.O\n]\n" + layer, "line 7: unknown cell 'a'"},
        {"a sound letter", head + "sound.a = [color01 1-kick.wav]\n" + grid + layer,
         "line 5: sound numbers are whole numbers from 1 to 65535"},
        {"sound number 0", head + "sound.0 = [color01 1-kick.wav]\n" + grid + layer,
         "line 5: sound numbers are whole numbers from 1 to 65535"},
        {"sound number with a leading zero", head + "sound.07 = [color01 1-kick.wav]\n" + grid + layer,
         "line 5: sound numbers are whole numbers from 1 to 65535"},
        {"sound number too large", head + "sound.65536 = [color01 1-kick.wav]\n" + grid + layer,
         "line 5: sound numbers are whole numbers from 1 to 65535"},
        {"unknown colour", head + "sound.7 = [color9 1-kick.wav]\n" + grid + layer,
         "line 5: unknown colour 'color9', want color01 to color08"},
        {"a number without its sound", head + sound + grid + "sounds = [\n. 7 .\n7 . 8\n]\n",
         "line 12: sound 8 has no sound.8"},
        {"a field that is no number", head + sound + grid + "sounds = [\n. 7 .\n7 x 7\n]\n",
         "line 12: unknown sound 'x'"},
        {"a number with a leading zero", head + sound + grid + "sounds = [\n. 07 .\n7 . 7\n]\n",
         "line 11: unknown sound '07'"},
        {"a row short of a sound", head + sound + grid + "sounds = [\n. 7\n7 . 7\n]\n",
         "line 11: 2 sounds, want 3"},
        {"a row with a sound too many", head + sound + grid + "sounds = [\n. 7 .\n7 . 7 .\n]\n",
         "line 12: 4 sounds, want 3"},
        {"a row too few", head + sound + grid + "sounds = [\n. 7 .\n]\n", "line 12: 1 rows, want 2"},
        {"fields run together", head + sound + grid + "sounds = [\n.7.\n7 . 7\n]\n", "line 11: 1 sounds, want 3"},
        {"sound layer twice", head + sound + grid + layer + layer, "line 14: sounds again, first on line 10"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        Song song = sentinelSong(2, 3);
        EXPECT_EQ(PresetFile::parse(test.text, song).error(), test.message);
        expectSameSong(song, sentinelSong(2, 3));
    }
    // The fixture itself reads, blanks around the fields as the writer
    // aligns them, so each case fails for its own reason.
    Song song(2, 3);
    ASSERT_EQ(PresetFile::parse(head + sound + grid + "sounds = [\n .  7  .\n 7  .  7 \n]\n", song).error(), "");
    EXPECT_EQ(song.cells.data, (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
    ASSERT_EQ(song.table.size(), 1u);
    EXPECT_EQ(song.sounds.data, (std::vector<SoundNumber>{0, 1, 0, 1, 0, 1}));
    // A version 1 file keeps reading a "sounds" key as one of a later version.
    Song old(2, 3);
    EXPECT_EQ(PresetFile::parse("gliderbeat preset 1\ntempo = [1]\nloop.mode = [1]\nloop.length = [8]\n"
                                "grid = [\n...\n...\n]\nsounds = [anything]\n", old).error(),
              "");
}

// Keys of a later version are skipped in both versions, the keys a later
// version adds under a sound too; the keys this version knows are still
// read strictly, and a mistake names its line.
TEST(PresetFile, BothVersionsSkipTheKeysOfALaterVersion)
{
    const std::string settings = "tempo = [1]\nloop.mode = [1]\nloop.length = [8]\n";
    const std::string later = "sound.X.volume = [3]\nsound.X.reverb = [-6 dB]\nsound.X.midi.port = [1 60]\n"
                              "transport.swing = [\nanything\n]\n";
    struct Case {
        const char* title;
        std::string head;   // the version line and the sound record, lines 1 to 5
        std::string label;  // the sound's letter or number
        std::string cells;  // grid and, in version 2, the sound layer
    };
    const Case cases[] = {
        {"version 1", "gliderbeat preset 1\n" + settings + "sound.a = [color01 1-kick.wav]\n", "a",
         "grid = [\n.A.\n]\n"},
        {"version 2", "gliderbeat preset 2\n" + settings + "sound.1 = [color01 1-kick.wav]\n", "1",
         "grid = [\n.O.\n]\nsounds = [\n. 1 .\n]\n"},
    };
    Song expected(1, 3);
    expected.settings.tempo = 1;
    expected.cells.data = {0, 1, 0};
    place(expected, 0, 1, SoundCell{"color01", "1-kick.wav"});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        std::string keys = later;
        for (size_t at = keys.find('X'); at != std::string::npos; at = keys.find('X'))
            keys.replace(at, 1, test.label);
        Song song(1, 3);
        ASSERT_EQ(PresetFile::parse(test.head + keys + test.cells, song).error(), "");
        expectSameSong(song, expected);

        const std::string bad = "sound." + test.label + " = [color09 1-kick.wav]\n";
        Song refused = sentinelSong(1, 3);
        EXPECT_EQ(PresetFile::parse(test.head + keys + bad + test.cells, refused).error(),
                  "line 12: sound." + test.label + " again, first on line 5");
        const std::string head = test.head.substr(0, test.head.rfind("sound."));
        EXPECT_EQ(PresetFile::parse(head + keys + bad + test.cells, refused).error(),
                  "line 11: unknown colour 'color09', want color01 to color08");
        expectSameSong(refused, sentinelSong(1, 3));
    }
}

// Every field of a sound's mix, at its ends and in between, in both
// versions: written beside the sound's record, read back unchanged, and
// written again the same. A sound at the defaults writes no mix record.
TEST(PresetFile, EverySoundMixKeySavesAndLoadsBack)
{
    const SoundMix mixes[] = {
        {-60, -100, -240, 8, true, true}, {6, 100, 240, 1, false, true}, {-6, 35, -125, 0, true, false},
        {0, 0, 3, 0, false, false},       {0, 0, -7, 2, false, false},   {},
        {0, 0, 0, 0, false, false, 16, 127}, {0, 0, 0, 0, false, false, 0, 5},
    };
    for (const size_t soundCount : {size_t{6}, size_t{30}}) {
        SCOPED_TRACE(soundCount > 25 ? "version 2" : "version 1");
        Song song;
        for (size_t k = 0; k < soundCount; ++k) {
            SoundCell sound{"color0" + std::to_string(1 + k % 8), "s" + std::to_string(k) + ".wav"};
            sound.mix = mixes[k % std::size(mixes)];
            place(song, k / 40, k % 40, sound);
        }
        std::string text;
        ASSERT_EQ(format(song, text), "");
        const std::string label = soundCount > 25 ? "1" : "a";
        EXPECT_NE(text.find("sound." + label + " = [color01 s0.wav]\nsound." + label +
                            ".level = [-60]\nsound." + label + ".pan = [-100]\nsound." + label +
                            ".tune = [-24]\nsound." + label + ".choke = [8]\nsound." + label +
                            ".mute = [1]\nsound." + label + ".solo = [1]\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(".tune = [-12.5]\n"), std::string::npos);
        EXPECT_NE(text.find(".tune = [0.3]\n"), std::string::npos);
        EXPECT_NE(text.find(".tune = [-0.7]\n"), std::string::npos);
        Song loaded;
        ASSERT_EQ(PresetFile::parse(text, loaded).error(), "");
        expectSameSong(loaded, song);
        std::string again;
        ASSERT_EQ(format(loaded, again), "");
        EXPECT_EQ(again, text);
    }
}

// A mix value out of its range or spelt otherwise is refused with its line,
// as is a mix for a sound the file does not name.
TEST(PresetFile, RefusesSoundMixValuesOutOfRange)
{
    const std::string head =
        "gliderbeat preset 1\ntempo = [1]\nloop.mode = [1]\nloop.length = [8]\nsound.a = [color01 1-kick.wav]\n";
    const std::string grid = "grid = [\n.A.\n]\n";
    const std::string level = "line 6: sound.a.level must be a whole number of dB from -60 to 6";
    const std::string pan = "line 6: sound.a.pan must be a whole number from -100 to 100";
    const std::string tune = "line 6: sound.a.tune must be semitones from -24 to 24 in steps of 0.1";
    const std::string choke = "line 6: sound.a.choke must be 0 (none) or a group from 1 to 8";
    const std::string midi = "line 6: sound.a.midi must be a channel from 0 (none) to 16 and a note from 0 to 127";
    const std::pair<std::string, std::string> cases[] = {
        {"sound.a.level = [7]", level},      {"sound.a.level = [-61]", level},
        {"sound.a.level = [-6 dB]", level},  {"sound.a.level = [1.5]", level},
        {"sound.a.pan = [101]", pan},        {"sound.a.pan = [-101]", pan},
        {"sound.a.tune = [24.1]", tune},     {"sound.a.tune = [-25]", tune},
        {"sound.a.tune = [1.25]", tune},     {"sound.a.tune = [1.]", tune},
        {"sound.a.tune = [.5]", tune},       {"sound.a.tune = [-.5]", tune},
        {"sound.a.choke = [9]", choke},      {"sound.a.choke = [-1]", choke},
        {"sound.a.midi = [17 36]", midi},    {"sound.a.midi = [1 128]", midi},
        {"sound.a.midi = [10]", midi},       {"sound.a.midi = [1  60]", midi},
        {"sound.a.mute = [2]", "line 6: sound.a.mute must be 0 or 1"},
        {"sound.a.solo = [yes]", "line 6: sound.a.solo must be 0 or 1"},
        {"sound.b.pan = [5]", "line 6: sound.b.pan has no sound.b"},
        {"sound.o.pan = [5]", "line 6: sound letters are a to z without o"},
    };
    for (const auto& [record, message] : cases) {
        SCOPED_TRACE(record);
        Song song(1, 3);
        EXPECT_EQ(PresetFile::parse(head + record + "\n" + grid, song).error(), message);
    }
    Song read(1, 3);
    ASSERT_EQ(PresetFile::parse(head + "sound.a.tune = [-0.5]\nsound.a.level = [-0]\n" + grid, read).error(), "");
    EXPECT_EQ(read.table.at(0).mix.tune, -5);
}

// A song without MIDI records, as older versions wrote them, sends its
// samples' defaults: the shipped drums on channel 10 by the General MIDI
// drum map, the note samples on channel 1, any other sample its palette
// slot's drum on channel 10 (slot 3: 42). A record equal to the default is that default and is not written again;
// any other is kept, a note turned off too.
TEST(PresetFile, MidiNotesDefaultByTheSampleAndOthersAreKept)
{
    const std::string head = "gliderbeat preset 1\ntempo = [1]\nloop.mode = [1]\nloop.length = [8]\n"
                             "sound.a = [color01 1-kick.wav]\nsound.b = [color02 5-note-a.wav]\n"
                             "sound.c = [color03 other.wav]\n";
    const std::string grid = "grid = [\nABC\n]\n";
    struct Case {
        std::string records;
        MidiNote kick, note, other;
        const char* written;  // the MIDI records written back
    };
    const Case cases[] = {
        {"", {10, 36}, {1, 57}, {10, 42}, ""},
        {"sound.a.midi = [10 36]\nsound.c.midi = [10 42]\n", {10, 36}, {1, 57}, {10, 42}, ""},
        {"sound.a.midi = [0 36]\nsound.b.midi = [2 60]\nsound.c.midi = [0 0]\n", {0, 36}, {2, 60}, {0, 0},
         "sound.a.midi = [0 36]\nsound.b.midi = [2 60]\nsound.c.midi = [0 0]\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.records);
        Song song(1, 3);
        ASSERT_EQ(PresetFile::parse(head + test.records + grid, song).error(), "");
        ASSERT_EQ(song.table.size(), 3u);
        EXPECT_TRUE(song.table[0].midi() == test.kick);
        EXPECT_TRUE(song.table[1].midi() == test.note);
        EXPECT_TRUE(song.table[2].midi() == test.other);
        std::string text;
        ASSERT_EQ(format(song, text), "");
        std::string records;
        for (size_t at = text.find(".midi"); at != std::string::npos; at = text.find(".midi", at + 1)) {
            const size_t start = text.rfind('\n', at) + 1;
            records += text.substr(start, text.find('\n', at) + 1 - start);
        }
        EXPECT_EQ(records, test.written);
    }
}

TEST(PresetFile, RefusesSongsThatCannotBeWritten)
{
    struct Case {
        const char* title;
        std::function<void(Song&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"bracket in a sample name",
         [](Song& song) { place(song, 1, 1, SoundCell{"color01", "odd].wav"}); },
         "can't write the sample name 'odd].wav'"},
        {"line end in a sample name",
         [](Song& song) { place(song, 1, 1, SoundCell{"color01", "two\nlines.wav"}); },
         "can't write the sample name 'two\nlines.wav'"},
        {"blank in a colour name",
         [](Song& song) { place(song, 1, 1, SoundCell{"color 1", "1-kick.wav"}); },
         "can't write the colour name 'color 1'"},
        {"empty sample name", [](Song& song) { place(song, 1, 1, SoundCell{"color01", ""}); },
         "can't write the sample name ''"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        Song song(4, 10);
        test.change(song);
        std::string text = "untouched";
        EXPECT_EQ(format(song, text), test.message);
        EXPECT_EQ(text, "untouched");
    }
}

// Every shipped song reads at the grid's size and names only shipped
// samples and colour pictures, so it sounds at once.
TEST(PresetFile, ShippedSongsUseShippedSounds)
{
    const fs::path assets = fs::path(GLIDERBEAT_SOURCE_DIR) / "assets";
    std::set<std::string> colors;
    for (int k = 1; k <= 8; ++k)
        colors.insert("color0" + std::to_string(k));
    int songs = 0;
    for (const auto& entry : fs::directory_iterator(assets / "presets")) {
        if (entry.path().extension() != ".preset")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++songs;
        Song song;
        ASSERT_EQ(PresetFile::load(entry.path().string(), song).error(), "");
        int sounding = 0;
        for (size_t i = 0; i < song.sounds.data.size(); ++i) {
            const SoundCell* sound = song.sound(song.sounds.data[i]);
            if (sound == nullptr)
                continue;
            EXPECT_EQ(colors.count(sound->color), 1u) << sound->color;
            EXPECT_TRUE(fs::is_regular_file(assets / "samples" / sound->sample)) << sound->sample;
            sounding += song.cells.data[i];
        }
        EXPECT_GT(sounding, 0) << "nothing plays at the start";
    }
    EXPECT_GE(songs, 3);
}

TEST(PresetFile, LoadTakesRegularFilesOnly)
{
    TemporaryDirectory temporary;
    const fs::path& dir = temporary.path;
    ASSERT_EQ(mkfifo((dir / "pipe.preset").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.preset");
    writeAll(dir / "big.preset", "gliderbeat preset 1\n" + std::string(512 * 1024, ' '));
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"missing.preset", "couldn't read " + (dir / "missing.preset").string() + ": no such file or directory"},
        {"pipe.preset", (dir / "pipe.preset").string() + " is not a regular file"},
        {"folder.preset", (dir / "folder.preset").string() + " is not a regular file"},
        {"big.preset", (dir / "big.preset").string() + " is over 512 KiB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Song song = sentinelSong(2, 3);
        EXPECT_EQ(PresetFile::load((dir / test.name).string(), song).error(), test.message);
        expectSameSong(song, sentinelSong(2, 3));
    }
}

namespace {

// A run directory with a presets/ folder, made the working directory so
// that paths and messages read as the program gives them.
class PresetSave : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(temporary.path);
        fs::create_directory("presets");
    }

    void TearDown() override
    {
        if (mounted)
            umount2("presets", MNT_DETACH);
        fs::current_path(previous);
    }

    // A small tmpfs over presets/, or false where this user may not mount.
    bool mountSmallDisk()
    {
        mounted = mount("tmpfs", "presets", "tmpfs", 0, "size=16k") == 0;
        return mounted;
    }

    TemporaryDirectory temporary;
    fs::path previous;
    bool mounted = false;
};

// Big enough to need several pages of a small disk.
Song fullSong()
{
    Song song;
    for (size_t i = 0; i < song.cells.data.size(); ++i) {
        song.cells.data[i] = i % 3 == 0;
        const size_t sound = i % 25;
        const std::string color = "color0" + std::to_string(1 + sound % 8);
        place(song, i / 40, i % 40, SoundCell{color, std::to_string(sound) + ".wav"});
    }
    return song;
}

}  // namespace

TEST_F(PresetSave, MakesAMissingFolderAndReplacesTheOldFile)
{
    fs::remove("presets");
    ASSERT_EQ(PresetFile::save("presets/song.preset", sentinelSong(26, 40)).error(), "");
    ASSERT_EQ(PresetFile::save("presets/song.preset", fullSong()).error(), "");
    Song loaded;
    ASSERT_EQ(PresetFile::load("presets/song.preset", loaded).error(), "");
    expectSameSong(loaded, fullSong());
    EXPECT_EQ(namesIn("presets"), std::set<std::string>{"song.preset"});
}

// Any song that loads can be saved over, whatever the length of its name.
TEST_F(PresetSave, LongestNamesCanBeOverwritten)
{
    for (size_t length : {249, 250, 255}) {
        SCOPED_TRACE(length);
        const std::string path = "presets/" + std::string(length - 7, 'x') + ".preset";
        writeAll(path, readAll(GLIDERBEAT_SOURCE_DIR "/assets/presets/heartbeat.preset"));
        Song song;
        ASSERT_EQ(PresetFile::load(path, song).error(), "");
        EXPECT_EQ(PresetFile::save(path, sentinelSong(26, 40)).error(), "");
        ASSERT_EQ(PresetFile::load(path, song).error(), "");
        expectSameSong(song, sentinelSong(26, 40));
        fs::remove(path);
        EXPECT_TRUE(fs::is_empty("presets"));
    }
}

namespace {

// Writes an old song, makes the next write fail, and checks that the failed
// save leaves the old file byte for byte and no temporary file behind.
void expectOldFileKept(const std::function<void()>& fail, const std::string& message)
{
    ASSERT_EQ(PresetFile::save("presets/song.preset", sentinelSong(26, 40)).error(), "");
    const std::string old = readAll("presets/song.preset");
    fail();
    const std::set<std::string> before = namesIn("presets");

    EXPECT_EQ(PresetFile::save("presets/song.preset", fullSong()).error(), message);
    EXPECT_EQ(readAll("presets/song.preset"), old);
    EXPECT_EQ(namesIn("presets"), before);
}

}  // namespace

TEST_F(PresetSave, WriteCutShortKeepsTheOldFile)
{
    expectOldFileKept(
        [] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, RLIM_INFINITY};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        },
        "couldn't write presets/: file too large");
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &unlimited);
    signal(SIGXFSZ, SIG_DFL);
}

TEST_F(PresetSave, FullOrReadOnlyDiskKeepsTheOldFile)
{
    struct Case {
        const char* title;
        std::function<void()> fail;
        std::string message;
    };
    const Case cases[] = {
        {"full disk",
         [] {
             std::ofstream filler("presets/filler", std::ios::binary);
             const std::string block(1024, 'x');
             for (int k = 0; k < 64 && filler.write(block.data(), block.size()); ++k) {
             }
         },
         "couldn't write presets/: no space left on device"},
        {"read-only card",
         [] { ASSERT_EQ(mount(nullptr, "presets", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0); },
         "couldn't write presets/: read-only file system"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        if (!mountSmallDisk())
            GTEST_SKIP() << "this user cannot mount a small disk";
        expectOldFileKept(test.fail, test.message);
        ASSERT_EQ(umount2("presets", MNT_DETACH), 0);
        mounted = false;
    }
}

// A file named presets, or a folder where the song should go: refused, and
// what stood there is untouched.
TEST_F(PresetSave, RefusesWhatIsNotAFolderOrAFile)
{
    fs::remove("presets");
    writeAll("presets", "not a folder");
    EXPECT_EQ(PresetFile::save("presets/song.preset", fullSong()).error(), "couldn't write presets/: not a directory");
    EXPECT_EQ(readAll("presets"), "not a folder");

    fs::remove("presets");
    fs::create_directories("presets/song.preset");
    EXPECT_EQ(PresetFile::save("presets/song.preset", fullSong()).error(),
              "couldn't write presets/song.preset: is a directory");
    EXPECT_TRUE(fs::is_empty("presets/song.preset"));
    EXPECT_EQ(namesIn("presets"), std::set<std::string>{"song.preset"});
}

// A song of patterns writes its top level as before (pattern 1), the chain
// after it and a section per pattern; read back, each pattern has its own
// grid, sounds and loop length, and written again it is the same text. A
// sound only a later pattern uses is named with the others, and a song of
// more than 25 sounds gives every section its sound layer.
TEST(PresetFile, PatternsAndTheChainAreWrittenAndReadBack)
{
    const std::string text =
        "gliderbeat preset 1\n"
        "tempo = [200]\n"
        "loop.mode = [1]\n"
        "loop.length = [4]\n"
        "sound.a = [color01 1-kick.wav]\n"
        "sound.b = [color02 2-snare.wav]\n"
        "grid = [\n"
        "A..\n"
        "...\n"
        "]\n"
        "chain = [1 1 3 1]\n"
        "chain.end = [stop]\n"
        "pattern = [3]\n"
        "loop.length = [2]\n"
        "grid = [\n"
        ".B.\n"
        "..O\n"
        "]\n";
    Song song(2, 3);
    ASSERT_EQ(PresetFile::parse(text, song).error(), "");
    EXPECT_EQ(song.settings.loopLength, 4u);
    EXPECT_EQ(song.chain, (std::vector<uint32_t>{1, 1, 3, 1}));
    EXPECT_TRUE(song.chainStops);
    ASSERT_EQ(song.patterns.size(), 1u);
    const SongPattern& third = song.patterns[0];
    EXPECT_EQ(third.number, 3u);
    EXPECT_EQ(third.loopLength, 2u);
    EXPECT_EQ(third.cells.data, (std::vector<int32_t>{0, 1, 0, 0, 0, 1}));
    ASSERT_NE(song.sound(third.sounds[0][1]), nullptr);
    EXPECT_EQ(song.sound(third.sounds[0][1])->sample, "2-snare.wav");
    std::string written;
    ASSERT_EQ(format(song, written), "");
    EXPECT_EQ(written, text);

    // Sounds no cell carries, kept for their mix, make it version 2.
    for (size_t k = 0; k < 30; ++k) {
        song.table.push_back(SoundCell{"color01", std::to_string(k) + ".wav"});
        song.table.back().mix.level = -6;
    }
    ASSERT_EQ(format(song, written), "");
    EXPECT_EQ(written.substr(0, written.find('\n')), "gliderbeat preset 2");
    EXPECT_NE(written.find("pattern = [3]\nloop.length = [2]\ngrid = [\n.O.\n..O\n]\nsounds = [\n"),
              std::string::npos)
        << written;
    Song loaded(2, 3);
    ASSERT_EQ(PresetFile::parse(written, loaded).error(), "");
    expectSameSong(loaded, song);
    ASSERT_EQ(loaded.patterns.size(), 1u);
    EXPECT_EQ(loaded.patterns[0].cells.data, third.cells.data);
    EXPECT_EQ(loaded.sound(loaded.patterns[0].sounds[0][1])->sample, "2-snare.wav");
    std::string again;
    ASSERT_EQ(format(loaded, again), "");
    EXPECT_EQ(again, written);
}

TEST(PresetFile, RefusesMalformedPatternsAndChains)
{
    const std::string head =
        "gliderbeat preset 1\ntempo = [1]\nloop.mode = [1]\nloop.length = [8]\ngrid = [\n...\n]\n";  // lines 1-7
    const std::string section = "loop.length = [2]\ngrid = [\n.O.\n]\n";
    struct Case {
        const char* title;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"pattern 1", head + "pattern = [1]\n", "line 8: pattern must be a whole number from 2 to 16"},
        {"pattern 17", head + "pattern = [17]\n", "line 8: pattern must be a whole number from 2 to 16"},
        {"a pattern twice", head + "pattern = [2]\n" + section + "pattern = [2]\n",
         "line 13: pattern 2 again, first on line 8"},
        {"a key twice in a section", head + "pattern = [2]\n" + section + "loop.length = [3]\n",
         "line 13: loop.length again, first on line 9"},
        {"a section without a grid", head + "pattern = [2]\nloop.length = [2]\n", "line 9: no grid in pattern 2"},
        {"a section without a loop", head + "pattern = [2]\ngrid = [\n...\n]\n",
         "line 9: no loop.length in pattern 2"},
        {"a chain of a pattern not held", head + "chain = [1 2]\n",
         "line 8: chain names pattern 2, which the file does not hold"},
        {"an empty chain", head + "chain = []\n", "line 8: chain must list 1 to 256 patterns"},
        {"a chain of a word", head + "chain = [1 x]\n", "line 8: chain must list pattern numbers from 1 to 16"},
        {"a chain's end", head + "chain.end = [halt]\n", "line 8: chain.end must be loop or stop"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        Song song = sentinelSong(1, 3);
        const Song before = song;
        EXPECT_EQ(PresetFile::parse(test.text, song).error(), test.message);
        expectSameSong(song, before);
        EXPECT_TRUE(song.patterns.empty());
    }
}
