// Remakes the pictures and samples of the run directory and the desktop
// icons, byte for byte:
//   make_assets OUTPUT_DIR
// writes OUTPUT_DIR/data/*.bmp, OUTPUT_DIR/samples/*.wav and
// OUTPUT_DIR/icons/hicolor/SIZExSIZE/apps/gliderbeat.png. Everything is
// computed here, with no library beyond the standard one, so the committed
// files can be checked against a fresh run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r, g, b;
};

// Shared with config.ini, so the pictures sit well on the screen they fill.
const Rgb background{18, 22, 36};
const Rgb foreground{92, 116, 168};
const Rgb magenta{255, 0, 255};

// The engine's shipped rate, so that the hats and the clap keep what lies
// above 11 kHz; an engine at another rate converts them as it loads them.
const int sampleRate = 48000;
const double pi = 3.14159265358979323846;

// An RGB picture, row 0 at the top.
class Picture {
public:
    Picture(int w, int h, Rgb color)
        : width(w), height(h), pixels(std::size_t(w) * h, color)
    {
    }

    void fill(int x, int y, int w, int h, Rgb color)
    {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                pixels[std::size_t(row) * width + col] = color;
    }

    // A one-pixel rectangle outline.
    void frame(int x, int y, int w, int h, Rgb color)
    {
        fill(x, y, w, 1, color);
        fill(x, y + h - 1, w, 1, color);
        fill(x, y, 1, h, color);
        fill(x + w - 1, y, 1, h, color);
    }

    Rgb at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

    int width;
    int height;
    std::vector<Rgb> pixels;
};

void putU16(Bytes& out, std::uint32_t value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void putU32(Bytes& out, std::uint32_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

void putTag(Bytes& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Returns false when the file cannot be written completely.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (file)
        return true;
    std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
    return false;
}

// An uncompressed 32-bit BMP: blue, green, red, 0 per pixel, rows bottom-up.
// Without colour masks in the file, SDL 1.2.15 loads it with the screen's
// own masks (red 0xFF0000, green 0xFF00, blue 0xFF, no alpha). Libraries
// built on SDL2 read the fourth byte as alpha; the program converts every
// picture to the screen's format, which drops it.
Bytes encodeBmp(const Picture& picture)
{
    const std::uint32_t headerSize = 14 + 40;
    const std::uint32_t imageSize = std::uint32_t(picture.width) * picture.height * 4;
    Bytes out;
    out.insert(out.end(), {'B', 'M'});
    putU32(out, headerSize + imageSize);
    putU32(out, 0);
    putU32(out, headerSize);
    putU32(out, 40);
    putU32(out, std::uint32_t(picture.width));
    putU32(out, std::uint32_t(picture.height));
    putU16(out, 1);
    putU16(out, 32);
    putU32(out, 0); // no compression
    putU32(out, imageSize);
    putU32(out, 2835); // 72 dpi
    putU32(out, 2835);
    putU32(out, 0);
    putU32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            out.insert(out.end(), {c.b, c.g, c.r, 0});
        }
    }
    return out;
}

void putU32BigEndian(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((value >> shift) & 0xFF);
}

// The CRC-32 that PNG puts after every chunk.
std::uint32_t crc32(const Bytes& bytes, std::size_t from)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(const Bytes& bytes)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void putPngChunk(Bytes& out, const char* type, const Bytes& data)
{
    putU32BigEndian(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    putTag(out, type);
    out.insert(out.end(), data.begin(), data.end());
    putU32BigEndian(out, crc32(out, start));
}

// A zlib stream of stored deflate blocks: no compression, so that no
// compressor and no compressor's version can change a byte of the result.
Bytes storedZlib(const Bytes& raw)
{
    const std::size_t blockSize = 65535;
    Bytes out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(blockSize, raw.size() - at);
        out.push_back(at + length == raw.size() ? 1 : 0); // last block?
        putU16(out, std::uint32_t(length));
        putU16(out, std::uint32_t(~length & 0xFFFF));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + length));
        at += length;
    } while (at < raw.size());
    putU32BigEndian(out, adler32(raw));
    return out;
}

