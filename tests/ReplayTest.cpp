#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EngineModes.h"
#include "EngineReplay.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"
#include "support/AtomicFile.h"

// A recorded session at the handheld (tests/data/replay-session.txt) is
// replayed through the engine alone, in frames as the program runs them, and
// its outcome is compared line by line with the recorded one
// (tests/data/replay-outcome.txt): the end state and every sound asked for,
// with its time.
//
// After a change that is meant to alter the outcome, record it anew, read
// the difference, and only then copy it over the recorded file:
//   GLIDERBEAT_RECORD=/tmp/outcome.txt build/tests/replay_test
// With GLIDERBEAT_RECORD set the test writes the outcome to that path
// instead of comparing.

namespace {

// The replay's frames, in milliseconds. Frames decide which presses share
// one and when the clock is read: a generation comes more than tempo and
// at most one frame after the last.
constexpr uint32_t frameLength = 10;

const std::string dataFolder = GLIDERBEAT_SOURCE_DIR "/tests/data/";

const std::map<std::string, int> buttonNames = {
    {"up", ButtonUp},
    {"left", ButtonLeft},
    {"down", ButtonDown},
    {"right", ButtonRight},
    {"quit", ButtonQuit},
    {"next-sound", ButtonNextSound},
    {"previous-sound", ButtonPreviousSound},
    {"menu", ButtonMenu},
    {"start-stop", ButtonStartStop},
    {"sound-pen", ButtonSoundPen},
    {"cell-pen", ButtonCellPen},
    {"select", ButtonSelect},
};

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The events of a session file, in its order; a line it cannot read is a
// failure naming the line.
std::vector<ButtonEvent> readSession(const std::string& path)
{
    const std::vector<std::string> lines = readLines(path);
    EXPECT_FALSE(lines.empty()) << "couldn't read " << path;
    std::vector<ButtonEvent> events;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].empty() || lines[n][0] == '#')
            continue;
        std::istringstream fields(lines[n]);
        ButtonEvent event{};
        std::string kind;
        std::string name;
        fields >> event.time >> kind >> name;
        const auto named = buttonNames.find(name);
        const bool number = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
        const bool ordered = events.empty() || events.back().time <= event.time;
        if (!fields || !(fields >> std::ws).eof() || (kind != "press" && kind != "release") ||
            (named == buttonNames.end() && !number) || !ordered) {
            ADD_FAILURE() << path << " line " << n + 1 << " is not an event in order: " << lines[n];
            continue;
        }
        event.pressed = kind == "press";
        event.button = named != buttonNames.end() ? named->second : std::stoi(name);
        events.push_back(event);
    }
    return events;
}

const char* modeName(int32_t mode)
{
    return mode == Stopped ? "stopped" : mode == Running ? "running" : mode == Menu ? "menu" : "?";
}

const char* penName(int pen)
{
    return pen == PenPaint ? "paint" : pen == PenErase ? "erase" : pen == PenIdle ? "idle" : "?";
}

// One line a row: '.' dead, 'O' alive, any other value '?'.
void writeCells(std::ostream& out, const Grid<int32_t>& cells)
{
    for (size_t r = 0; r < cells.rows; ++r) {
        for (size_t c = 0; c < cells.cols; ++c)
            out << (cells[r][c] == 0 ? '.' : cells[r][c] == 1 ? 'O' : '?');
        out << '\n';
    }
}

// One line a row: '.' no sound, the sound's number up to 9, '?' above.
void writeSounds(std::ostream& out, const Grid<SoundNumber>& sounds)
{
    for (size_t r = 0; r < sounds.rows; ++r) {
        for (size_t c = 0; c < sounds.cols; ++c) {
            const SoundNumber sound = sounds[r][c];
            out << (sound == noSound ? '.' : sound <= 9 ? static_cast<char>('0' + sound) : '?');
        }
        out << '\n';
    }
}

