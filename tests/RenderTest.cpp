#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "EngineModes.h"
#include "SequencerWorld.h"
#include "display/BitmapFont.h"
#include "display/TextFit.h"
#include "engine/song/Song.h"
#include "engine/time/ClockFollower.h"

namespace {

struct Rgb {
    Uint8 r, g, b;
    bool operator==(const Rgb& other) const
    {
        return r == other.r && g == other.g && b == other.b;
    }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

const Rgb magenta{255, 0, 255};

Rgb pixelAt(SDL_Surface* surface, int x, int y)
{
    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    Uint32 value = GetPixel(surface, x, y);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    Rgb c{};
    SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
    return c;
}

}  // namespace

class RenderTest : public SequencerWorld {
protected:
    SDL_Surface* screen() { return display->screen; }
    Rgb at(int x, int y) { return pixelAt(display->screen, x, y); }

    void setColor(const std::string& prefix, const char* r, const char* g, const char* b)
    {
        config->entries[prefix + ".r"] = r;
        config->entries[prefix + ".g"] = g;
        config->entries[prefix + ".b"] = b;
        *settings = Settings(*config);
    }

    void placeSound(int row, int col, int paletteEntry)
    {
        sequencer->engine.setSound(row, col, static_cast<SoundNumber>(paletteEntry + 1));
    }

    SDL_Surface* paletteImage(int paletteEntry)
    {
        return display->colorImage(sequencer->engine.palette()[paletteEntry].color);
    }

    // Every pixel of the w by h part of image at (sx, sy) lies at (x, y) on screen.
    void expectImageAt(SDL_Surface* image, int x, int y, int sx = 0, int sy = 0, int w = -1,
                       int h = -1)
    {
        ASSERT_NE(image, nullptr);
        w = w < 0 ? image->w : w;
        h = h < 0 ? image->h : h;
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                ASSERT_EQ(at(x + i, y + j), pixelAt(image, sx + i, sy + j))
                    << "image pixel " << sx + i << "," << sy + j << " at " << x + i << "," << y + j;
            }
        }
    }

    // The cursor at (x, y): its own pixels, and through its magenta key the
    // pixels of under (when given) or at least no magenta.
    void expectCursorAt(int x, int y, SDL_Surface* under = nullptr)
    {
        SDL_Surface* cursor = display->image("cursor");
        ASSERT_NE(cursor, nullptr);
        for (int j = 0; j < cursor->h; ++j) {
            for (int i = 0; i < cursor->w; ++i) {
                Rgb own = pixelAt(cursor, i, j);
                Rgb shown = at(x + i, y + j);
                if (own != magenta) {
                    ASSERT_EQ(shown, own) << "cursor pixel " << i << "," << j;
                } else if (under != nullptr) {
                    ASSERT_EQ(shown, pixelAt(under, i, j)) << "keyed pixel " << i << "," << j;
                } else {
                    ASSERT_NE(shown, magenta) << "keyed pixel " << i << "," << j;
                }
            }
        }
    }

    // Writes text onto a blank copy of the screen and expects every lit
    // pixel there on the screen too; fails when the text lights nothing.
    void expectTextAt(int x, int y, const std::string& text)
    {
        SDL_Surface* scratch = SDL_CreateRGBSurface(SDL_SWSURFACE, screen()->w, screen()->h,
                                                    screen()->format->BitsPerPixel,
                                                    screen()->format->Rmask, screen()->format->Gmask,
                                                    screen()->format->Bmask, screen()->format->Amask);
        ASSERT_NE(scratch, nullptr);
        const Rgb blank{1, 2, 3};
        SDL_FillRect(scratch, nullptr, SDL_MapRGB(scratch->format, blank.r, blank.g, blank.b));
        writeText(scratch, fontHandle.font, x, y, text.c_str());
        int lit = 0;
        int mismatched = 0;
        for (int j = 0; j < scratch->h; ++j) {
            for (int i = 0; i < scratch->w; ++i) {
                Rgb expected = pixelAt(scratch, i, j);
                if (expected == blank) {
                    continue;
                }
                ++lit;
                mismatched += at(i, j) != expected;
            }
        }
        SDL_FreeSurface(scratch);
        EXPECT_GT(lit, 0) << "\"" << text << "\" lights no pixel";
        EXPECT_EQ(mismatched, 0) << "\"" << text << "\" is not drawn at " << x << "," << y;
    }

    void drawFrame()
    {
        sequencer->clearScreen();
        sequencer->drawBoard();
    }
};

