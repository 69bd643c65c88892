#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/Display.h"
#include "display/RegularFileStream.h"

namespace {

// The sheet holds "!" to "~" and the letters of Latin-1 after them, so that
// names in most European languages draw; the control codes between the two
// stand as blanks, to keep glyph k at code point 33 + k.
const Uint16 firstCharacter = 33;   // "!"
const Uint16 lastAscii = 126;       // "~"
const Uint16 firstLatin1 = 161;     // the inverted exclamation mark
const Uint16 lastCharacter = 255;   // y with diaeresis
const Uint8 markerIndex = 2;

// Sheet positions are 16-bit, so a sheet must stay narrower than this.
const long sheetWidthLimit = 32768;

// Opens the font through a stream of its own: for a missing file,
// TTF_OpenFont hands SDL's error text, path included, to SDL_SetError as a
// format, so a '%' in the configured name would crash it. Only a regular file
// is opened; a named pipe fails like a missing font.
TTF_Font* openFont(const std::string& path, int size)
{
    SDL_RWops* file = openRegularFileStream(path);
    return file ? TTF_OpenFontRW(file, 1, size) : nullptr;
}

void freeGlyphs(std::vector<SDL_Surface*>& glyphs)
{
    for (SDL_Surface* glyph : glyphs)
        SDL_FreeSurface(glyph);
    glyphs.clear();
}

// The text SDL_ttf draws for code point c: a blank for a control code and
// for a letter the font lacks.
std::vector<Uint16> glyphText(TTF_Font* font, Uint16 c)
{
    const bool drawn = c <= lastAscii || (c >= firstLatin1 && TTF_GlyphIsProvided(font, c));
    return {drawn ? c : Uint16{' '}, 0};
}

// Renders every character of the sheet one by one. Returns all of them, or
// none when one of them could not be rendered.
std::vector<SDL_Surface*> renderGlyphs(TTF_Font* font, SDL_Color foreground)
{
    const SDL_Color background = {0, 0, 0, 0};
    std::vector<SDL_Surface*> glyphs;
    for (Uint16 c = firstCharacter; c <= lastCharacter; ++c) {
        SDL_Surface* glyph = TTF_RenderUNICODE_Shaded(font, glyphText(font, c).data(), foreground, background);
        if (!glyph) {
            freeGlyphs(glyphs);
            break;
        }
        glyphs.push_back(glyph);
    }
    return glyphs;
}

// One marker pixel before, between and after the glyphs.
long sheetWidth(const std::vector<SDL_Surface*>& glyphs)
{
    long width = 1;
    for (const SDL_Surface* glyph : glyphs)
        width += glyph->w + 1;
    return width;
}

// The same, measured before any glyph is drawn: a huge size would take
// gigabytes in glyphs before the sheet could be refused. Each glyph is drawn
// as wide as the font measures its text; -1 when it cannot measure one.
long measuredSheetWidth(TTF_Font* font)
{
    long width = 1;
    for (Uint16 c = firstCharacter; c <= lastCharacter; ++c) {
        int w = 0;
        int h = 0;
        if (TTF_SizeUNICODE(font, glyphText(font, c).data(), &w, &h) != 0)
            return -1;
        width += w + 1;
    }
    return width;
}

Status checkWidth(long width, int size)
{
    if (width < sheetWidthLimit)
        return {};
    return fail("the " + std::to_string(size) + " pt font sheet would be " + std::to_string(width) +
                " pixels wide; at most " + std::to_string(sheetWidthLimit - 1) + " fit");
}

// The glyphs' palette, with black kept for the transparent background and
// magenta at the marker index.
void copyPalette(SDL_Surface* sheet, const SDL_Surface* glyph)
{
    const SDL_Palette* from = glyph->format->palette;
    SDL_Palette* to = sheet->format->palette;
    to->ncolors = from->ncolors;
    std::copy(from->colors, from->colors + from->ncolors, to->colors);
    to->colors[0].r = to->colors[0].g = to->colors[0].b = 0;
    to->colors[markerIndex].r = 255;
    to->colors[markerIndex].g = 0;
    to->colors[markerIndex].b = 255;
}

void putMarker(SDL_Surface* sheet, int x)
{
    SDL_Rect pixel = {static_cast<Sint16>(x), 0, 1, 1};
    SDL_FillRect(sheet, &pixel, markerIndex);
}

// Lays the glyphs side by side on a new sheet, or says why SDL could not
// make the surface.
Result<SDL_Surface*> assembleSheet(const std::vector<SDL_Surface*>& glyphs, int width)
{
    SDL_Surface* sheet = SDL_CreateRGBSurface(0, width, glyphs.front()->h, 8, 0, 0, 0, 0);
    if (!sheet)
        return fail(std::string("couldn't create the font sheet: ") + SDL_GetError());
    copyPalette(sheet, glyphs.front());
    int pen = 0;
    for (SDL_Surface* glyph : glyphs) {
        putMarker(sheet, pen++);
        SDL_Rect target = {static_cast<Sint16>(pen), 0, 0, 0};
        SDL_UpperBlit(glyph, nullptr, sheet, &target);
        pen += glyph->w;
    }
    putMarker(sheet, pen);
    return sheet;
}

} // namespace

Result<SDL_Surface*> Display::renderFontSheet(const std::string& path, int style, int size, int red,
                                              int green, int blue)
{
    if (TTF_Init() < 0)
        return fail(std::string("couldn't initialize TTF: ") + SDL_GetError());
    const std::string unloadable = "couldn't load " + std::to_string(size) + " pt font from " + path + ": ";
    // The font library draws glyphs two pixels high for a size of 0 or below.
    if (size < 1) {
        TTF_Quit();
        return fail(unloadable + "the size must be 1 or more");
    }
    TTF_Font* font = openFont(path, size);
    if (!font) {
        const std::string reason = SDL_GetError();
        TTF_Quit();  // TTF_Init counts its callers; leave it as it was found
        return fail(unloadable + reason);
    }
    TTF_SetFontStyle(font, style);
    const Status measured = checkWidth(measuredSheetWidth(font), size);
    if (!measured) {
        TTF_CloseFont(font);
        TTF_Quit();
        return fail(measured.error());
    }
    const SDL_Color foreground = {static_cast<Uint8>(red), static_cast<Uint8>(green),
                                  static_cast<Uint8>(blue), 0};
    std::vector<SDL_Surface*> glyphs = renderGlyphs(font, foreground);
    TTF_CloseFont(font);
    TTF_Quit();
    if (glyphs.empty())
        return fail(std::string("couldn't render the charset: ") + SDL_GetError());
    const long width = sheetWidth(glyphs);
    const Status fits = checkWidth(width, size);
    if (!fits) {
        freeGlyphs(glyphs);
        return fail(fits.error());
    }
    Result<SDL_Surface*> sheet = assembleSheet(glyphs, static_cast<int>(width));
    freeGlyphs(glyphs);
    return sheet;
}
