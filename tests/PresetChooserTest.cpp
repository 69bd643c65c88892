#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EngineModes.h"
#include "SequencerWorld.h"
#include "display/Utf8.h"
#include "engine/edit/Buttons.h"
#include "preset/PresetFile.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::string>;

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Uint32 pixel(SDL_Surface* surface, int x, int y)
{
    SDL_LockSurface(surface);
    const Uint32 value = GetPixel(surface, x, y);
    SDL_UnlockSurface(surface);
    return value;
}

// The chooser works on the run directory's "presets"; each test fills it
// with its own files.
class PresetChooserTest : public SequencerWorld {
protected:
    void SetUp() override
    {
        SequencerWorld::SetUp();
        fs::remove_all("presets");
        fs::create_directory("presets");
        discardQueuedEvents();
    }

    static void discardQueuedEvents()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

    PresetChooser& chooser() { return sequencer->chooser; }

    void press(int button) { chooser().press(*sequencer, button); }

    void openOver(int32_t previousMode, PresetChooser::Kind kind)
    {
        setMode(sequencer->engine, previousMode);
        sequencer->openChooser(kind);
    }

    // A valid preset whose grid has one living cell at (row, column).
    std::string presetWithCell(int row, int column)
    {
        Song song;
        song.cells[row][column] = 1;
        const Result<std::string> text = PresetFile::format(song);
        EXPECT_EQ(text.error(), "");
        return text.ok() ? text.value() : "";
    }

    // Draws the frame of the menu mode over a stopped grid.
    void drawMenuFrame()
    {
        sequencer->clearScreen();
        sequencer->drawBoard();
        sequencer->drawMenuPanel();
    }

    // The cursor's own pixels at (x, y); its magenta ones are see-through.
    void expectCursorAt(int x, int y)
    {
        SDL_Surface* cursor = display->image("cursor");
        const Uint32 key = SDL_MapRGB(cursor->format, 255, 0, 255);
        int drawn = 0;
        for (int j = 0; j < cursor->h; ++j) {
            for (int i = 0; i < cursor->w; ++i) {
                const Uint32 own = pixel(cursor, i, j);
                if (own == key)
                    continue;
                Uint8 r, g, b, sr, sg, sb;
                SDL_GetRGB(own, cursor->format, &r, &g, &b);
                SDL_GetRGB(pixel(display->screen, x + i, y + j), display->screen->format, &sr, &sg, &sb);
                drawn += r == sr && g == sg && b == sb;
                EXPECT_TRUE(r == sr && g == sg && b == sb) << "cursor pixel " << i << "," << j;
            }
        }
        EXPECT_GT(drawn, 0);
    }

    // Every pixel that writeText lights for text at (x, y) on a blank
    // surface is lit alike on the screen; fails when the text lights nothing.
    void expectTextAt(int x, int y, const std::string& text)
    {
        SDL_Surface* screen = display->screen;
        SDL_Surface* scratch = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 32, screen->format->Rmask,
                                                    screen->format->Gmask, screen->format->Bmask, 0);
        const Uint32 blank = SDL_MapRGB(scratch->format, 1, 2, 3);
        SDL_FillRect(scratch, nullptr, blank);
        writeText(scratch, fontHandle.font, x, y, text.c_str());
        int lit = 0;
        int wrong = 0;
        for (int j = 0; j < scratch->h; ++j) {
            for (int i = 0; i < scratch->w; ++i) {
                const Uint32 expected = pixel(scratch, i, j);
                if (expected == blank)
                    continue;
                ++lit;
                Uint8 r, g, b, sr, sg, sb;
                SDL_GetRGB(expected, scratch->format, &r, &g, &b);
                SDL_GetRGB(pixel(screen, i, j), screen->format, &sr, &sg, &sb);
                wrong += r != sr || g != sg || b != sb;
            }
        }
        SDL_FreeSurface(scratch);
        EXPECT_GT(lit, 0) << "\"" << text << "\" lights nothing";
        EXPECT_EQ(wrong, 0) << "\"" << text << "\" is not drawn at " << x << "," << y;
    }
};

