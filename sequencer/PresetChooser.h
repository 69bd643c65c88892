#pragma once

#include <SDL/SDL.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "preset/PresetFolder.h"
#include "support/DirectoryEntry.h"

class Sequencer;
struct BitmapFont;

// The list of files that takes the menu panel's place for "load preset ..."
// and "save preset ...". The Sequencer stays in the menu while it is open,
// so a running sequence goes on behind it exactly as behind the menu.
class PresetChooser {
public:
    enum Kind { Load, Save };

    // Rows of the list on one page; the panel's last two text rows hold the message.
    static constexpr size_t pageSize = 9;
    static constexpr size_t messageLineCount = 2;

    explicit PresetChooser(std::string folder = presetFolder) : folder(std::move(folder)) {}

    // Reads the folder and shows its first row. The load list holds the
    // ".preset", ".cells" and ".rle" files, then those of each folder within
    // ("rhythms/steps-1-5-of-8.cells"); the save list "new preset", then
    // the folder's own ".preset" files; both in the project's directory order,
    // the load list the musician's files first, then the shipped ones, then
    // the autosaves, newest first (PresetFolder::loadRank).
    // The Sequencer shows it (View::Chooser); the menu button goes back to the menu.
    void open(Kind kind);

    // One button press while open. Returns false for a button the chooser
    // has no use for. Every press ends the message and any pending overwrite.
    bool press(Sequencer& sequencer, int button);

    // The row of the current page the cursor stands on, or -1 for an empty list.
    int cursorRow() const;

    // Draws the title, the highlighted row's page and the message onto the
    // menu panel, which the Sequencer draws first.
    void drawText(SDL_Surface* screen, BitmapFont* font) const;

    // The message as the panel shows it: on one line, or two when it is too
    // long for one (messageLineCount).
    std::vector<std::string> messageLines(BitmapFont* font) const;
    // The same for emptyText, which stands where the rows would.
    std::vector<std::string> emptyLines(BitmapFont* font) const;

    std::string title() const { return kind == Load ? "LOAD PRESET" : "SAVE PRESET"; }

    // The file a row names in the folder ("presets/glider.rle"); for the
    // row "new preset", the path it would save to now.
    std::string pathOf(size_t row) const;

    // text itself when it fits in width pixels of font, otherwise its start
    // and end joined by "~", so that a file's ending stays visible.
    static std::string shorten(const std::string& text, BitmapFont* font, int width);
    // text broken at blanks into at most maxLines lines of width pixels. Only
    // name, where text holds it, is shortened (in its middle) to make the
    // words fit; a text that cannot fit even so has its last line shortened.
    static std::vector<std::string> wrap(const std::string& text, const std::string& name, BitmapFont* font,
                                         int width, size_t maxLines);
    // The pixels writeText advances over for text.
    static int textWidth(const std::string& text, BitmapFont* font);

    Kind kind = Load;
    std::string folder;
    std::vector<std::string> rows;  // file names; "new preset" first when saving
    size_t highlighted = 0;
    std::string emptyText;          // what is shown instead of an empty list
    std::string message;            // the answer to the last action, until the next press
    std::string messageName;        // the file name in message, the only part shortened when it is too long
    bool overwritePending = false;  // the highlighted file asked to be overwritten

private:
    void readFolder();
    // The songs and patterns among entries, each named prefix + its name.
    void addFiles(const std::vector<DirectoryEntry>& entries, const std::string& prefix);
    void say(const std::string& before, const std::string& name, const std::string& after = "");
    void fail(const std::string& error, const std::string& path);
    static std::vector<std::string> lastResort(std::vector<std::string> lines, BitmapFont* font, int width,
                                               size_t maxLines);
    void act(Sequencer& sequencer);
    void load(Sequencer& sequencer);
    void save(Sequencer& sequencer);
};
