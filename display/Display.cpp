#include "display/Display.h"

#include <SDL/SDL_ttf.h>

#include "config/Settings.h"
#include "display/WindowScale.h"
#include "support/AtomicFile.h"
#include "display/RegularFileStream.h"

namespace {

const char* const cellFile = "data/cell_8.bmp";
const char* const cursorFile = "data/cursor.bmp";
const char* const menuFile = "data/menu.bmp";
const char* const statusFile = "data/status.bmp";
const char* const patternMenuFile = "data/pmenu.bmp";
const char* const fontFile = "data/font.bmp";

// "data/sound01.bmp" to "data/sound08.bmp" for index 0 to 7.
std::string soundFile(size_t index)
{
    return "data/sound0" + std::to_string(index + 1) + ".bmp";
}

// "color01" to "color08" for index 0 to 7.
std::string colorName(size_t index)
{
    return "color0" + std::to_string(index + 1);
}

// Null when the file is missing, not a regular file or not a BMP; the stream
// is closed either way.
SDL_Surface* loadBitmap(const std::string& path)
{
    return SDL_LoadBMP_RW(openRegularFileStream(path), 1);
}

int fontStyle(const Settings& settings)
{
    int style = TTF_STYLE_NORMAL;
    if (settings.fontBold != 0)
        style |= TTF_STYLE_BOLD;
    if (settings.fontItalic != 0)
        style |= TTF_STYLE_ITALIC;
    return style;
}

// Writes the sheet beside the old one and renames it into place: a link at
// "data/font.bmp" is replaced rather than followed, and a write that fails
// (a full card) leaves the last good sheet as it was.
Status saveFontSheet(SDL_Surface* sheet)
{
    return AtomicFile::write(fontFile, [sheet](std::FILE* file) {
        return SDL_SaveBMP_RW(sheet, SDL_RWFromFP(file, 0), 1) == 0;
    });
}

} // namespace

Display::Display(int width, int height, int bitsPerPixel, int flags, const Settings& settings)
    : width(width), height(height), settings(settings)
{
    openScreen(bitsPerPixel, flags);
    // The handheld shows no title; a desktop window names the program.
    SDL_WM_SetCaption("gliderbeat", "gliderbeat");
    joystick = SDL_JoystickOpen(0);
    cellImage = loadPicture(cellFile);
    cursorImage = loadPicture(cursorFile);
    menuImage = loadPicture(menuFile);
    statusImage = loadPicture(statusFile);
    patternMenuImage = loadPicture(patternMenuFile);
    for (size_t i = 0; i < paletteSize; ++i)
        soundImages[i] = loadPicture(soundFile(i));
    images["cell"] = cellImage;
    images["cursor"] = cursorImage;
    images["menu"] = menuImage;
    images["status"] = statusImage;
    images["pattern_menu"] = patternMenuImage;
    for (size_t i = 0; i < paletteSize; ++i)
        colorImages[colorName(i)] = soundImages[i];
    SDL_ShowCursor(0);
    makeFontImage();
}

SDL_Surface* Display::loadPicture(const std::string& path)
{
    // Opened apart from the load, so that a missing file is reported as such
    // on every SDL; some pass the failed open on as an invalid parameter.
    // Only a regular file is opened: a named pipe would block for ever.
    SDL_RWops* file = openRegularFileStream(path);
    SDL_Surface* picture = file != nullptr ? SDL_LoadBMP_RW(file, 1) : nullptr;
    if (picture == nullptr) {
        loadErrors[path] = SDL_GetError();
        return nullptr;
    }
    // Pictures are kept in the format of the surface they are drawn on. Some
    // SDL 1.2 libraries load a 32-bit BMP with an alpha channel, and a
    // picture with its own alpha channel ignores the per-surface alpha the
    // menu panel is given. The screen has no alpha channel, so the copy has
    // none either; colour key and per-surface alpha are set later on it.
    if (screen == nullptr)
        return picture;
    SDL_Surface* converted = SDL_ConvertSurface(picture, screen->format, SDL_SWSURFACE);
    if (converted == nullptr)
        return picture;
    SDL_FreeSurface(picture);
    return converted;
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
    for (size_t i = 0; i < paletteSize; ++i) {
        if (!soundImages[i])
            return soundFile(i);
    }
    return "";
}

void Display::makeFontImage()
{
    const Settings::Colour& colour = settings.text;
    const Result<SDL_Surface*> sheet = renderFontSheet("data/" + settings.fontName, fontStyle(settings),
                                                       settings.fontSize, colour.r, colour.g, colour.b);
    if (sheet) {
        fontSheetMade = {};
        fontSheetSaved = saveFontSheet(sheet.value());
        SDL_FreeSurface(sheet.value());
    } else {
        fontSheetMade = fail(sheet.error());
        fontSheetSaved = fail("no sheet was made");
    }
    // A sheet stored by an earlier start stands in when this one failed.
    fontImage = loadBitmap(fontFile);
    images["font"] = fontImage;
}

void Display::openScreen(int bitsPerPixel, int flags)
{
    // SDL reports the desktop only until the first video mode is set.
    const SDL_VideoInfo* desktop = SDL_GetVideoInfo();
    scale = chooseWindowScale(width, height, desktop ? desktop->current_w : 0,
                              desktop ? desktop->current_h : 0, settings.windowScale);
    window = SDL_SetVideoMode(width * scale, height * scale, bitsPerPixel, flags);
    if (window == nullptr && scale > 1) {
        scale = 1;
        window = SDL_SetVideoMode(width, height, bitsPerPixel, flags);
    }
    screen = window;
    if (window != nullptr && scale > 1)
        screen = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

void Display::present()
{
    if (scale > 1)
        scaleScreen(screen, window, scale);
    SDL_Flip(window);
}