// The musician's own files come first, by name, then the shipped songs,
// patterns and stamps, then the autosaves from the newest to the oldest;
// the save list keeps the directory order.
TEST_F(PresetChooserTest, LoadListsOwnFilesThenShippedThenAutosavesNewestFirst)
{
    fs::create_directories("presets/rhythms");
    fs::create_directories("presets/mine");
    for (const char* name : {"autosave-1.preset", "autosave-5.preset", "autosave.preset", "autosave-3.preset",
                             "heartbeat.preset", "glider.cells", "zebra.preset", "Beat.preset", "autosave-9.preset",
                             "rhythms/steps-1-of-4.cells", "mine/a.rle"})
        writeFile(fs::path("presets") / name, "");

    chooser().open(PresetChooser::Load);
    EXPECT_EQ(chooser().rows, (Rows{"autosave-9.preset", "Beat.preset", "zebra.preset", "mine/a.rle", "glider.cells",
                                    "heartbeat.preset", "rhythms/steps-1-of-4.cells", "autosave.preset",
                                    "autosave-5.preset", "autosave-3.preset", "autosave-1.preset"}));
    chooser().open(PresetChooser::Save);
    EXPECT_EQ(chooser().rows[1], "autosave-1.preset");
}

// Files only, of the kind each chooser handles, endings in any case, in
// the directory order of the rest of the program (case folded).
TEST_F(PresetChooserTest, ListsTheFilesOfItsKindInDirectoryOrder)
{
    for (const char* name : {"b.preset", "A.rle", "c.cells", "notes.txt", "D.PRESET", "rle", ".preset", "e.preset.bak"})
        writeFile(fs::path("presets") / name, "");
    fs::create_directory("presets/folder.preset");
    // The load list goes one folder down, after the folder's own files.
    fs::create_directories("presets/rhythms/deeper");
    for (const char* name : {"rhythms/x.cells", "rhythms/a.txt", "rhythms/deeper/y.cells", "folder.preset/z.rle"})
        writeFile(fs::path("presets") / name, "");

    chooser().open(PresetChooser::Load);
    EXPECT_EQ(chooser().rows,
              (Rows{"A.rle", "b.preset", "c.cells", "D.PRESET", "folder.preset/z.rle", "rhythms/x.cells"}));
    EXPECT_EQ(chooser().pathOf(5), "presets/rhythms/x.cells");
    EXPECT_EQ(chooser().title(), "LOAD PRESET");
    EXPECT_EQ(chooser().pathOf(1), "presets/b.preset");
    chooser().open(PresetChooser::Save);
    EXPECT_EQ(chooser().rows, (Rows{"new preset", "b.preset", "D.PRESET"}));
    EXPECT_EQ(chooser().title(), "SAVE PRESET");
    EXPECT_EQ(chooser().pathOf(0), "presets/preset-01.preset");
}