TEST_F(RenderTest, BandsAndLinesTakeTheirColoursFromTheConfigurationEveryFrame)
{
    struct Case {
        const char* background[3];
        const char* foreground[3];
        Rgb expectedBackground;
        Rgb expectedForeground;
    };
    const Case cases[] = {
        {{"10", "20", "30"}, {"200", "210", "220"}, {10, 20, 30}, {200, 210, 220}},
        // Components out of range keep their low 8 bits.
        {{"300", "256", "-1"}, {"511", "44", "0"}, {44, 0, 255}, {255, 44, 0}},
    };
    for (const Case& c : cases) {
        setColor("background", c.background[0], c.background[1], c.background[2]);
        setColor("foreground", c.foreground[0], c.foreground[1], c.foreground[2]);
        SDL_FillRect(screen(), nullptr, SDL_MapRGB(screen()->format, 7, 7, 7));
        sequencer->drawStatusBar();
        for (int x : {0, 160, 319}) {
            EXPECT_EQ(at(x, 0), c.expectedBackground) << "top band at x " << x;
            EXPECT_EQ(at(x, 239), c.expectedBackground) << "bottom band at x " << x;
            EXPECT_EQ(at(x, 15), c.expectedForeground) << "top line at x " << x;
            EXPECT_EQ(at(x, 224), c.expectedForeground) << "bottom line at x " << x;
        }
        EXPECT_EQ(at(319, 14), c.expectedBackground);
        EXPECT_EQ(at(319, 225), c.expectedBackground);
        sequencer->clearScreen();
        for (int y : {0, 120, 239}) {
            EXPECT_EQ(at(160, y), c.expectedBackground) << "cleared screen at y " << y;
        }
    }
}

