/*
 * Decodes one character at a time: sequenceLength checks the bytes, then nextCharacter joins their
 * payload bits or falls back to the single byte.
 */
#include "display/Utf8.h"

namespace {

bool continues(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence at s, or 0. The second byte's
// bounds refuse overlong forms, surrogates and code points past U+10FFFF.
int sequenceLength(const unsigned char* s)
{
    const unsigned char lead = s[0];
    // The tests below run in byte order and a NUL fails each, so no byte past the terminator is
    // read.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(s[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continues(s[1], low, high) && continues(s[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(s[1], low, high) && continues(s[2]) && continues(s[3]) ? 4 : 0;
    }
    return 0;
}

}  // namespace

char32_t nextCharacter(const char*& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] == 0)
        return 0;
    const int length = s[0] < 0x80 ? 0 : sequenceLength(s);
    if (length == 0) {
        ++text;
        return s[0];
    }
    // The mask drops the lead's length bits: C3 A9 has length 2, so 0xFF >> 3 keeps 3, and 3 << 6
    // | 0x29 gives 0xE9.
    char32_t code = s[0] & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i)
        code = code << 6 | (s[i] & 0x3F);
    text += length;
    return code;
}