// An 8-bit RGBA PNG: the picture's colours with the given opacity per pixel.
Bytes encodePng(const Picture& picture, const std::vector<std::uint8_t>& alpha)
{
    Bytes header;
    putU32BigEndian(header, std::uint32_t(picture.width));
    putU32BigEndian(header, std::uint32_t(picture.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // depth, RGBA, deflate, no filter, no interlace
    Bytes raw;
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0); // the row's filter: none
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            raw.insert(raw.end(), {c.r, c.g, c.b, alpha[std::size_t(y) * picture.width + x]});
        }
    }
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putPngChunk(out, "IHDR", header);
    putPngChunk(out, "IDAT", storedZlib(raw));
    putPngChunk(out, "IEND", {});
    return out;
}

// Mono 16-bit PCM at sampleRate.
Bytes encodeWav(const std::vector<std::int16_t>& samples)
{
    const std::uint32_t dataSize = std::uint32_t(samples.size()) * 2;
    Bytes out;
    putTag(out, "RIFF");
    putU32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1); // PCM
    putU16(out, 1); // mono
    putU32(out, sampleRate);
    putU32(out, sampleRate * 2);
    putU16(out, 2);
    putU16(out, 16);
    putTag(out, "data");
    putU32(out, dataSize);
    for (std::int16_t s : samples)
        putU16(out, std::uint16_t(s));
    return out;
}

Rgb scale(Rgb c, double f)
{
    auto channel = [f](std::uint8_t v) { return std::uint8_t(std::clamp(std::lround(v * f), 0L, 255L)); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

Rgb mix(Rgb a, Rgb b, double t)
{
    auto channel = [t](std::uint8_t x, std::uint8_t y) { return std::uint8_t(std::lround(x + (y - x) * t)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// Only the top-left 6x6 is drawn, inset one pixel in its grid square, so
// the bevel lives there; the rest repeats the background.
Picture makeCell()
{
    const Rgb body{206, 226, 236};
    Picture cell(8, 8, background);
    cell.fill(0, 0, 6, 6, body);
    cell.fill(0, 5, 6, 1, {132, 156, 180});
    cell.fill(5, 0, 1, 6, {132, 156, 180});
    cell.fill(0, 0, 5, 1, {255, 255, 255});
    cell.fill(0, 0, 1, 5, {255, 255, 255});
    return cell;
}

// White outer ring over the grid lines, dark inner ring over a living
// cell's edge, so the cursor reads on dark and light squares alike.
Picture makeCursor()
{
    Picture cursor(8, 8, magenta);
    cursor.frame(0, 0, 8, 8, {255, 255, 255});
    cursor.frame(1, 1, 6, 6, {0, 0, 0});
    return cursor;
}

// The outer ring carries the full colour, since it is all that stays visible
// around a living cell; a darker centre keeps neighbouring sounds apart.
Picture makeSound(Rgb color)
{
    Picture sound(8, 8, color);
    sound.fill(1, 1, 6, 6, scale(color, 0.55));
    sound.fill(1, 1, 5, 1, scale(color, 0.8));
    sound.fill(1, 1, 1, 5, scale(color, 0.8));
    return sound;
}

const std::vector<Rgb> soundColors{
    {236, 64, 64},   // red
    {247, 150, 40},  // orange
    {240, 224, 56},  // yellow
    {84, 206, 84},   // green
    {48, 206, 224},  // cyan
    {96, 136, 255},  // blue
    {172, 96, 240},  // violet
    {246, 112, 190}, // pink
};

// The menu panel: a vertical gradient, a header band behind "MENU" and a
// faint stripe behind every other entry line (entries are 15 pixels apart
// from y 23 of the panel). The program adds the left, right and bottom edges.
Picture makeMenuPanel()
{
    Picture panel(220, 191, background);
    const Rgb top{40, 48, 76};
    const Rgb bottom{22, 26, 44};
    for (int y = 0; y < panel.height; ++y)
        panel.fill(0, y, panel.width, 1, mix(top, bottom, double(y) / (panel.height - 1)));
    panel.fill(0, 0, panel.width, 21, {52, 64, 100});
    panel.fill(0, 0, panel.width, 1, foreground);
    panel.fill(0, 21, panel.width, 1, foreground);
    for (int entry = 1; entry < 10; entry += 2)
        for (int y = 23 + 15 * entry; y < 38 + 15 * entry; ++y)
            panel.fill(1, y, panel.width - 2, 1, scale(panel.at(1, y), 1.18));
    return panel;
}

// Loaded by the program but never drawn: a plain band with its line.
Picture makeBand(int lineY)
{
    Picture band(320, 15, background);
    band.fill(0, lineY, 320, 1, foreground);
    return band;
}

// How much of each pixel a square of the given size with rounded corners
// covers, as PNG opacity: 16 points per pixel are tested in whole eighths of
// a pixel, so the edge is smooth and the result exact on every machine.
std::vector<std::uint8_t> roundedSquare(int size, int radius)
{
    std::vector<std::uint8_t> alpha;
    const long r = 8L * radius;
    const long low = r, high = 8L * size - r;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    const long px = 8L * x + 2 * i + 1, py = 8L * y + 2 * j + 1;
                    const long dx = std::max({0L, low - px, px - high});
                    const long dy = std::max({0L, low - py, py - high});
                    inside += dx * dx + dy * dy <= r * r;
                }
            }
            alpha.push_back(std::uint8_t((inside * 255 + 8) / 16));
        }
    }
    return alpha;
}

// The desktop icon: a glider of five living cells, each in one of the sound
// colours, on a tile of the screen's background. Every size is drawn from
// the same proportions, so the small icon and the large one match.
Picture makeIcon(int size)
{
    Picture icon(size, size, background);
    const int pitch = size / 4;
    const int margin = (size - 3 * pitch) / 2;
    const int gap = std::max(2, pitch / 5);
    const int bevel = std::max(1, pitch / 10);
    const Rgb line = mix(background, foreground, 0.35);
    for (int k = 0; k <= 3; ++k) {
        const int at = margin + k * pitch - gap / 2;
        icon.fill(margin - gap / 2, at, 3 * pitch + 1, 1, line);
        icon.fill(at, margin - gap / 2, 1, 3 * pitch + 1, line);
    }
    const int glider[][2] = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int k = 0; k < 5; ++k) {
        const Rgb color = soundColors[std::size_t(k)];
        const int x = margin + glider[k][0] * pitch;
        const int y = margin + glider[k][1] * pitch;
        const int side = pitch - gap;
        icon.fill(x, y, side, side, color);
        icon.fill(x, y + side - bevel, side, bevel, scale(color, 0.6));
        icon.fill(x + side - bevel, y, bevel, side, scale(color, 0.6));
        icon.fill(x, y, side - bevel, bevel, mix(color, {255, 255, 255}, 0.5));
        icon.fill(x, y, bevel, side - bevel, mix(color, {255, 255, 255}, 0.5));
    }
    return icon;
}

