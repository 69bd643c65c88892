#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "config/Config.h"

namespace fs = std::filesystem;

namespace {

const fs::path assets = fs::path(GLIDERBEAT_SOURCE_DIR) / "assets";
// The icons are for the desktop package only, so they live outside the run
// directory.
const fs::path desktop = fs::path(GLIDERBEAT_SOURCE_DIR) / "desktop";

// Where the committed copy of a file the generator writes lies.
fs::path committedCopy(const fs::path& relative)
{
    return *relative.begin() == "icons" ? desktop / relative : assets / relative;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names of the files under assets/dir whose name ends with extension.
std::vector<std::string> committed(const std::string& dir, const std::string& extension)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(assets / dir))
        if (entry.path().extension() == extension)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct PictureSize {
    const char* name;
    int width;
    int height;
};

const PictureSize pictures[] = {
    {"cell_8.bmp", 8, 8},    {"cursor.bmp", 8, 8},    {"sound01.bmp", 8, 8},  {"sound02.bmp", 8, 8},
    {"sound03.bmp", 8, 8},   {"sound04.bmp", 8, 8},   {"sound05.bmp", 8, 8},  {"sound06.bmp", 8, 8},
    {"sound07.bmp", 8, 8},   {"sound08.bmp", 8, 8},   {"pmenu.bmp", 220, 191}, {"menu.bmp", 320, 15},
    {"status.bmp", 320, 15},
};

Uint32 pixelAt(SDL_Surface* surface, int x, int y)
{
    return static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
}

class AssetsTest : public testing::Test {
protected:
    void TearDown() override { SDL_Quit(); }
};

}  // namespace

// Every committed picture and sample is exactly what the generator makes
// today, and the generator makes nothing that is not committed.
TEST_F(AssetsTest, GeneratorRemakesTheCommittedFilesByteForByte)
{
    char pattern[] = "/tmp/gliderbeat-assets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path out = pattern;
    const std::string command = std::string(GLIDERBEAT_LAUNCHER) + " '" + GLIDERBEAT_MAKE_ASSETS +
                                "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::set<fs::path> generated;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), out);
        generated.insert(relative);
        EXPECT_TRUE(readAll(entry.path()) == readAll(committedCopy(relative))) << relative << " differs";
    }
    std::set<fs::path> expected;
    for (const auto& name : committed("data", ".bmp"))
        expected.insert(fs::path("data") / name);
    for (const auto& name : committed("samples", ".wav"))
        expected.insert(fs::path("samples") / name);
    for (const auto& entry : fs::recursive_directory_iterator(desktop / "icons"))
        if (entry.is_regular_file())
            expected.insert(fs::relative(entry.path(), desktop));
    EXPECT_EQ(generated, expected);
    fs::remove_all(out);
}

// The pictures load as 32-bit pictures at the sizes the layout is built
// around. (Whether a library gives them an alpha channel does not matter:
// the Display converts them to the screen's format.)
TEST_F(AssetsTest, PicturesLoadAtTheirSizes)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        SDL_Surface* surface = SDL_LoadBMP((assets / "data" / picture.name).c_str());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->w, picture.width);
        EXPECT_EQ(surface->h, picture.height);
        EXPECT_EQ(surface->format->BitsPerPixel, 32);
        EXPECT_EQ(surface->format->Rmask, 0xFF0000u);
        EXPECT_EQ(surface->format->Gmask, 0x00FF00u);
        EXPECT_EQ(surface->format->Bmask, 0x0000FFu);
        SDL_FreeSurface(surface);
    }
}