TEST_F(RenderTest, MissingColourKeysDrawBlack)
{
    for (const char* key : {"background.r", "background.g", "background.b", "foreground.r",
                            "foreground.g", "foreground.b"}) {
        config->entries.erase(key);
    }
    *settings = Settings(*config);
    drawFrame();
    EXPECT_EQ(at(319, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(319, 15), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(319, 224), (Rgb{0, 0, 0}));
}

TEST_F(RenderTest, StatusTextFollowsModeAndGeneration)
{
    struct Case {
        int mode;
        int previousMode;
        uint32_t generation;
        std::string text;
    };
    const Case cases[] = {
        {Stopped, Stopped, 0, "STOPPED"},
        {Running, Stopped, 0, "RUNNING - GENERATION 0000000001"},
        {Running, Stopped, 41, "RUNNING - GENERATION 0000000042"},
        {Menu, Running, 7, "RUNNING - GENERATION 0000000008"},
        // Stopped on a later generation than the pattern: a step shows it.
        {Menu, Stopped, 7, "STEP 8/8"},
        {Running, Menu, 4294967294u, "RUNNING - GENERATION 4294967295"},
        {Running, Stopped, 4294967295u, "RUNNING - GENERATION 0000000000"},
    };
    for (const Case& c : cases) {
        setMode(sequencer->engine, c.previousMode);
        setMode(sequencer->engine, c.mode);
        sequencer->engine.setGeneration(c.generation);
        EXPECT_EQ(sequencer->statusText(), c.text);
        drawFrame();
        expectTextAt(4, 227, c.text);
    }
}

// The tempo stands right of the palette and the longest shipped sample
// name in the top band, the position right of the widest status text in
// the bottom band, both whole; a note shown covers the position.
TEST_F(RenderTest, TheStatusLineStandsBesideTheBandsTexts)
{
    Engine& engine = sequencer->engine;
    engine.setBpm(3000);
    engine.setStepsPerBeat(8);
    engine.setSwing(75);
    engine.setLoopLength(99);
    engine.setCursor(0, 0);
    engine.setSound(0, 0, 8);
    setMode(engine, Running);
    engine.setGeneration(98);
    EXPECT_EQ(sequencer->tempoText(), "300.0 bpm 1/32 swing 75");
    // An incoming clock at 133 beats a minute leads while its pulses come.
    ClockFollower follower(engine.rate());
    const double pulse = engine.rate() * 60.0 / 133 / 24;
    for (int k = 0; k < 48; ++k)
        follower.receive(MidiEvent{static_cast<uint64_t>(std::llround(1000 + k * pulse)), {0xF8, 0, 0}, 1});
    engine.follow(follower, 1000 + static_cast<uint64_t>(48 * pulse));
    EXPECT_EQ(sequencer->tempoText(), "133.0 ext 1/32 swing 75");
    engine.follow(follower, 1000 + static_cast<uint64_t>(48 * pulse) + 44200);
    EXPECT_EQ(sequencer->tempoText(), "300.0 bpm 1/32 swing 75");
    EXPECT_EQ(sequencer->positionText(), "step 99/99 8-note-e");  // the pattern is step 1

    int nameEnd = 0;
    for (const SoundCell& sound : engine.palette())
        nameEnd = std::max(nameEnd, 90 + textWidth(fontHandle.font, sound.sample.c_str()));
    const std::string tempo = sequencer->tempoText();
    const int tempoX = 316 - textWidth(fontHandle.font, tempo.c_str());
    EXPECT_GE(tempoX, nameEnd + 6) << "the tempo meets the sample's name";

    engine.setGeneration(4294967294u);
    engine.setLoopMode(0);
    const std::string status = sequencer->statusText();
    const int statusEnd = 4 + textWidth(fontHandle.font, status.c_str());
    engine.setLoopMode(1);
    engine.setGeneration(98);
    const std::string position = sequencer->positionText();
    const int positionX = 316 - textWidth(fontHandle.font, position.c_str());
    EXPECT_GE(positionX, statusEnd + 6) << "the position meets the status text";

    drawFrame();
    expectTextAt(tempoX, 3, tempo);
    expectTextAt(positionX, 227, position);
    expectTextAt(4, 227, sequencer->statusText());
    sequencer->status.say("undo: randomize sounds");
    drawFrame();
    expectTextAt(316 - textWidth(fontHandle.font, "undo: randomize sounds"), 227, "undo: randomize sounds");
}

// A sample name longer than the top band has room for: 19 characters, as
// a musician's own sample may well have.
class LongNameRenderTest : public RenderTest {
protected:
    LongNameRenderTest()
    {
        std::filesystem::rename("samples/5-note-a.wav", "samples/" + longName);
    }

    const std::string longName = "5-note-a-longer.wav";
};

// Whatever the loop length, the generation and the sample names, each band
// shows its main text whole (the status, the tempo) and the other one,
// shortened as needed, a blank's width clear of it: nothing is drawn over
// anything.
TEST_F(LongNameRenderTest, TheBandsTextsNeverOverlap)
{
    Engine& engine = sequencer->engine;
    Song song;
    song.table.push_back(SoundCell{"color02", "Gr\xC3\xB6\xC3\x9F" "er Kick aus dem Keller.wav"});
    song.sounds[0][0] = 1;
    engine.applySong(song);
    engine.setSound(1, 0, 8);
    engine.setBpm(3000);
    engine.setStepsPerBeat(8);
    engine.setSwing(75);
    engine.setSelectedSound(4);
    ASSERT_EQ(engine.palette()[4].sample, longName);
    const struct {
        int previousMode;
        int mode;
        uint32_t loopMode;
        uint32_t loopLength;
        uint32_t generation;
        uint8_t row;
    } cases[] = {
        {Stopped, Running, 1, 128, 115, 1},  // "step 116/128 8-note-e"
        {Stopped, Running, 1, 128, 4294967294u, 0},
        {Stopped, Running, 0, 128, 4294967294u, 0},
        {Stopped, Running, 1, 4294967295u, 4294967294u, 0},
        {Stopped, Menu, 1, 128, 28, 1},      // "STEP 29/128" and its lane
        {Stopped, Menu, 1, 4294967295u, 4294967294u, 0},
        {Stopped, Stopped, 1, 128, 0, 0},
    };
    const int blank = textWidth(fontHandle.font, " ");
    for (const auto& c : cases) {
        SCOPED_TRACE("loop " + std::to_string(c.loopLength) + ", generation " + std::to_string(c.generation));
        engine.setLoopMode(c.loopMode);
        engine.setLoopLength(c.loopLength);
        engine.setCursor(c.row, 0);
        setMode(engine, c.previousMode);
        setMode(engine, c.mode);
        engine.setGeneration(c.generation);
        drawFrame();
        const Rgb background = at(0, 239);
        const std::string status = sequencer->statusText();
        const int statusEnd = 4 + textWidth(fontHandle.font, status.c_str());
        const std::string tempo = sequencer->tempoText();
        const int tempoX = 316 - textWidth(fontHandle.font, tempo.c_str());
        for (int x = statusEnd; x < statusEnd + blank; ++x) {
            for (int y = 225; y < 240; ++y)
                ASSERT_EQ(at(x, y), background) << "right of the status text at " << x << "," << y;
        }
        for (int x = tempoX - blank; x < tempoX; ++x) {
            for (int y = 0; y < 15; ++y)
                ASSERT_EQ(at(x, y), background) << "left of the tempo at " << x << "," << y;
        }
        expectTextAt(4, 227, status);
        expectTextAt(tempoX, 3, tempo);
        const std::string position = sequencer->shownPosition();
        const int positionWidth = textWidth(fontHandle.font, position.c_str());
        EXPECT_GE(316 - positionWidth, statusEnd + blank) << position;
        expectTextAt(316 - positionWidth, 227, position);
        const std::string name = sequencer->shownSampleName();
        EXPECT_LE(90 + textWidth(fontHandle.font, name.c_str()), tempoX - blank) << name;
        expectTextAt(90, 3, name);
    }
    // The names keep their ends, and the step its count.
    engine.setLoopLength(128);
    setMode(engine, Running);
    engine.setGeneration(115);
    engine.setCursor(1, 0);
    const auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    std::string shown = sequencer->shownPosition();
    EXPECT_EQ(shown.rfind("step 116/128 ~", 0), 0u) << shown;
    EXPECT_TRUE(endsWith(shown, "te-e")) << shown;
    engine.setCursor(0, 0);
    shown = sequencer->shownPosition();
    EXPECT_EQ(shown.rfind("step 116/128 ~", 0), 0u) << shown;
    EXPECT_TRUE(endsWith(shown, "ller")) << shown;
    shown = sequencer->shownSampleName();
    EXPECT_EQ(shown.rfind('~', 0), 0u) << shown;
    EXPECT_TRUE(endsWith(shown, "-a-longer")) << shown;
}

// Letters past ASCII in a name are drawn with their glyphs.
TEST_F(RenderTest, NamesInUtf8DrawTheirLetters)
{
    Song song;
    song.table.push_back(SoundCell{"color02", "\xC3\xA9t\xC3\xA9.wav"});
    song.sounds[0][0] = 1;
    sequencer->engine.applySong(song);
    sequencer->engine.setCursor(0, 0);
    drawFrame();
    const std::string position = sequencer->positionText();
    EXPECT_EQ(position.substr(position.size() - 5), "\xC3\xA9t\xC3\xA9");
    expectTextAt(316 - textWidth(fontHandle.font, position.c_str()), 227, position);
    EXPECT_EQ(textWidth(fontHandle.font, "\xC3\xA9t\xC3\xA9"), 3 * textWidth(fontHandle.font, "e"));
}

// The sound page shows thirty samples that differ only in their middle as
// thirty different names, each in the name's column.
TEST_F(RenderTest, TheSoundPageTellsLongNamesApart)
{
    Song song;
    for (int n = 1; n <= 30; ++n)
        song.table.push_back(
            SoundCell{"color03", "extra " + std::string(n < 10 ? "0" : "") + std::to_string(n) + " sample.wav"});
    sequencer->engine.applySong(song);
    const std::vector<SoundCell>& table = sequencer->engine.soundTable();
    ASSERT_EQ(table.size(), 38u);
    std::set<std::vector<Uint32>> names;
    // The page's last rows, then its first, so that every extra is seen.
    for (size_t last : {size_t{37}, size_t{23}, size_t{13}}) {
        sequencer->engine.setSoundPagePlace(last, SoundPage::Level);
        sequencer->clearScreen();
        sequencer->drawSoundPage();
        const Rgb background = at(319, 239);
        for (size_t k = last - 13; k <= last; ++k) {
            const int y = 34 + 14 * static_cast<int>(k - (last - 13));
            const std::string shown = shortenName(table[k].sample, fontHandle.font, 70);
            expectTextAt(14, y, shown);
            std::vector<Uint32> picture;
            for (int j = y; j < y + 12; ++j)
                for (int i = 14; i < 84; ++i)
                    picture.push_back(SDL_MapRGB(screen()->format, at(i, j).r, at(i, j).g, at(i, j).b));
            for (int j = y; j < y + 12; ++j) {
                for (int i = 84; i < 86; ++i)
                    EXPECT_EQ(at(i, j), background) << shown << " reaches the level at " << i << "," << j;
            }
            names.insert(picture);
        }
    }
    EXPECT_EQ(names.size(), 38u);
}

// The highlighted field's text keeps the contrast of every other: its
// pixels are those of the same text in a row that is not highlighted.
TEST_F(RenderTest, TheSoundPagesHighlightKeepsItsTextsContrast)
{
    Engine& engine = sequencer->engine;
    for (size_t row : {size_t{0}, size_t{1}}) {
        engine.setSoundPagePlace(row, SoundPage::Level);
        engine.soundPage().change(engine, 1);
    }
    for (int field = 0; field < SoundPage::FieldCount; ++field) {
        SCOPED_TRACE(field);
        engine.setSoundPagePlace(0, field);
        sequencer->clearScreen();
        sequencer->drawSoundPage();
        const std::string text = SoundPage::valueText(sequencer->engine.soundTable()[0], field);
        if (field == SoundPage::Level) {
            ASSERT_EQ(text, "+1dB");
        }
        // The two sounds' samples and MIDI notes differ.
        if (text != SoundPage::valueText(sequencer->engine.soundTable()[1], field))
            continue;
        const int fieldX[] = {14, 88, 124, 154, 188, 206, 220, 234, 270, 290};
        const int width = textWidth(fontHandle.font, text.c_str());
        for (int j = 0; j < 12; ++j) {
            for (int i = 0; i < width; ++i)
                ASSERT_EQ(at(fieldX[field] + i, 34 + j), at(fieldX[field] + i, 48 + j)) << i << "," << j;
        }
        // And the highlight is seen: its frame stands left of the text.
        EXPECT_NE(at(fieldX[field] - 2, 40), at(fieldX[field] - 2, 54));
    }
}

// The list of sample files shows a screenful around the highlighted file,
// which is framed, with the row's own sample marked and where the
// highlight stands among all.
TEST_F(RenderTest, TheSampleListShowsTheScreenfulOfTheHighlightedFile)
{
    Engine& engine = sequencer->engine;
    std::vector<std::string> files;
    for (int n = 1; n <= 20; ++n)
        files.push_back("kit/take " + std::to_string(100 + n) + ".wav");
    files[15] = engine.soundTable()[1].sample;
    engine.setSampleFiles(files);
    engine.setView(View::SoundPage);
    engine.setSoundPagePlace(1, SoundPage::Sample);
    engine.press(ButtonSoundPen);
    ASSERT_TRUE(engine.soundPage().browsing());
    ASSERT_EQ(engine.soundPage().highlighted(), 15u) << "the list opens on the row's own sample";
    engine.press(ButtonDown);
    sequencer->clearScreen();
    sequencer->drawSoundPage();
    expectTextAt(3, 2, "SAMPLE FOR SOUND 2");
    expectTextAt(8, 18, "17/20");
    // The second screenful: files 15 to 20, the row's own third.
    expectTextAt(8, 34, files[14]);
    expectTextAt(1, 48, "*");
    expectTextAt(8, 48, files[15]);
    expectTextAt(8, 62, files[16]);
    const Rgb background = at(319, 239);
    EXPECT_NE(at(6, 70), background) << "the highlighted file's frame";
    EXPECT_EQ(at(6, 40), background);
    EXPECT_EQ(at(8, 34 + 14 * 6), background) << "nothing after the last file";
}

// A sound that only a loaded song holds is drawn in its own colour too.
// Every note there is stands right of the widest status text, inside the
// screen, and the status text stays whole beside it.
TEST_F(RenderTest, NotesStandRightOfTheStatusText)
{
    Engine& engine = sequencer->engine;
    setMode(engine, Running);
    engine.setGeneration(4294967294u);
    const std::string status = sequencer->statusText();
    const int statusEnd = 4 + textWidth(fontHandle.font, status.c_str());
    std::vector<std::string> notes{"nothing to undo", "nothing to redo"};
    for (int kind = 0; kind <= static_cast<int>(EditKind::StampPattern); ++kind) {
        notes.push_back(std::string("undo: ") + editName(static_cast<EditKind>(kind)));
        notes.push_back(std::string("redo: ") + editName(static_cast<EditKind>(kind)));
    }
    for (int level = 0; level <= Sequencer::fullVolume; ++level)
        notes.push_back("volume: " + std::to_string(level));
    for (const std::string& note : notes) {
        SCOPED_TRACE(note);
        const int x = 316 - textWidth(fontHandle.font, note.c_str());
        EXPECT_GE(x, statusEnd + 6) << "the note meets the status text";
        sequencer->status.say(note);
        drawFrame();
        expectTextAt(x, 227, note);
        expectTextAt(4, 227, status);
    }
}

// A note stays noteDuration milliseconds from the first frame that shows
// it; a new one starts the time again, also across the clock's wrap.
TEST_F(RenderTest, ANoteGoesAfterItsTime)
{
    // Whether anything but the band's colour lies right of the status text.
    const auto noteDrawn = [&] {
        const Rgb background = at(0, 239);
        for (int y = 225; y < 240; ++y)
            for (int x = 200; x < 320; ++x)
                if (at(x, y) != background)
                    return true;
        return false;
    };
    const auto drawAt = [&](Uint32 now) {
        sequencer->clearScreen();
        sequencer->drawNote(now);
        return noteDrawn();
    };
    ASSERT_EQ(Sequencer::noteDuration, 1500u);
    EXPECT_FALSE(drawAt(1000)) << "a note before any press";
    sequencer->engine.undo();
    EXPECT_TRUE(drawAt(5000));
    EXPECT_TRUE(drawAt(6499));
    EXPECT_FALSE(drawAt(6500));
    sequencer->setVolume(5);
    EXPECT_TRUE(drawAt(7000));
    sequencer->setVolume(6);
    EXPECT_TRUE(drawAt(8000));
    EXPECT_TRUE(drawAt(9499));
    EXPECT_FALSE(drawAt(9500));
    sequencer->engine.redo();
    EXPECT_TRUE(drawAt(0xFFFFFF00u));
    EXPECT_TRUE(drawAt(0x100u));
    EXPECT_FALSE(drawAt(0x600u));
}

TEST_F(RenderTest, SoundUnderDeadCellShowsWholeSquareAndUnderLivingCellOnlyItsFrame)
{
    Song song;
    song.table.push_back(SoundCell{sequencer->engine.palette()[4].color, "gone.wav"});
    song.sounds[5][14] = 1;  // dead cell: square at (112, 56)
    sequencer->engine.applySong(song);
    placeSound(5, 10, 2);  // dead cell: square at (80, 56)
    placeSound(5, 12, 6);  // living cell: square at (96, 56)
    sequencer->engine.setCell(5, 12, 1);
    sequencer->engine.setCell(25, 39, 1);  // living cell without sound, last grid square (312, 216)
    drawFrame();

    SDL_Surface* cell = display->image("cell");
    SDL_Surface* dead = paletteImage(2);
    SDL_Surface* living = paletteImage(6);
    expectImageAt(dead, 80, 56);
    expectImageAt(paletteImage(4), 112, 56);

    expectImageAt(cell, 97, 57, 0, 0, 6, 6);
    expectImageAt(living, 96, 56, 0, 0, 8, 1);
    expectImageAt(living, 96, 63, 0, 7, 8, 1);
    expectImageAt(living, 96, 56, 0, 0, 1, 8);
    expectImageAt(living, 103, 56, 7, 0, 1, 8);

    Rgb background = at(160, 120);
    expectImageAt(cell, 313, 217, 0, 0, 6, 6);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(at(312 + i, 216), background);
        EXPECT_EQ(at(312, 216 + i), background);
        EXPECT_EQ(at(319, 216 + i), background);
        EXPECT_EQ(at(312 + i, 223), background);
    }
}