TEST_F(PresetChooserTest, AnEmptyOrUnreadableFolderSaysWhy)
{
    struct Case {
        const char* name;
        void (*arrange)();
        std::string text;
    };
    const Case cases[] = {
        {"empty", [] {}, "nothing to load in presets/"},
        {"nothing loadable", [] { writeFile("presets/readme.txt", "hi"); }, "nothing to load in presets/"},
        {"missing", [] { fs::remove_all("presets"); }, "presets/ is missing"},
        {"a file, not a folder",
         [] {
             fs::remove_all("presets");
             writeFile("presets", "songs");
         },
         "presets is not a folder"},
        {"a link to itself",
         [] {
             fs::remove_all("presets");
             fs::create_symlink("presets", "presets");
         },
         "couldn't read presets/: too many levels of symbolic links"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove_all("presets");
        fs::create_directory("presets");
        test.arrange();
        chooser().open(PresetChooser::Load);
        EXPECT_TRUE(chooser().rows.empty());
        EXPECT_EQ(chooser().emptyText, test.text);
        // Nothing to move over or act on, and nothing goes wrong trying.
        for (int button : {ButtonUp, ButtonDown, ButtonLeft, ButtonRight, ButtonStartStop})
            press(button);
        EXPECT_EQ(chooser().highlighted, 0u);
        EXPECT_EQ(chooser().message, "");

        chooser().open(PresetChooser::Save);
        EXPECT_EQ(chooser().rows, Rows{"new preset"});
        EXPECT_EQ(chooser().emptyText, "");
    }
}

// Up and Down wrap over the whole list; Left and Right jump a page of nine
// and stop at the first and the last row.
TEST_F(PresetChooserTest, MovesAndPages)
{
    for (int n = 0; n < 20; ++n)
        writeFile("presets/song-" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".preset", "");
    struct Case {
        size_t from;
        int button;
        size_t to;
    };
    const Case cases[] = {
        {0, ButtonUp, 19},   {19, ButtonDown, 0},   {5, ButtonUp, 4},      {5, ButtonDown, 6},
        {3, ButtonRight, 12}, {12, ButtonRight, 19}, {19, ButtonRight, 19}, {12, ButtonLeft, 3},
        {5, ButtonLeft, 0},  {0, ButtonLeft, 0},    {9, ButtonLeft, 0},    {8, ButtonDown, 9},
    };
    chooser().open(PresetChooser::Load);
    ASSERT_EQ(chooser().rows.size(), 20u);
    for (const Case& test : cases) {
        chooser().highlighted = test.from;
        press(test.button);
        EXPECT_EQ(chooser().highlighted, test.to) << "from " << test.from << " button " << test.button;
    }
}

// While the chooser is open the menu's buttons reach it, the mode stays
// Menu, and every press it uses ends the frame's input.
TEST_F(PresetChooserTest, TakesTheMenusButtonsWhileOpen)
{
    writeFile("presets/a.preset", "");
    writeFile("presets/b.preset", "");
    Sequencer& s = *sequencer;
    Engine& engine = s.engine;
    setMode(engine, Running);
    setMode(engine, Menu);
    engine.setMenuItem(13);

    pushButton(ButtonSelect);
    pushButton(ButtonDown);
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_EQ(engine.view(), View::Chooser);
    EXPECT_EQ(s.chooser.kind, PresetChooser::Load);
    EXPECT_EQ(s.chooser.highlighted, 0u) << "the press behind the opening waits for the next frame";
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_EQ(s.chooser.highlighted, 1u);
    EXPECT_EQ(engine.menu().item(), 13) << "the menu's highlight does not move under the chooser";

    pushButton(ButtonNextSound);  // no use here: the next event is handled in the same frame
    pushButton(ButtonMenu);
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_EQ(engine.view(), View::Menu);
    EXPECT_EQ(modeOf(engine), Menu);
    EXPECT_EQ(transportMode(engine), Running);
    EXPECT_EQ(engine.selectedSound(), 0u);

    engine.setMenuItem(14);
    pushButton(ButtonStartStop);
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_EQ(engine.view(), View::Chooser);
    EXPECT_EQ(s.chooser.kind, PresetChooser::Save);
    EXPECT_EQ(s.chooser.rows, (Rows{"new preset", "a.preset", "b.preset"}));

    pushButton(ButtonQuit);
    EXPECT_EQ(s.handleInput(), 1);
}

// Each load answers until the next press; a failed one leaves the grid as
// it was.
TEST_F(PresetChooserTest, LoadAnswersUntilTheNextPress)
{
    const std::string legend = "sound.a = [color01 gone.wav]\n";
    std::string missing = presetWithCell(2, 3);
    missing.insert(missing.find("grid = ["), legend);
    missing.replace(missing.find("grid = [\n") + 9, 1, "A");
    writeFile("presets/good.preset", presetWithCell(4, 5));
    writeFile("presets/missing.preset", missing);
    writeFile("presets/broken.preset", "gliderbeat preset 9\n");
    writeFile("presets/gliders.cells", "!Name: Glider\n.O.\n..O\nOOO\n");
    writeFile("presets/huge.cells", std::string(41, 'O') + "\n");

    enum Outcome { Unchanged, Stamped, Replaced };
    struct Case {
        const char* name;
        std::string message;
        Outcome outcome;
    };
    const Case cases[] = {
        {"broken.preset", "line 1: unknown preset version 9", Unchanged},
        {"gliders.cells", "loaded gliders.cells", Stamped},
        {"good.preset", "loaded good.preset", Replaced},
        {"huge.cells", "pattern is 41 by 1, too large: the grid holds 40 by 26", Unchanged},
        {"missing.preset", "loaded missing.preset, 1 sample missing", Replaced},
    };
    openOver(Running, PresetChooser::Load);
    ASSERT_EQ(chooser().rows.size(), std::size(cases));
    Engine& engine = sequencer->engine;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        engine.clearCells();
        engine.setCell(20, 20, 1);
        const std::vector<int32_t> before = engine.cells().data;
        chooser().highlighted = i;
        press(ButtonStartStop);
        EXPECT_EQ(chooser().message, cases[i].message);
        // A song waits for the loop's end while running; a stop brings it.
        EXPECT_EQ(engine.songQueued(), cases[i].outcome == Replaced);
        if (engine.songQueued()) {
            engine.stop();
            engine.setTransportState(TransportState::Running);
        }
        EXPECT_EQ(engine.cells().data != before, cases[i].outcome != Unchanged);
        EXPECT_EQ(engine.cells()[20][20], cases[i].outcome == Replaced ? 0 : 1);
        EXPECT_EQ(modeOf(engine), Menu);
        EXPECT_EQ(transportMode(engine), Running);
        press(ButtonLeft);
        EXPECT_EQ(chooser().message, "");
    }
    EXPECT_EQ(engine.cells()[2][3], 1);
    const SoundCell* sound = engine.sound(engine.sounds()[0][0]);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->sample, "gone.wav");
}

