#include "audio/WaveCheck.h"

namespace {

const uint16_t pcm = 0x0001;
const uint16_t msAdpcm = 0x0002;
const uint16_t imaAdpcm = 0x0011;

// The formats SDL reads: 16 bytes of common fields, then for ADPCM a size
// field and the codec's own fields (MS ADPCM: samples per block, the number
// of coefficient pairs, which must be 7, and the pairs).
const std::size_t commonFields = 16;
const std::size_t imaFields = commonFields + 2 + 2;
const std::size_t msFields = commonFields + 2 + 2 + 2 + 7 * 4;

// Rates the converter reaches from the output rate in a few halvings or
// doublings, which covers every rate samples are recorded at. Far outside,
// its doubling loop runs past its filter table or never ends.
const uint32_t lowestRate = 1000;
const uint32_t highestRate = 384000;

uint32_t readLittleEndian(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

bool hasTag(const uint8_t* at, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        if (at[i] != static_cast<uint8_t>(tag[i]))
            return false;
    return true;
}

// Where the chunks start, the way SDL reads the header: "RIFF", a length and
// "WAVE", or any first word followed directly by "WAVE". 0 for anything else.
std::size_t chunksStart(const uint8_t* bytes, std::size_t size)
{
    if (size >= 8 && hasTag(bytes + 4, "WAVE"))
        return 8;
    if (size >= 12 && hasTag(bytes, "RIFF") && hasTag(bytes + 8, "WAVE"))
        return 12;
    return 0;
}

struct Format {
    uint16_t encoding;
    uint16_t channels;
    uint32_t rate;
    uint16_t blockAlign;
    uint16_t bits;
    uint16_t samplesPerBlock;  // ADPCM only
    uint16_t coefficientPairs;  // MS ADPCM only
};

Format readFormat(const uint8_t* chunk, std::size_t length)
{
    Format format = {};
    format.encoding = static_cast<uint16_t>(readLittleEndian(chunk, 2));
    format.channels = static_cast<uint16_t>(readLittleEndian(chunk + 2, 2));
    format.rate = readLittleEndian(chunk + 4, 4);
    format.blockAlign = static_cast<uint16_t>(readLittleEndian(chunk + 12, 2));
    format.bits = static_cast<uint16_t>(readLittleEndian(chunk + 14, 2));
    if (length >= imaFields)
        format.samplesPerBlock = static_cast<uint16_t>(readLittleEndian(chunk + 18, 2));
    if (length >= msFields)
        format.coefficientPairs = static_cast<uint16_t>(readLittleEndian(chunk + 20, 2));
    return format;
}

// SDL's decoder reads a block header and then (samples per block - 2) nibbles
// per channel, two samples a byte, without looking at the block's length, and
// writes exactly samples per block frames; so the block must hold them all.
bool msAdpcmFits(const Format& format, std::size_t length)
{
    const uint32_t channels = format.channels;
    if (length < msFields || format.coefficientPairs != 7 || format.samplesPerBlock < 2)
        return false;
    const uint32_t nibbles = (format.samplesPerBlock - 2u) * channels;
    return nibbles % 2 == 0 && 7 * channels + nibbles / 2 <= format.blockAlign;
}

// SDL's decoder reads a 4-byte header per channel, then 4 bytes per channel
// for each 8 further samples, writing 8 samples each time.
bool imaAdpcmFits(const Format& format, std::size_t length)
{
    const uint32_t channels = format.channels;
    if (length < imaFields || format.samplesPerBlock < 1 || (format.samplesPerBlock - 1) % 8 != 0)
        return false;
    return 4 * channels + (format.samplesPerBlock - 1u) / 2 * channels <= format.blockAlign;
}

bool formatLoadable(const Format& format, std::size_t length)
{
    if (format.rate < lowestRate || format.rate > highestRate)
        return false;
    switch (format.encoding) {
    case pcm:
        // The converter makes stereo out of 1, 4 or 6 channels, not others.
        return (format.bits == 8 || format.bits == 16) &&
               (format.channels == 1 || format.channels == 2 || format.channels == 4 || format.channels == 6);
    case msAdpcm:
        return format.bits == 4 && (format.channels == 1 || format.channels == 2) && format.blockAlign > 0 &&
               msAdpcmFits(format, length);
    case imaAdpcm:
        return format.bits == 4 && (format.channels == 1 || format.channels == 2) && format.blockAlign > 0 &&
               imaAdpcmFits(format, length);
    default:
        return false;
    }
}

}  // namespace

bool WaveCheck::loadable(const uint8_t* bytes, std::size_t size)
{
    std::size_t at = chunksStart(bytes, size);
    if (at == 0)
        return true;
    // SDL skips "fact" and "LIST" chunks; the next one must be the format.
    while (size - at >= 8) {
        const uint8_t* header = bytes + at;
        const std::size_t length = readLittleEndian(header + 4, 4);
        at += 8;
        if (length > size - at)
            return false;
        if (hasTag(header, "fact") || hasTag(header, "LIST")) {
            at += length;
            continue;
        }
        return hasTag(header, "fmt ") && length >= commonFields && formatLoadable(readFormat(bytes + at, length), length);
    }
    return false;
}