// The outcome as text: settings first, then the grids, then the sounds
// asked for, one line per advance that asked for any.
std::string outcome(const EngineReplay& replay, bool quit)
{
    const Engine& e = replay.engine;
    std::ostringstream out;
    out << "# The outcome of replay-session.txt, as replay_test records it.\n";
    out << (quit ? "quit at " : "no quit by ") << replay.now << " ms, " << replay.pending.size()
        << " events left\n";
    out << "mode " << modeName(modeOf(e)) << ", previous mode " << modeName(transportMode(e)) << '\n';
    out << "generation " << e.transport().generation() << '\n';
    out << "loop mode " << int{e.loopMode()} << ", loop length " << e.loopLength() << ", tempo " << e.tempo() << '\n';
    out << "selected sound " << e.selectedSound() << ", menu item " << e.menu().item() << '\n';
    out << "cursor row " << int{e.cursor().row} << ", column " << int{e.cursor().column} << '\n';
    out << "pens: cell " << penName(e.cellPen()) << ", sound " << penName(e.soundPen()) << '\n';
    out << "cells:\n";
    writeCells(out, e.cells());
    out << "saved cells:\n";
    writeCells(out, e.startPattern());
    out << "sounds:\n";
    writeSounds(out, e.sounds());
    out << "sounds asked for (frame: sound@row,column):\n";
    const std::vector<NoteEvent>& notes = replay.recorder.notes;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (i == 0 || notes[i].frame != notes[i - 1].frame)
            out << (i == 0 ? "" : "\n") << notes[i].frame << ':';
        out << ' ' << notes[i].sound << '@' << notes[i].cell / e.cols() << ',' << notes[i].cell % e.cols();
    }
    if (!notes.empty())
        out << '\n';
    return out.str();
}

// Reports the first differing lines, each with where it is: a setting, a
// row of a grid (counted from 0, as the cursor's), or a line of the sounds
// asked for.
void expectSameOutcome(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
    int reported = 0;
    std::string section;
    size_t sectionStart = 0;
    for (size_t n = 0; n < std::max(actual.size(), expected.size()) && reported < 10; ++n) {
        const std::string a = n < actual.size() ? actual[n] : "(no line)";
        const std::string e = n < expected.size() ? expected[n] : "(no line)";
        if (!e.empty() && e.back() == ':') {
            section = e.substr(0, e.find_first_of("(:"));
            section.erase(section.find_last_not_of(' ') + 1);
            sectionStart = n + 1;
        }
        if (a == e)
            continue;
        ++reported;
        std::ostringstream where;
        if (section.empty())
            where << "settings";
        else if (section == "sounds asked for")
            where << section << ", line " << n - sectionStart + 1;
        else
            where << section << ", row " << n - sectionStart;
        ADD_FAILURE() << "outcome line " << n + 1 << " (" << where.str() << ")\n  recorded: " << e
                      << "\n  replayed: " << a;
    }
    EXPECT_EQ(actual.size(), expected.size()) << "lines in the outcome";
}

TEST(ReplayTest, RecordedSessionGivesTheRecordedOutcome)
{
    const std::vector<ButtonEvent> events = readSession(dataFolder + "replay-session.txt");
    ASSERT_GE(events.size(), 200u);

    // The program never seeds rand(), so its random layouts start from the
    // C library's default seed.
    std::srand(1);
    Engine engine(testStart(), shippedPalette());
    // The session was recorded with a note for every living cell on a sound.
    engine.setVoiceModel(VoiceModel::Classic);
    EngineReplay replay(engine, frameLength);
    const bool quit = !replay.replay(events);
    EXPECT_TRUE(quit) << "the session ends with a quit";
    const std::string text = outcome(replay, quit);

    if (const char* record = std::getenv("GLIDERBEAT_RECORD")) {
        const Status written = AtomicFile::write(record, [&text](std::FILE* file) {
            return std::fwrite(text.data(), 1, text.size(), file) == text.size();
        });
        ASSERT_EQ(written.error(), "");
        std::printf("outcome recorded in %s\n", record);
        return;
    }
    std::vector<std::string> replayed;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        replayed.push_back(line);
    const std::vector<std::string> recorded = readLines(dataFolder + "replay-outcome.txt");
    ASSERT_FALSE(recorded.empty()) << "couldn't read the recorded outcome";
    expectSameOutcome(replayed, recorded);
}

}  // namespace