// "new preset" saves at once under the lowest free number; an existing file
// is overwritten on the second press only, and any other press in between
// calls the overwrite off.
TEST_F(PresetChooserTest, SaveAsksBeforeOverwriting)
{
    writeFile("presets/old.preset", presetWithCell(1, 1));
    const std::string old = readFile("presets/old.preset");
    sequencer->engine.setCell(7, 7, 1);
    chooser().open(PresetChooser::Save);

    press(ButtonStartStop);
    EXPECT_EQ(chooser().message, "saved preset-01.preset");
    EXPECT_EQ(chooser().rows, (Rows{"new preset", "old.preset", "preset-01.preset"}));
    EXPECT_EQ(chooser().highlighted, 0u);
    Song song;
    ASSERT_EQ(PresetFile::load("presets/preset-01.preset", song).error(), "");
    EXPECT_EQ(song.cells[7][7], 1);
    press(ButtonSelect);
    EXPECT_EQ(chooser().message, "saved preset-02.preset");

    press(ButtonDown);
    press(ButtonStartStop);
    EXPECT_EQ(chooser().message, "press again to overwrite old.preset");
    EXPECT_EQ(readFile("presets/old.preset"), old);
    press(ButtonDown);
    press(ButtonUp);
    EXPECT_EQ(chooser().message, "");
    press(ButtonStartStop);
    EXPECT_EQ(chooser().message, "press again to overwrite old.preset") << "asks again after a cancel";
    EXPECT_EQ(readFile("presets/old.preset"), old);
    press(ButtonSelect);
    EXPECT_EQ(chooser().message, "saved old.preset");
    ASSERT_EQ(PresetFile::load("presets/old.preset", song).error(), "");
    EXPECT_EQ(song.cells[1][1], 0);
    EXPECT_EQ(song.cells[7][7], 1);
}

TEST_F(PresetChooserTest, AFailedSaveShowsTheWritersMessage)
{
    chooser().open(PresetChooser::Save);
    fs::remove_all("presets");
    writeFile("presets", "not a folder");
    press(ButtonStartStop);
    EXPECT_NE(chooser().message, "");
    EXPECT_EQ(chooser().message.rfind("couldn't write", 0), 0u) << chooser().message;
    EXPECT_EQ(readFile("presets"), "not a folder");
}