TEST_F(RenderTest, GridCursorSitsOnItsCellAndIsKeyedMagenta)
{
    struct Case {
        uint8_t column;
        uint8_t row;
        int x;
        int y;
    };
    const Case cases[] = {{0, 0, 0, 16}, {39, 25, 312, 216}, {5, 3, 40, 40}};
    SDL_Surface* cursor = display->image("cursor");
    for (const Case& c : cases) {
        SDL_SetColorKey(cursor, 0, 0);
        sequencer->engine.setCursor(c.row, c.column);
        drawFrame();
        sequencer->drawCursor();
        EXPECT_TRUE(cursor->flags & SDL_SRCCOLORKEY);
        EXPECT_EQ(cursor->format->colorkey, SDL_MapRGB(cursor->format, 255, 0, 255));
        expectCursorAt(c.x, c.y);
    }
}

TEST_F(RenderTest, PaletteShowsEverySwatchWithCursorAndNameOnTheSelectedOne)
{
    sequencer->drawCursor();  // keys the cursor, as every frame before the palette is seen
    for (uint32_t selected : {0u, 7u}) {
        sequencer->engine.setSelectedSound(selected);
        drawFrame();
        for (uint32_t k = 0; k < 8; ++k) {
            SDL_Surface* swatch = paletteImage(k);
            if (k == selected) {
                expectCursorAt(2 + 10 * k, 3, swatch);
            } else {
                expectImageAt(swatch, 2 + 10 * k, 3);
            }
        }
        expectTextAt(90, 3, sequencer->engine.palette()[selected].sample);
    }
}