// The icons are written without a PNG library, so a real decoder (netpbm's,
// on libpng) reads them back: the right size, a transparent corner and an
// opaque middle.
TEST_F(AssetsTest, IconsDecodeAtTheirSizes)
{
    if (std::system("command -v pngtopam >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs netpbm (tools/install-dependencies.sh)";
    char pattern[] = "/tmp/gliderbeat-icon-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path decoded = fs::path(pattern) / "icon.pam";
    for (int size : {48, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        SCOPED_TRACE(name);
        const fs::path icon = desktop / "icons" / "hicolor" / name / "apps" / "gliderbeat.png";
        const std::string command = "pngtopam -alphapam '" + icon.string() + "' > '" + decoded.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string pam = readAll(decoded);
        const std::string header = "P7\nWIDTH " + std::to_string(size) + "\nHEIGHT " + std::to_string(size) +
                                   "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        ASSERT_EQ(pam.substr(0, header.size()), header);
        ASSERT_EQ(pam.size(), header.size() + std::size_t(size) * size * 4);
        const auto alpha = [&](int x, int y) { return std::uint8_t(pam[header.size() + (y * size + x) * 4 + 3]); };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size - 1, size - 1), 0);
        EXPECT_EQ(alpha(size / 2, size / 2), 255);
    }
    fs::remove_all(pattern);
}

// The cursor is keyed by magenta: it must keep a see-through middle and an
// opaque outline.
TEST_F(AssetsTest, CursorHasAnOutlineAroundAMagentaMiddle)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    SDL_Surface* cursor = SDL_LoadBMP((assets / "data" / "cursor.bmp").c_str());
    ASSERT_NE(cursor, nullptr);
    const Uint32 magenta = SDL_MapRGB(cursor->format, 255, 0, 255);
    EXPECT_EQ(pixelAt(cursor, 4, 4), magenta);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(pixelAt(cursor, i, 0), magenta) << i;
        EXPECT_NE(pixelAt(cursor, 0, i), magenta) << i;
        EXPECT_NE(pixelAt(cursor, i, 7), magenta) << i;
        EXPECT_NE(pixelAt(cursor, 7, i), magenta) << i;
    }
    SDL_FreeSurface(cursor);
}

// Under a living cell only the one-pixel rim of a sound picture shows, so
// the eight rims must differ from each other and from the background.
TEST_F(AssetsTest, SoundRimsAreDistinct)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    Config config((assets / "config.ini").string());
    ASSERT_EQ(config.load().error(), "");
    std::set<Uint32> rims;
    for (int k = 1; k <= 8; ++k) {
        const std::string name = "sound0" + std::to_string(k) + ".bmp";
        SDL_Surface* sound = SDL_LoadBMP((assets / "data" / name).c_str());
        ASSERT_NE(sound, nullptr) << name;
        const Uint32 rim = pixelAt(sound, 0, 0);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(pixelAt(sound, i, 0), rim) << name;
            EXPECT_EQ(pixelAt(sound, 0, i), rim) << name;
            EXPECT_EQ(pixelAt(sound, i, 7), rim) << name;
            EXPECT_EQ(pixelAt(sound, 7, i), rim) << name;
        }
        rims.insert(rim);
        EXPECT_NE(rim, SDL_MapRGB(sound->format, config.getInt("background.r"), config.getInt("background.g"),
                                  config.getInt("background.b")))
            << name;
        SDL_FreeSurface(sound);
    }
    EXPECT_EQ(rims.size(), 8u);
}

// The eight samples decode with the real mixer at the program's settings,
// are short enough to retrigger every generation, and are audible on their
// own; whether they leave room for the mix is tested on the mix itself.
TEST_F(AssetsTest, SamplesLoadShortAndModerate)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(48000, AUDIO_S16LSB, 2, 1024), 0);
    const std::vector<std::string> names = committed("samples", ".wav");
    ASSERT_EQ(names.size(), 8u);
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        // Sorted byte by byte, the names give the palette order.
        EXPECT_EQ(names[k][0], char('1' + k));
        Mix_Chunk* chunk = Mix_LoadWAV((assets / "samples" / names[k]).c_str());
        ASSERT_NE(chunk, nullptr);
        const std::size_t frames = chunk->alen / 4;
        EXPECT_LE(frames, 48000u * 3 / 10);
        const Sint16* data = reinterpret_cast<const Sint16*>(chunk->abuf);
        int peak = 0;
        for (std::size_t i = 0; i < frames * 2; ++i)
            peak = std::max(peak, std::abs(int(data[i])));
        EXPECT_LE(peak, 32767 / 2 + 1000);  // about -6 dBFS at most
        EXPECT_GE(peak, 32767 / 10);        // and clearly audible
        Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
}

// The share of a mono 16-bit WAV's energy that lies above hz, over its
// first 2048 frames (a plain DFT), and the file's rate.
double shareAbove(const fs::path& path, double hz, uint32_t& rate)
{
    const std::string bytes = readAll(path);
    rate = 0;
    if (bytes.size() < 44)
        return 0;
    for (int k = 0; k < 4; ++k)
        rate |= uint32_t(uint8_t(bytes[24 + k])) << (8 * k);
    std::vector<double> wave;
    for (size_t at = 44; at + 1 < bytes.size() && wave.size() < 2048; at += 2)
        wave.push_back(int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8)));
    const size_t n = wave.size();
    double all = 0;
    double above = 0;
    for (size_t bin = 1; bin < n / 2; ++bin) {
        double re = 0;
        double im = 0;
        for (size_t f = 0; f < n; ++f) {
            re += wave[f] * std::cos(2 * M_PI * double(bin * f % n) / double(n));
            im -= wave[f] * std::sin(2 * M_PI * double(bin * f % n) / double(n));
        }
        const double energy = re * re + im * im;
        all += energy;
        if (double(bin) * rate / double(n) > hz)
            above += energy;
    }
    return all > 0 ? above / all : 0;
}