// Fixed-seed xorshift, so the noise of the drums is the same on every run.
class Noise {
public:
    // Uniform in [-1, 1).
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state = 0x9E3779B9u;
};

std::vector<double> silence(double seconds)
{
    return std::vector<double>(std::size_t(seconds * sampleRate), 0.0);
}

// Ends every sample with a short ramp so no voice stops with a click.
void fadeOut(std::vector<double>& wave, double seconds)
{
    const std::size_t n = std::min(wave.size(), std::size_t(seconds * sampleRate));
    for (std::size_t i = 0; i < n; ++i)
        wave[wave.size() - 1 - i] *= double(i) / n;
}

// Scales to the given peak in dBFS and rounds to 16 bits.
std::vector<std::int16_t> quantize(std::vector<double> wave, double peakDb)
{
    fadeOut(wave, 0.01);
    double peak = 0;
    for (double v : wave)
        peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0 ? 32767.0 * std::pow(10.0, peakDb / 20) / peak : 0;
    std::vector<std::int16_t> out;
    for (double v : wave)
        out.push_back(std::int16_t(std::lround(v * gain)));
    return out;
}

std::vector<double> kick()
{
    std::vector<double> wave = silence(0.28);
    double phase = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / sampleRate;
        phase += 2 * pi * (45 + 110 * std::exp(-t / 0.03)) / sampleRate;
        const double click = std::exp(-t / 0.002) * 0.4;
        wave[i] = std::sin(phase) * std::exp(-t / 0.09) + click * std::sin(phase * 7);
    }
    return wave;
}

std::vector<double> snare()
{
    std::vector<double> wave = silence(0.22);
    Noise noise;
    double previous = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double n = noise.next();
        const double bright = n - 0.5 * previous; // tilt the noise upwards
        previous = n;
        const double body = std::sin(2 * pi * 185 * t) * std::exp(-t / 0.04);
        wave[i] = 0.7 * body + bright * std::exp(-t / 0.055);
    }
    return wave;
}

std::vector<double> hat()
{
    std::vector<double> wave = silence(0.08);
    Noise noise;
    double previous = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double n = noise.next();
        wave[i] = (n - previous) * std::exp(-t / 0.018); // first difference: high-pass
        previous = n;
    }
    return wave;
}

