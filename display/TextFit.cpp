/*
 * Shortens text by measuring candidates cut at character starts, the longest first, until one fits
 * beside the "~". keepEnd and keepStart walk the same offsets from opposite ends. shortenName
 * drops a file ending before it turns to keepEnd.
 */
#include "display/TextFit.h"

#include <vector>

#include "display/BitmapFont.h"
#include "display/Utf8.h"

namespace {

int widthOf(const std::string& text, BitmapFont* font)
{
    return font == nullptr ? 0 : textWidth(font, text.c_str());
}

// The byte offset of every character of text, and its length last.
std::vector<size_t> characterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    const char* c = text.c_str();
    while (*c != '\0') {
        starts.push_back(static_cast<size_t>(c - text.c_str()));
        nextCharacter(c);
    }
    // From this offset keepEnd gets an empty rest, keepStart the whole text.
    starts.push_back(text.size());
    return starts;
}

}  // namespace

std::string keepEnd(const std::string& text, BitmapFont* font, int width)
{
    if (widthOf(text, font) <= width)
        return text;
    // With a width of 40 and a "~" of 6, 34 pixels remain for the text.
    const int room = width - widthOf("~", font);
    if (room < 0)
        return "";
    for (size_t start : characterStarts(text)) {
        if (widthOf(text.substr(start), font) <= room)
            return "~" + text.substr(start);
    }
    return "~";
}

std::string keepStart(const std::string& text, BitmapFont* font, int width)
{
    if (widthOf(text, font) <= width)
        return text;
    const int room = width - widthOf("~", font);
    if (room < 0)
        return "";
    const std::vector<size_t> starts = characterStarts(text);
    for (auto end = starts.rbegin(); end != starts.rend(); ++end) {
        if (widthOf(text.substr(0, *end), font) <= room)
            return text.substr(0, *end) + "~";
    }
    return "~";
}

std::string shortenName(const std::string& name, BitmapFont* font, int width)
{
    if (widthOf(name, font) <= width)
        return name;
    const size_t dot = name.rfind('.');
    // A dot in first place starts no ending, so ".wav" keeps its name here; "kick.wav" becomes
    // "kick", with no "~" if that fits.
    return keepEnd(dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name, font, width);
}