// The words of a message say what happened, so the panel never cuts them:
// a message too long for one line goes on a second, and only a file name
// gives way, in its middle, keeping its ending. docs/presets.md quotes these
// messages as they stand here.
TEST_F(PresetChooserTest, MessagesKeepTheirWordsWhole)
{
    BitmapFont* font = fontHandle.font;
    const int width = 205;
    struct Case {
        const char* title;
        std::string message;
        std::string name;
        Rows lines;
    };
    const Case cases[] = {
        {"one line", "loaded heartbeat.preset", "heartbeat.preset", {"loaded heartbeat.preset"}},
        {"reader's message", "line 12: 38 cells, want 40", "", {"line 12: 38 cells, want 40"}},
        {"read-only card", "couldn't write presets/: read-only file system", "",
         {"couldn't write presets/: read-only", "file system"}},
        {"full card", "couldn't write presets/: no space left on device", "",
         {"couldn't write presets/: no space", "left on device"}},
        {"missing file", "couldn't read pulsar-hats.preset: no such file or directory", "pulsar-hats.preset",
         {"couldn't read pulsar-hats.preset:", "no such file or directory"}},
        {"overwrite", "press again to overwrite heartbeat.preset", "heartbeat.preset",
         {"press again to overwrite", "heartbeat.preset"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        EXPECT_EQ(PresetChooser::wrap(test.message, test.name, font, width, 2), test.lines);
    }
}

// Whatever a long name's length, the words around it stand whole on the
// panel's two message lines, and only the name is shortened.
TEST_F(PresetChooserTest, LongNamesGiveWayToTheWordsAroundThem)
{
    BitmapFont* font = fontHandle.font;
    const std::string longName = "a song with a very long name that goes on and on and on.preset";
    const std::string bigName = std::string(200, 'x') + ".cells";
    writeFile("presets/" + longName, presetWithCell(1, 1));
    fs::create_symlink("nowhere", "presets/" + longName + ".rle");
    writeFile("presets/" + bigName, std::string(1024 * 1024 + 1, 'O'));
    const auto act = [&](PresetChooser::Kind kind, size_t row, int presses) {
        chooser().open(kind);
        chooser().highlighted = row;
        for (int k = 0; k < presses; ++k)
            press(ButtonStartStop);
    };
    struct Case {
        const char* title;
        PresetChooser::Kind kind;
        size_t row;
        int presses;
        std::string message;  // in full
        std::string before;   // the words before the name
        std::string after;    // and those after it
    };
    const Case cases[] = {
        {"overwrite", PresetChooser::Save, 1, 1, "press again to overwrite " + longName, "press again to overwrite ",
         ".preset"},
        {"saved", PresetChooser::Save, 1, 2, "saved " + longName, "saved ", ".preset"},
        {"loaded", PresetChooser::Load, 0, 1, "loaded " + longName, "loaded ", ".preset"},
        {"missing", PresetChooser::Load, 1, 1,
         "couldn't read " + longName + ".rle: no such file or directory", "couldn't read ",
         ".rle: no such file or directory"},
        {"too big", PresetChooser::Load, 2, 1, bigName + " is over 1024 KiB", "", ".cells is over 1024 KiB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        act(test.kind, test.row, test.presses);
        ASSERT_EQ(chooser().message, test.message);
        const Rows lines = chooser().messageLines(font);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), 2u);
        std::string shown;
        for (const std::string& line : lines) {
            EXPECT_LE(PresetChooser::textWidth(line, font), 205) << line;
            shown += (shown.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(shown.rfind(test.before, 0), 0u) << shown;
        ASSERT_GE(shown.size(), test.after.size());
        EXPECT_EQ(shown.substr(shown.size() - test.after.size()), test.after) << shown;
        EXPECT_NE(shown.find('~'), std::string::npos) << shown;
    }
}

TEST_F(PresetChooserTest, LongNamesAreShortenedVisiblyKeepingTheirEnding)
{
    BitmapFont* font = fontHandle.font;
    const std::string fits = "glider.rle";
    EXPECT_EQ(PresetChooser::shorten(fits, font, 195), fits);
    const std::string name = "a song with a very long name that goes on and on.preset";
    const std::string shown = PresetChooser::shorten(name, font, 195);
    EXPECT_LE(PresetChooser::textWidth(shown, font), 195);
    EXPECT_GT(PresetChooser::textWidth(shown, font), 195 - 2 * PresetChooser::textWidth("~", font));
    ASSERT_NE(shown.find('~'), std::string::npos) << shown;
    EXPECT_EQ(name.rfind(shown.substr(shown.find('~') + 1)), name.size() - (shown.size() - shown.find('~') - 1));
    EXPECT_EQ(name.find(shown.substr(0, shown.find('~'))), 0u);
    EXPECT_EQ(shown.substr(shown.size() - 7), ".preset");

    // Letters of two bytes are kept or left out whole.
    std::string umlauts;
    for (int k = 0; k < 60; ++k)
        umlauts += "\xC3\xA4";
    const std::string cut = PresetChooser::shorten(umlauts + ".preset", font, 195);
    EXPECT_LE(PresetChooser::textWidth(cut, font), 195);
    for (const char* c = cut.c_str(); *c != '\0';) {
        const char32_t code = nextCharacter(c);
        EXPECT_TRUE(code == 0xE4 || std::string("~.preset").find(static_cast<char>(code)) != std::string::npos)
            << "U+" << std::hex << static_cast<uint32_t>(code) << " in " << cut;
    }
}

// The chooser is drawn in the menu's place: the same picture and edges,
// its cursor on the highlighted row, its title, the rows of the current
// page, the page number and the message, in the program's own font.
TEST_F(PresetChooserTest, DrawsInTheMenuPanelsPlace)
{
    for (int n = 0; n < 12; ++n)
        writeFile("presets/p" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".preset", "");
    const std::string longName = "a song with a very long name that goes on and on.preset";
    writeFile("presets/" + longName, "");
    settings->foreground = {1, 250, 3};
    SDL_Surface* panel = display->image("pattern_menu");
    SDL_SetAlpha(panel, SDL_SRCALPHA, 255);
    sequencer->drawCursor();  // keys the cursor, as the frames before the menu do
    openOver(Stopped, PresetChooser::Load);

    chooser().highlighted = 3;
    drawMenuFrame();
    const Uint32 edge = SDL_MapRGB(display->screen->format, 1, 250, 3);
    for (int y : {17, 17 + panel->h - 1}) {
        EXPECT_EQ(pixel(display->screen, 50, y), edge);
        EXPECT_EQ(pixel(display->screen, 269, y), edge);
    }
    EXPECT_EQ(pixel(display->screen, 160, 207), edge);
    expectCursorAt(57, 41 + 15 * 3);
    expectTextAt(60, 25, "LOAD PRESET");
    expectTextAt(265 - PresetChooser::textWidth("1/2", fontHandle.font), 25, "1/2");
    expectTextAt(70, 40, PresetChooser::shorten(longName, fontHandle.font, 195));
    expectTextAt(70, 40 + 15 * 8, "p07.preset");

    chooser().highlighted = 12;
    press(ButtonStartStop);  // an empty file: the reader's message
    ASSERT_NE(chooser().message, "");
    drawMenuFrame();
    expectTextAt(60, 25, "LOAD PRESET");
    expectTextAt(265 - PresetChooser::textWidth("2/2", fontHandle.font), 25, "2/2");
    expectTextAt(70, 40, "p08.preset");
    expectTextAt(70, 40 + 15 * 3, "p11.preset");
    expectCursorAt(57, 41 + 15 * 3);
    ASSERT_EQ(chooser().message, "line 1: not a gliderbeat preset");
    expectTextAt(60, 175, chooser().message);

    // A message too long for its line goes on below, and a long name gives
    // way before the words around it.
    chooser().open(PresetChooser::Save);
    press(ButtonDown);
    press(ButtonStartStop);
    ASSERT_EQ(chooser().message, "press again to overwrite " + longName);
    drawMenuFrame();
    expectTextAt(60, 25, "SAVE PRESET");
    expectTextAt(60, 175, "press again to overwrite");
    expectTextAt(60, 190, PresetChooser::shorten(longName, fontHandle.font, 205));
}

// The Sequencer's own loading and saving, which the chooser and the command
// line use: the file's song goes through the engine, and the samples are
// the Sequencer's to know about.
class SequencerPresetFiles : public SequencerWorld {
protected:
    using Cells = std::set<std::pair<uint32_t, uint32_t>>;

    static Cells living(const Grid<int32_t>& grid)
    {
        Cells result;
        for (uint32_t r = 0; r < grid.rows; ++r)
            for (uint32_t c = 0; c < grid.cols; ++c)
                if (grid[r][c] != 0)
                    result.insert({r, c});
        return result;
    }

    // A preset file of 26 rows of 40 cells with the given legend lines and
    // cells marked by their characters.
    static std::string presetText(const std::string& legend, const std::vector<std::tuple<int, int, char>>& marks)
    {
        std::vector<std::string> grid(26, std::string(40, '.'));
        for (const auto& [row, column, mark] : marks)
            grid[row][column] = mark;
        std::string text = "gliderbeat preset 1\ntempo = [150]\nloop.mode = [0]\nloop.length = [12]\n" +
                           legend + "grid = [\n";
        for (const std::string& line : grid)
            text += line + "\n";
        return text + "]\n";
    }

    // Everything a load or a save could touch.
    auto state() const
    {
        const Engine& e = sequencer->engine;
        return std::make_tuple(e.cells().data, e.startPattern().data, e.sounds().data, e.soundTable(), e.tempo(), e.loopMode(),
                               e.loopLength(), e.transport().generation(), modeOf(e), transportMode(e));
    }

    // The sound each cell plays, by value, or none.
    std::vector<SoundCell> resolvedSounds() const
    {
        std::vector<SoundCell> result;
        for (SoundNumber number : sequencer->engine.sounds().data) {
            const SoundCell* sound = sequencer->engine.sound(number);
            result.push_back(sound != nullptr ? *sound : SoundCell{});
        }
        return result;
    }

    // Over a running grid: cells and start pattern apart, palette sounds and
    // a loaded sample under a colour the palette does not pair with it, and
    // every setting at an edge.
    void compose()
    {
        Engine& e = sequencer->engine;
        Song earlier;
        earlier.table.push_back(SoundCell{e.palette()[4].color, e.palette()[1].sample});
        e.applySong(earlier);
        setMode(e, Running);
        setMode(e, Menu);
        e.setCell(0, 0, 1);
        e.setCell(25, 39, 1);
        e.setStartCell(10, 20, 1);
        e.setStartCell(3, 4, 1);
        e.setSound(10, 20, 3);
        e.setSound(0, 39, 8);
        e.setSound(5, 5, 9);
        e.setTempo(-7);
        e.setLoopMode(0);
        e.setLoopLength(4294967295u);
    }
};

// The save keeps the start pattern of the running grid, the load gives both
// grids that pattern, every sound and setting, and leaves the mode alone.
TEST_F(SequencerPresetFiles, SaveThenLoadGivesBackTheSong)
{
    compose();
    Engine& engine = sequencer->engine;
    const Cells composed = living(engine.startPattern());
    const std::vector<SoundCell> sounds = resolvedSounds();
    ASSERT_TRUE(sequencer->saveFile("presets/song.preset").ok());

    engine.clearCells();
    engine.clearSounds();
    engine.setTempo(200);
    engine.setLoopMode(1);
    engine.setLoopLength(8);
    engine.setGeneration(33);
    const Result<size_t> loaded = sequencer->loadFile("presets/song.preset");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const size_t missing = loaded.value();
    // Running, the song waits for the loop's end; a stop brings it at once.
    EXPECT_TRUE(engine.songQueued());
    engine.stop();
    setMode(engine, Running);
    setMode(engine, Menu);

    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(living(engine.cells()), composed);
    EXPECT_EQ(engine.startPattern().data, engine.cells().data);
    EXPECT_EQ(resolvedSounds(), sounds);
    EXPECT_EQ(engine.tempo(), -7);
    EXPECT_EQ(engine.loopMode(), 0);
    EXPECT_EQ(engine.loopLength(), 4294967295u);
    EXPECT_EQ(engine.transport().generation(), 0u);
    EXPECT_EQ(modeOf(engine), Menu);
    EXPECT_EQ(transportMode(engine), Running);
}

TEST_F(SequencerPresetFiles, FailedLoadOrSaveChangesNothing)
{
    std::string shortRow = presetText("", {});
    shortRow.erase(shortRow.find("grid = [\n") + 9, 1);
    writeFile("presets/short-row.preset", shortRow);
    writeFile("presets/wide.cells", std::string(41, 'O') + "\n");
    std::string tall = "x = 1, y = 27\n";
    for (int row = 0; row < 26; ++row)
        tall += "o$";
    writeFile("presets/tall.rle", tall + "o!\n");
    fs::create_directory("presets/folder.preset");
    compose();
    const auto before = state();

    for (const char* path : {"presets/short-row.preset", "presets/wide.cells", "presets/tall.rle",
                             "presets/folder.preset", "presets/none.preset", "presets/notes.txt"}) {
        EXPECT_NE(sequencer->loadFile(path).error(), "") << path;
        EXPECT_TRUE(state() == before) << path;
    }

    // Where the folder should be stands a file.
    fs::remove_all("presets");
    writeFile("presets", "in the way");
    EXPECT_NE(sequencer->saveFile("presets/song.preset").error(), "");
    EXPECT_EQ(readFile("presets"), "in the way");
    EXPECT_TRUE(state() == before);
}

TEST_F(SequencerPresetFiles, AutosaveWritesTheSongEvenWithoutTheFolder)
{
    fs::remove_all("presets");
    compose();
    ASSERT_TRUE(sequencer->autosave().ok());
    Song song;
    ASSERT_EQ(PresetFile::load("presets/autosave.preset", song).error(), "");
    EXPECT_EQ(song.settings.tempo, -7);
    EXPECT_EQ(living(song.cells), living(sequencer->engine.startPattern()));
}

// Each sample that is not in the bank counts once however many cells name
// it; a sound that no cell uses does not count.
TEST_F(SequencerPresetFiles, LoadReportsHowManySamplesAreNotLoaded)
{
    const SoundCell loaded = sequencer->engine.palette()[0];
    const std::string legend = "sound.a = [" + loaded.color + " " + loaded.sample +
                               "]\nsound.b = [color02 gone.wav]\n"
                               "sound.c = [color03 also gone.wav]\nsound.d = [color04 unused.wav]\n";
    writeFile("presets/missing.preset",
              presetText(legend, {{0, 0, 'A'}, {1, 1, 'b'}, {2, 2, 'B'}, {3, 3, 'c'}}));
    const Result<size_t> missing = sequencer->loadFile("presets/missing.preset");
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(missing.value(), 2u);
    const Engine& engine = sequencer->engine;
    EXPECT_EQ(engine.sounds()[0][0], 1) << "the palette's sound keeps its number";
    ASSERT_NE(engine.sound(engine.sounds()[3][3]), nullptr);
    EXPECT_EQ(engine.sound(engine.sounds()[3][3])->sample, "also gone.wav");
    EXPECT_EQ(engine.cells()[2][2], 1);
    EXPECT_EQ(engine.tempo(), 150);
}

// A stray "clear sounds" before leaving: the song from before is the
// newest of the kept ones, right after the latest in the load list, and
// loads as it was.
TEST_F(PresetChooserTest, TheSessionBeforeAStrayClearCanBeLoaded)
{
    Engine& engine = sequencer->engine;
    engine.setCell(3, 4, 1);
    engine.setSound(3, 4, 3);  // the third sound of the palette
    ASSERT_TRUE(sequencer->autosave().ok());
    const std::string good = readFile("presets/autosave.preset");
    engine.clearSounds();
    ASSERT_TRUE(sequencer->autosave().ok());
    EXPECT_NE(readFile("presets/autosave.preset"), good);
    EXPECT_EQ(readFile("presets/autosave-5.preset"), good);

    sequencer->chooser.open(PresetChooser::Load);
    EXPECT_EQ(sequencer->chooser.rows, (Rows{"autosave.preset", "autosave-5.preset"}));
    sequencer->chooser.highlighted = 1;
    sequencer->chooser.press(*sequencer, ButtonStartStop);
    EXPECT_EQ(sequencer->chooser.message, "loaded autosave-5.preset");
    ASSERT_NE(engine.sound(engine.sounds()[3][4]), nullptr);
    EXPECT_EQ(*engine.sound(engine.sounds()[3][4]), engine.palette()[2]);
}

}  // namespace