TEST_F(RenderTest, MenuPanelHasItsEdgesCursorTitleAndEntries)
{
    setColor("foreground", "1", "250", "3");
    const Rgb foreground{1, 250, 3};
    SDL_Surface* panel = display->image("pattern_menu");
    ASSERT_NE(panel, nullptr);
    SDL_SetAlpha(panel, SDL_SRCALPHA, 255);  // opaque, so its pixels can be read back
    sequencer->drawCursor();
    setMode(sequencer->engine, Running);
    setMode(sequencer->engine, Menu);

    for (int item : {0, Engine::menuEntryCount() - 1}) {
        sequencer->engine.setMenuItem(item);
        drawFrame();
        sequencer->drawMenuPanel();

        expectCursorAt(57, 21 + 11 * item);
        for (int y : {17, 17 + panel->h - 1}) {
            EXPECT_EQ(at(50, y), foreground) << "left edge at y " << y;
            EXPECT_EQ(at(269, y), foreground) << "right edge at y " << y;
        }
        // The last entry's text, "exit program!", stands wholly above it.
        for (int x : {50, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 50 + panel->w - 1}) {
            EXPECT_EQ(at(x, 207), foreground) << "bottom edge at x " << x;
        }
        EXPECT_EQ(at(52, 19), pixelAt(panel, 2, 2));
        EXPECT_EQ(at(260, 30), pixelAt(panel, 210, 13));
        expectTextAt(232, 20, "MENU");
        for (int i = 0; i < Engine::menuEntryCount(); ++i) {
            expectTextAt(70, 20 + 11 * i, sequencer->engine.menuLabel(i));
        }
        expectTextAt(4, 227, "RUNNING - GENERATION 0000000001");
    }
}

