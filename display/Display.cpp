#include "display/Display.h"

#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <iostream>

#include "config/Config.h"

namespace {

const char* const cellFile = "data/cell_8.bmp";
const char* const cursorFile = "data/cursor.bmp";
const char* const menuFile = "data/menu.bmp";
const char* const statusFile = "data/status.bmp";
const char* const patternMenuFile = "data/pmenu.bmp";
const char* const fontFile = "data/font.bmp";

// "data/sound01.bmp" to "data/sound08.bmp" for index 0 to 7.
std::string soundFile(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "data/sound%02d.bmp", index + 1);
    return name;
}

// "color01" to "color08" for index 0 to 7.
std::string colorName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "color%02d", index + 1);
    return name;
}

// Null when the file is missing or not a BMP; the stream is closed either way.
SDL_Surface* loadBitmap(const std::string& path)
{
    return SDL_LoadBMP_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
}

bool isColorComponent(int value)
{
    return value >= 0 && value <= 255;
}

} // namespace

Display::Display(int width, int height, int bitsPerPixel, int flags, Config* config)
    : width(width), height(height), config(config)
{
    screen = SDL_SetVideoMode(width, height, bitsPerPixel, flags);
    joystick = SDL_JoystickOpen(0);
    cellImage = loadBitmap(cellFile);
    cursorImage = loadBitmap(cursorFile);
    menuImage = loadBitmap(menuFile);
    statusImage = loadBitmap(statusFile);
    patternMenuImage = loadBitmap(patternMenuFile);
    for (int i = 0; i < 8; ++i)
        soundImages[i] = loadBitmap(soundFile(i));
    images["cell"] = cellImage;
    images["cursor"] = cursorImage;
    images["menu"] = menuImage;
    images["status"] = statusImage;
    images["pattern_menu"] = patternMenuImage;
    for (int i = 0; i < 8; ++i)
        colorImages[colorName(i)] = soundImages[i];
    SDL_ShowCursor(0);
    makeFontImage();
}

SDL_Surface* Display::image(const std::string& name)
{
    return images[name];
}

SDL_Surface* Display::colorImage(const std::string& name)
{
    return colorImages[name];
}

int Display::blit(SDL_Surface* src, SDL_Surface* dst, int sx, int sy, int dx, int dy, int w, int h)
{
    SDL_Rect source = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(w),
                       static_cast<Uint16>(h)};
    SDL_Rect target = {static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
    return SDL_UpperBlit(src, &source, dst, &target);
}

std::string Display::missingImage() const
{
    if (!cellImage)
        return cellFile;
    if (!cursorImage)
        return cursorFile;
    if (!patternMenuImage)
        return patternMenuFile;
    for (int i = 0; i < 8; ++i) {
        if (!soundImages[i])
            return soundFile(i);
    }
    return "";
}

void Display::makeFontImage()
{
    const std::string name = config->getString("font.name");
    const int size = config->getInt("font.size");
    const int red = config->getInt("font.r");
    const int green = config->getInt("font.g");
    const int blue = config->getInt("font.b");
    if (!isColorComponent(red) || !isColorComponent(green) || !isColorComponent(blue))
        std::cout << "Error: Wrong color keys, check, " << config->filename << std::endl;
    int style = 0;
    if (config->getInt("font.bold") != 0)
        style |= TTF_STYLE_BOLD;
    if (config->getInt("font.italic") != 0)
        style |= TTF_STYLE_ITALIC;
    SDL_Surface* sheet =
        renderFontSheet("data/" + name, style, size, red & 0xFF, green & 0xFF, blue & 0xFF);
    if (!sheet) {
        std::cout << "Error: could not create the font Surface." << std::endl;
    } else {
        // SDL 1.2 judges the save by whether an error text is pending, and
        // the joystick or font steps may have left one behind.
        SDL_ClearError();
        if (SDL_SaveBMP_RW(sheet, SDL_RWFromFile(fontFile, "wb"), 1) == -1)
            std::cout << "Fatal Error: could not save the font Surface!" << std::endl;
        else
            std::cout << "font has been created and saved." << std::endl;
        SDL_FreeSurface(sheet);
    }
    fontImage = loadBitmap(fontFile);
    images["font"] = fontImage;
}
