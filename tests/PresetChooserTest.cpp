#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "SequencerWorld.h"
#include "platform/Buttons.h"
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
        sequencer->mode = Menu;
        sequencer->previousMode = previousMode;
        chooser().open(kind);
    }

    // A valid preset whose grid has one living cell at (row, column).
    std::string presetWithCell(int row, int column)
    {
        Song song(26, 40);
        song.cells[row][column] = 1;
        std::string text;
        EXPECT_EQ(PresetFile::format(song, text), "");
        return text;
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

// Files only, of the kind each chooser handles, endings in any case, in
// the directory order of the rest of the program (case folded).
TEST_F(PresetChooserTest, ListsTheFilesOfItsKindInDirectoryOrder)
{
    for (const char* name : {"b.preset", "A.rle", "c.cells", "notes.txt", "D.PRESET", "rle", ".preset", "e.preset.bak"})
        writeFile(fs::path("presets") / name, "");
    fs::create_directory("presets/folder.preset");

    chooser().open(PresetChooser::Load);
    EXPECT_EQ(chooser().rows, (Rows{"A.rle", "b.preset", "c.cells", "D.PRESET"}));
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
    s.setMode(Running);
    s.setMode(Menu);
    s.setMenuItem(7);

    pushButton(ButtonSelect);
    pushButton(ButtonDown);
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_TRUE(s.chooser.isOpen);
    EXPECT_EQ(s.chooser.kind, PresetChooser::Load);
    EXPECT_EQ(s.chooser.highlighted, 0u) << "the press behind the opening waits for the next frame";
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_EQ(s.chooser.highlighted, 1u);
    EXPECT_EQ(s.menuItem, 7) << "the menu's highlight does not move under the chooser";

    pushButton(ButtonNextSound);  // no use here: the next event is handled in the same frame
    pushButton(ButtonMenu);
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_FALSE(s.chooser.isOpen);
    EXPECT_EQ(s.mode, Menu);
    EXPECT_EQ(s.previousMode, Running);
    EXPECT_EQ(s.selectedSound, 0u);

    s.setMenuItem(8);
    pushButton(ButtonStartStop);
    EXPECT_EQ(s.handleInput(), 0);
    EXPECT_TRUE(s.chooser.isOpen);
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
    writeFile("presets/glider.cells", "!Name: Glider\n.O.\n..O\nOOO\n");
    writeFile("presets/huge.cells", std::string(41, 'O') + "\n");

    enum Outcome { Unchanged, Stamped, Replaced };
    struct Case {
        const char* name;
        std::string message;
        Outcome outcome;
    };
    const Case cases[] = {
        {"broken.preset", "line 1: unknown preset version 9", Unchanged},
        {"glider.cells", "loaded glider.cells", Stamped},
        {"good.preset", "loaded good.preset", Replaced},
        {"huge.cells", "pattern is 41 by 1, too large: the grid holds 40 by 26", Unchanged},
        {"missing.preset", "loaded missing.preset, 1 sample missing", Replaced},
    };
    openOver(Running, PresetChooser::Load);
    ASSERT_EQ(chooser().rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        sequencer->clearCells();
        sequencer->cells[20][20] = 1;
        const std::vector<int32_t> before = sequencer->cells.data;
        chooser().highlighted = i;
        press(ButtonStartStop);
        EXPECT_EQ(chooser().message, cases[i].message);
        EXPECT_EQ(sequencer->cells.data != before, cases[i].outcome != Unchanged);
        EXPECT_EQ(sequencer->cells[20][20], cases[i].outcome == Replaced ? 0 : 1);
        EXPECT_EQ(sequencer->mode, Menu);
        EXPECT_EQ(sequencer->previousMode, Running);
        press(ButtonLeft);
        EXPECT_EQ(chooser().message, "");
    }
    EXPECT_EQ(sequencer->cells[2][3], 1);
    EXPECT_EQ(sequencer->sounds[0][0].sample, "gone.wav");
}

// "new preset" saves at once under the lowest free number; an existing file
// is overwritten on the second press only, and any other press in between
// calls the overwrite off.
TEST_F(PresetChooserTest, SaveAsksBeforeOverwriting)
{
    writeFile("presets/old.preset", presetWithCell(1, 1));
    const std::string old = readFile("presets/old.preset");
    sequencer->cells[7][7] = 1;
    chooser().open(PresetChooser::Save);

    press(ButtonStartStop);
    EXPECT_EQ(chooser().message, "saved preset-01.preset");
    EXPECT_EQ(chooser().rows, (Rows{"new preset", "old.preset", "preset-01.preset"}));
    EXPECT_EQ(chooser().highlighted, 0u);
    Song song(26, 40);
    ASSERT_EQ(PresetFile::load("presets/preset-01.preset", song), "");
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
    ASSERT_EQ(PresetFile::load("presets/old.preset", song), "");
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
// gives way, in its middle, keeping its ending. The README quotes these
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

}  // namespace