namespace {

// A picture of the given size in the format of like, each pixel its own
// colour; with keyed, some pixels are magenta and the picture is keyed on it.
SDL_Surface* makePicture(SDL_Surface* like, int w, int h, bool keyed)
{
    const SDL_PixelFormat* f = like->format;
    SDL_Surface* picture =
        SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Uint32 colour = (keyed && (x + y) % 3 == 0)
                                ? SDL_MapRGB(picture->format, 255, 0, 255)
                                : SDL_MapRGB(picture->format, 20 * x, 20 * y, 100 + 10 * (x ^ y));
            SDL_Rect dot{static_cast<Sint16>(x), static_cast<Sint16>(y), 1, 1};
            SDL_FillRect(picture, &dot, colour);
        }
    }
    if (keyed) {
        SDL_SetColorKey(picture, SDL_SRCCOLORKEY, SDL_MapRGB(picture->format, 255, 0, 255));
    }
    return picture;
}

}  // namespace

// Pictures in the screen's own 32-bit format are copied straight into it;
// any other screen gets them through SDL's blit. Both must show the same
// frame: the same board drawn onto a screen in the pictures' format and onto
// 32-bit (other byte order) and 24-bit screens agrees in every pixel, with
// pictures keyed or not, cut by the screen's edges or by a clip rectangle.
TEST_F(RenderTest, DirectCopyDrawsWhatSdlDraws)
{
    Engine& engine = sequencer->engine;
    for (uint32_t r = 0; r < engine.rows(); ++r) {
        for (uint32_t c = 0; c < engine.cols(); ++c) {
            engine.setCell(r, c, (r + 2 * c) % 3 != 0);
            if ((r * c) % 5 != 1) {
                placeSound(r, c, (r + c) % 8);
            }
        }
    }
    engine.setCursor(25, 39);
    engine.setSelectedSound(3);
    sequencer->drawCursor();  // keys the cursor, as every frame before the palette is seen

    SDL_Surface* shown = screen();
    SDL_Surface* cell = display->images["cell"];
    SDL_Surface* color01 = display->colorImages["color01"];
    SDL_Surface* color02 = display->colorImages["color02"];
    // Precondition for the direct copy: the shipped pictures are in the
    // screen's format.
    ASSERT_EQ(cell->format->BytesPerPixel, 4);
    ASSERT_EQ(cell->format->Rmask, shown->format->Rmask);
    ASSERT_EQ(cell->format->Bmask, shown->format->Bmask);
    ASSERT_EQ(color01->format->Amask, shown->format->Amask);

    SDL_Surface* big = makePicture(cell, 9, 11, false);
    SDL_Surface* keyed = makePicture(cell, 8, 8, true);
    SDL_Surface* wide = makePicture(cell, 13, 10, false);
    struct Case {
        const char* what;
        SDL_Surface* cell;
        SDL_Surface* color01;
        SDL_Surface* color02;
        SDL_Rect clip;
    };
    const Case cases[] = {
        {"shipped pictures", cell, color01, color02, {0, 0, 320, 240}},
        {"keyed colour picture", cell, color01, keyed, {0, 0, 320, 240}},
        {"pictures cut by the screen's right and bottom edges", big, wide, color02, {0, 0, 320, 240}},
        {"clip rectangle through cells", big, wide, keyed, {9, 25, 294, 182}},
    };
    const Uint32 otherOrder[] = {0x000000FF, 0x0000FF00, 0x00FF0000};
    SDL_Surface* references[] = {
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, otherOrder[0], otherOrder[1], otherOrder[2], 0),
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0),
    };
    SDL_Surface* direct = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, shown->format->Rmask,
                                               shown->format->Gmask, shown->format->Bmask,
                                               shown->format->Amask);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        display->images["cell"] = c.cell;
        display->colorImages["color01"] = c.color01;
        display->colorImages["color02"] = c.color02;
        auto draw = [&](SDL_Surface* target) {
            display->screen = target;
            // What lies outside the clip rectangle must stay as it was.
            SDL_SetClipRect(target, nullptr);
            SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 1, 2, 3));
            SDL_Rect clip = c.clip;
            SDL_SetClipRect(target, &clip);
            sequencer->clearScreen();
            sequencer->drawBoard();
            sequencer->drawCursor();
        };
        draw(direct);
        for (SDL_Surface* reference : references) {
            draw(reference);
            int differing = 0;
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 320; ++x) {
                    if (pixelAt(direct, x, y) != pixelAt(reference, x, y) && differing++ == 0) {
                        ADD_FAILURE() << "first difference at " << x << "," << y << " on the "
                                      << int(reference->format->BitsPerPixel) << "-bit screen";
                    }
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }

    display->screen = shown;
    display->images["cell"] = cell;
    display->colorImages["color01"] = color01;
    display->colorImages["color02"] = color02;
    for (SDL_Surface* surface : {big, keyed, wide, direct, references[0], references[1]}) {
        SDL_FreeSurface(surface);
    }
}
