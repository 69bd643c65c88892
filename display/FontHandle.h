#pragma once

struct BitmapFont;

// The heap cell through which the screen reaches the program's one font.
struct FontHandle {
    BitmapFont* font = nullptr;
};