// The samples are made at the engine's shipped rate, and the hats and the
// clap keep what lies above 11 kHz, which the older rate could not hold;
// the kick has next to nothing there.
TEST_F(AssetsTest, HatAndClapKeepTheirHighs)
{
    const struct {
        const char* name;
        double least;
        double most;
    } cases[] = {
        {"3-hat.wav", 0.3, 1},
        {"4-clap.wav", 0.01, 1},
        {"1-kick.wav", 0, 0.001},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        uint32_t rate = 0;
        const double share = shareAbove(assets / "samples" / test.name, 11025, rate);
        EXPECT_EQ(rate, 48000u);
        EXPECT_GE(share, test.least);
        EXPECT_LE(share, test.most);
    }
}

// The settings file names every key the program reads, with a look that
// works: visible text that is neither the sheet's transparent black nor its
// marker magenta, a translucent panel, and a font size whose lines fit the
// 15-pixel bands and the longest texts fit their places.
TEST_F(AssetsTest, ConfigurationGivesReadableText)
{
    Config config((assets / "config.ini").string());
    ASSERT_EQ(config.load().error(), "");
    const char* keys[] = {"font.name",    "font.size",    "font.bold",    "font.italic",  "font.r",
                          "font.g",       "font.b",       "menu.a",       "background.r", "background.g",
                          "background.b", "foreground.r", "foreground.g", "foreground.b", "frame.delay",
                          "window.scale", "loop.start",   "voices.mode",  "master.level", "random.seed",
                          "midi.out",     "midi.in",      "midi.connect", "ghosts",       "start.song",
                          "audio.rate",   "audio.out",    "audio.connect", "link"};
    for (const char* key : keys)
        EXPECT_EQ(config.entries.count(key), 1u) << key;
    EXPECT_EQ(config.entries.size(), std::size(keys));
    // Automatic, since the same run directory goes onto the handheld.
    EXPECT_EQ(config.getInt("window.scale"), 0);
    EXPECT_EQ(config.getString("voices.mode"), "tracks");
    // No MIDI until the user asks for it.
    EXPECT_EQ(config.getString("midi.out"), "off");
    EXPECT_EQ(config.getString("midi.in"), "off");
    // No session on the network until the user asks for it.
    EXPECT_EQ(config.getInt("link"), 0);
    // A musician finds the song left at the last quit, a newcomer music.
    EXPECT_EQ(config.getString("start.song"), "last");
    // Hats and cymbals keep what lies above 11 kHz.
    EXPECT_EQ(config.getInt("audio.rate"), 48000);
    // Sound through JACK only when the user asks for it.
    EXPECT_EQ(config.getString("audio.out"), "sdl");
    EXPECT_EQ(config.getString("audio.connect"), "");

    const int r = config.getInt("font.r"), g = config.getInt("font.g"), b = config.getInt("font.b");
    EXPECT_GT(r + g + b, 3 * 128);
    EXPECT_FALSE(r == 255 && g == 0 && b == 255);
    EXPECT_GT(config.getInt("menu.a"), 100);
    EXPECT_LT(config.getInt("menu.a"), 255);

    ASSERT_EQ(TTF_Init(), 0);
    const fs::path fontPath = assets / "data" / config.getString("font.name");
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), config.getInt("font.size"));
    ASSERT_NE(font, nullptr) << fontPath;
    SDL_Surface* glyph = TTF_RenderText_Shaded(font, "!", SDL_Color{255, 255, 255, 0}, SDL_Color{0, 0, 0, 0});
    ASSERT_NE(glyph, nullptr);
    // Drawn text is one row shorter than the glyph; it starts 3 rows into a
    // 15-row band.
    EXPECT_LE(glyph->h - 1, 12);
    SDL_FreeSurface(glyph);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeText(font, "RUNNING - GENERATION 0000000001", &w, &h), 0);
    EXPECT_LE(4 + w, 320);
    ASSERT_EQ(TTF_SizeText(font, "randomize sounds", &w, &h), 0);
    EXPECT_LE(70 + w, 269);
    TTF_CloseFont(font);
    TTF_Quit();
}
