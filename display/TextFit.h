#pragma once

#include <string>

struct BitmapFont;

// Shortening UTF-8 text to a width in pixels of a font, always between
// whole characters. Each returns text itself when it fits, and the empty
// text when not even the "~" that marks a cut fits. A null font fits all.

// The end of text after a "~": "~ 01 sample".
std::string keepEnd(const std::string& text, BitmapFont* font, int width);

// The start of text before a "~": "x..x..x.x~".
std::string keepStart(const std::string& text, BitmapFont* font, int width);

// A sample's file name as a list shows it: whole when it fits, otherwise
// without its ending (".wav", the same for every sample) and then its end,
// which tells names such as "extra 01 sample.wav" and "extra 02
// sample.wav" apart where their start does not.
std::string shortenName(const std::string& name, BitmapFont* font, int width);
