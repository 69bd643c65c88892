#pragma once

#include <SDL/SDL.h>

#include <map>
#include <string>

#include "engine/song/SoundCell.h"
#include "support/Result.h"

class Settings;

// The video surface and every picture the program draws, looked up by name.
// The Display owns the surfaces it loads and never frees them.
class Display {
public:
    // Sets the video mode (see scale), opens joystick 0, loads the pictures
    // of "data/" in the screen's format, hides the mouse cursor and makes the
    // font sheet (registered as "font", as read back) from the font
    // settings. Failures are not fatal here and nothing is printed; see
    // missingImage and fontSheetMade. settings must outlive the Display.
    Display(int width, int height, int bitsPerPixel, int flags, const Settings& settings);

    // The surface registered under name, or null (the name is then
    // registered with a null surface). The Display keeps ownership.
    SDL_Surface* image(const std::string& name);

    // The same for the colour pictures "color01" to "color08".
    SDL_Surface* colorImage(const std::string& name);

    // Copies the w by h rectangle at (sx, sy) of src to (dx, dy) of dst.
    // Returns SDL_UpperBlit's result: 0 done, -1 error.
    static int blit(SDL_Surface* src, SDL_Surface* dst, int sx, int sy, int dx, int dy, int w, int h);

    // Renders the code points 33 to 255 of a TrueType font into a font sheet
    // (blanks for the control codes 127 to 160 and for letters it lacks).
    // Returns the sheet (owned by the caller) or why there is none ("couldn't
    // load 10 pt font from data/x.ttf: ..."); a sheet too wide for the font's
    // positions is refused before any glyph is drawn.
    Result<SDL_Surface*> renderFontSheet(const std::string& path, int style, int size, int red, int green,
                                         int blue);

    // The file of the first picture the screen draws that failed to load
    // ("data/cursor.bmp"), or the empty text when every one loaded.
    // "menu" and "status" are never drawn and so never reported.
    std::string missingImage() const;

    // Shows the frame: scales the logical screen into the window when scale
    // is above 1, then flips.
    void present();

    int width;
    int height;
    std::map<std::string, SDL_Surface*> images;
    SDL_Surface* cellImage = nullptr;
    SDL_Surface* cursorImage = nullptr;
    SDL_Surface* menuImage = nullptr;
    SDL_Surface* statusImage = nullptr;
    SDL_Surface* patternMenuImage = nullptr;
    SDL_Surface* fontImage = nullptr;
    SDL_Surface* soundImages[paletteSize] = {};
    std::map<std::string, SDL_Surface*> colorImages;
    // The width by height picture everything draws on. At scale 1 it is the
    // video surface itself; above that, a 32-bit software surface in the
    // layout the pictures are made in (red 0xFF0000, green 0xFF00, blue 0xFF).
    SDL_Surface* screen = nullptr;
    // The video surface, scale times the screen in both directions.
    SDL_Surface* window = nullptr;
    // Chosen at construction from the desktop size and "window.scale".
    int scale = 1;
    SDL_Joystick* joystick = nullptr;
    const Settings& settings;
    // SDL's reason for each picture file that failed to load, by file.
    std::map<std::string, std::string> loadErrors;
    // Whether this start drew a font sheet, or why it could not; and whether
    // it was stored for the next start. Without either, the sheet an earlier
    // start stored is read back.
    Status fontSheetMade;
    Status fontSheetSaved;

private:
    // Sets screen, window and scale. A scaled mode the video driver refuses
    // falls back to the plain width by height one.
    void openScreen(int bitsPerPixel, int flags);

    // The picture of a BMP file in the screen's format, or null after noting
    // SDL's reason.
    SDL_Surface* loadPicture(const std::string& path);

    // Renders, saves and reads back "data/font.bmp", then registers "font".
    void makeFontImage();
};