// Three quick hand hits and a short room tail, ringing around 1.2 kHz with
// the air of the hands' noise above it.
std::vector<double> clap()
{
    std::vector<double> wave = silence(0.2);
    Noise noise;
    double low = 0, band = 0;
    const double f = 2 * std::sin(pi * 1200.0 / sampleRate);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double burst = std::fmod(t, 0.011);
        double envelope = t < 0.033 ? std::exp(-burst / 0.003) : 0;
        envelope += t >= 0.022 ? 0.7 * std::exp(-(t - 0.022) / 0.05) : 0;
        low += f * band;
        const double high = noise.next() - low - 0.5 * band;
        band += f * high;
        wave[i] = (band + 0.15 * high) * envelope;
    }
    return wave;
}

// A soft mallet tone: the upper partials die away faster than the root.
std::vector<double> pluck(double frequency)
{
    std::vector<double> wave = silence(0.3);
    const double partials[][3] = {{1, 1.0, 0.16}, {2, 0.45, 0.07}, {3, 0.2, 0.04}, {4.2, 0.12, 0.02}};
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double attack = std::min(1.0, t / 0.003);
        for (const auto& p : partials)
            wave[i] += attack * p[1] * std::exp(-t / p[2]) * std::sin(2 * pi * frequency * p[0] * t);
    }
    return wave;
}

struct Sample {
    const char* name;
    std::vector<double> wave;
    double peakDb;
};

// Every sample plays at the mixer's full volume and up to eight play at
// once, so the headroom for the sum is in the samples. Voices started by
// one generation start in the same mixer buffer and add up in phase: three
// kicks of a blinker peak 9.5 dB above one kick, and the first generations
// of a busy random grid reach 5 to 7 dB above the loudest single sample.
// These peaks keep both below full scale with about 2 dB to spare, and
// keep the balance between the sounds.
const double mixHeadroomDb = -9;

// File names sort into palette order and are shown as the selected sound.
// The four notes are A, C, D and E of the A minor pentatonic scale.
std::vector<Sample> makeSamples()
{
    return {
        {"1-kick.wav", kick(), -6 + mixHeadroomDb},
        {"2-snare.wav", snare(), -6 + mixHeadroomDb},
        {"3-hat.wav", hat(), -9 + mixHeadroomDb},
        {"4-clap.wav", clap(), -6 + mixHeadroomDb},
        {"5-note-a.wav", pluck(220.0), -8 + mixHeadroomDb},
        {"6-note-c.wav", pluck(261.63), -8 + mixHeadroomDb},
        {"7-note-d.wav", pluck(293.66), -8 + mixHeadroomDb},
        {"8-note-e.wav", pluck(329.63), -8 + mixHeadroomDb},
    };
}

bool writePictures(const std::filesystem::path& data)
{
    bool ok = writeFile(data / "cell_8.bmp", encodeBmp(makeCell()));
    ok = writeFile(data / "cursor.bmp", encodeBmp(makeCursor())) && ok;
    ok = writeFile(data / "pmenu.bmp", encodeBmp(makeMenuPanel())) && ok;
    ok = writeFile(data / "menu.bmp", encodeBmp(makeBand(14))) && ok;
    ok = writeFile(data / "status.bmp", encodeBmp(makeBand(0))) && ok;
    for (std::size_t k = 0; k < soundColors.size(); ++k) {
        const std::string name = "sound0" + std::to_string(k + 1) + ".bmp";
        ok = writeFile(data / name, encodeBmp(makeSound(soundColors[k]))) && ok;
    }
    return ok;
}

bool writeIcons(const std::filesystem::path& icons)
{
    bool ok = true;
    for (int size : {48, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = icons / "hicolor" / name / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        ok = writeFile(folder / "gliderbeat.png", encodePng(makeIcon(size), roundedSquare(size, size / 6))) && ok;
    }
    return ok;
}

bool writeSamples(const std::filesystem::path& samples)
{
    bool ok = true;
    for (const Sample& sample : makeSamples())
        ok = writeFile(samples / sample.name, encodeWav(quantize(sample.wave, sample.peakDb))) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::error_code error;
    std::filesystem::create_directories(root / "data", error);
    std::filesystem::create_directories(root / "samples", error);
    const bool pictures = writePictures(root / "data");
    const bool samples = writeSamples(root / "samples");
    const bool icons = writeIcons(root / "icons");
    return pictures && samples && icons ? 0 : 1;
}
