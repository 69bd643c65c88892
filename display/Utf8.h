#pragma once

// Reads one character of UTF-8 text. Returns its code point and moves text
// past it; at the terminating NUL, returns 0 and leaves text there. A byte
// that starts no well-formed sequence stands for itself, as in Latin-1, so
// that names written in that older encoding still draw their letters.
char32_t nextCharacter(const char*& text);
