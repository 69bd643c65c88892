#include "sequencer/PresetChooser.h"

#include <algorithm>

#include "display/BitmapFont.h"
#include "display/Utf8.h"
#include "engine/edit/Buttons.h"
#include "preset/PresetFolder.h"
#include "sequencer/MenuPanel.h"
#include "sequencer/Sequencer.h"
#include "support/DirectoryLister.h"

namespace {

// The message starts left of the rows, under the title, for the room an
// error text needs; text keeps a few pixels off the right edge.
const int messageX = MenuPanel::titleX;
const int messageY = MenuPanel::rowY + MenuPanel::rowSpacing * static_cast<int>(PresetChooser::pageSize);
const int textRight = 265;

const char* const newPresetRow = "new preset";

bool listed(PresetChooser::Kind kind, const std::string& name)
{
    return PresetFolder::isSong(name) || (kind == PresetChooser::Load && PresetFolder::isPattern(name));
}

// A piece of a message between blanks. The one that holds the file name
// keeps it apart, as the only part that may be shortened.
struct Word {
    std::string text;  // the whole word, or what stands before the name
    bool holdsName;
    std::string after;  // what follows the name up to the next blank
};

void addWords(const std::string& text, std::vector<Word>& words)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(Word{text.substr(start, end - start), false, ""});
        start = end + 1;
    }
}

std::vector<Word> wordsOf(const std::string& text, const std::string& name)
{
    std::vector<Word> words;
    const size_t at = name.empty() ? std::string::npos : text.find(name);
    if (at == std::string::npos) {
        addWords(text, words);
        return words;
    }
    const size_t blankBefore = at == 0 ? std::string::npos : text.rfind(' ', at - 1);
    const size_t start = blankBefore == std::string::npos ? 0 : blankBefore + 1;
    const size_t nameEnd = at + name.size();
    const size_t end = std::min(text.find(' ', nameEnd), text.size());
    addWords(text.substr(0, start), words);
    words.push_back(Word{text.substr(start, at - start), true, text.substr(nameEnd, end - nameEnd)});
    addWords(text.substr(end), words);
    return words;
}

// Fills lines one after the other, each with as many words as fit; a word
// wider than a line stands alone on one.
std::vector<std::string> layOut(const std::vector<Word>& words, const std::string& shownName, BitmapFont* font,
                                int width)
{
    std::vector<std::string> lines;
    std::string line;
    for (const Word& word : words) {
        const std::string text = word.holdsName ? word.text + shownName + word.after : word.text;
        const std::string longer = line.empty() ? text : line + " " + text;
        if (line.empty() || PresetChooser::textWidth(longer, font) <= width) {
            line = longer;
        } else {
            lines.push_back(line);
            line = text;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool fits(const std::vector<std::string>& lines, BitmapFont* font, int width, size_t maxLines)
{
    return lines.size() <= maxLines && std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
               return PresetChooser::textWidth(line, font) <= width;
           });
}

}  // namespace

void PresetChooser::open(Kind chosen)
{
    kind = chosen;
    highlighted = 0;
    message.clear();
    messageName.clear();
    overwritePending = false;
    readFolder();
}

void PresetChooser::readFolder()
{
    rows.clear();
    emptyText.clear();
    if (kind == Save)
        rows.push_back(newPresetRow);
    // Directories are never songs, whatever their names. The load list
    // goes one folder down (presets/rhythms/), after the folder's own files.
    const Result<std::vector<DirectoryEntry>> entries = DirectoryLister().list(folder);
    if (entries) {
        addFiles(entries.value(), "");
        if (kind == Load) {
            for (const DirectoryEntry& entry : entries.value()) {
                // Not ".", "..", nor a folder the user hid.
                if (entry.isDirectory == 0 || entry.name[0] == '.')
                    continue;
                const Result<std::vector<DirectoryEntry>> inner = DirectoryLister().list(folder + "/" + entry.name);
                if (inner)
                    addFiles(inner.value(), entry.name + "/");
            }
        }
    }
    // The musician's songs come before the shipped ones and the autosaves,
    // each group in the directory order.
    if (kind == Load)
        std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
            return PresetFolder::loadRank(a) < PresetFolder::loadRank(b);
        });
    if (rows.empty())
        emptyText = entries ? "nothing to load in " + folder + "/" : entries.error();
    if (highlighted >= rows.size())
        highlighted = rows.empty() ? 0 : rows.size() - 1;
}

void PresetChooser::addFiles(const std::vector<DirectoryEntry>& entries, const std::string& prefix)
{
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory == 0 && listed(kind, entry.name))
            rows.push_back(prefix + entry.name);
    }
}

std::string PresetChooser::pathOf(size_t row) const
{
    if (kind == Save && row == 0)
        return PresetFolder::newPresetPath(folder);
    return folder + "/" + rows.at(row);
}

bool PresetChooser::press(Sequencer& sequencer, int button)
{
    const bool confirming = overwritePending;
    message.clear();
    messageName.clear();
    overwritePending = false;
    const size_t count = rows.size();
    switch (button) {
    case ButtonUp:
        if (count > 0)
            highlighted = highlighted > 0 ? highlighted - 1 : count - 1;
        return true;
    case ButtonDown:
        if (count > 0)
            highlighted = highlighted + 1 < count ? highlighted + 1 : 0;
        return true;
    // Paging stops at the first and the last row rather than wrapping, so
    // that holding it ends somewhere predictable.
    case ButtonLeft:
        highlighted = highlighted >= pageSize ? highlighted - pageSize : 0;
        return true;
    case ButtonRight:
        if (count > 0)
            highlighted = std::min(highlighted + pageSize, count - 1);
        return true;
    case ButtonMenu:
        sequencer.engine.setView(View::Menu);
        return true;
    case ButtonStartStop:
    case ButtonSelect:
        overwritePending = confirming;
        if (count > 0) {
            if (kind == Load)
                load(sequencer);
            else
                save(sequencer);
        }
        return true;
    default:
        return false;
    }
}

void PresetChooser::load(Sequencer& sequencer)
{
    const Result<size_t> loaded = sequencer.loadFile(pathOf(highlighted));
    if (!loaded) {
        fail(loaded.error(), pathOf(highlighted));
        return;
    }
    const size_t missing = loaded.value();
    if (missing == 0)
        say("loaded ", rows[highlighted]);
    else
        say("loaded ", rows[highlighted],
            ", " + std::to_string(missing) + (missing == 1 ? " sample missing" : " samples missing"));
}

void PresetChooser::save(Sequencer& sequencer)
{
    const bool isNew = highlighted == 0;
    const std::string path = pathOf(highlighted);
    const std::string name = path.substr(folder.size() + 1);
    if (!isNew && !overwritePending) {
        overwritePending = true;
        say("press again to overwrite ", name);
        return;
    }
    overwritePending = false;
    const Status saved = sequencer.saveFile(path);
    if (saved)
        say("saved ", name);
    else
        fail(saved.error(), path);
    if (isNew)
        readFolder();
}

int PresetChooser::cursorRow() const
{
    return rows.empty() ? -1 : static_cast<int>(highlighted % pageSize);
}

void PresetChooser::drawText(SDL_Surface* screen, BitmapFont* font) const
{
    using namespace MenuPanel;
    writeText(screen, font, titleX, titleY, title().c_str());
    const size_t page = highlighted / pageSize;
    const size_t pages = (rows.size() + pageSize - 1) / pageSize;
    if (pages > 1) {
        const std::string where = std::to_string(page + 1) + "/" + std::to_string(pages);
        writeText(screen, font, textRight - textWidth(where, font), titleY, where.c_str());
    }
    const std::vector<std::string> empty = emptyLines(font);
    for (size_t i = 0; i < empty.size(); ++i)
        writeText(screen, font, rowX, rowY + rowSpacing * static_cast<int>(i), empty[i].c_str());
    for (size_t i = 0; i < pageSize && page * pageSize + i < rows.size(); ++i) {
        const std::string text = shorten(rows[page * pageSize + i], font, textRight - rowX);
        writeText(screen, font, rowX, rowY + rowSpacing * static_cast<int>(i), text.c_str());
    }
    const std::vector<std::string> lines = messageLines(font);
    for (size_t i = 0; i < lines.size(); ++i)
        writeText(screen, font, messageX, messageY + rowSpacing * static_cast<int>(i), lines[i].c_str());
}

std::vector<std::string> PresetChooser::messageLines(BitmapFont* font) const
{
    return wrap(message, messageName, font, textRight - messageX, messageLineCount);
}

std::vector<std::string> PresetChooser::emptyLines(BitmapFont* font) const
{
    return wrap(emptyText, folder, font, textRight - MenuPanel::rowX, messageLineCount);
}

void PresetChooser::say(const std::string& before, const std::string& name, const std::string& after)
{
    message = before + name + after;
    messageName = name;
}

// The reader's and writer's messages name the file by its path; the list
// names it without its folder, as do the other messages.
void PresetChooser::fail(const std::string& error, const std::string& path)
{
    message = error;
    messageName.clear();
    const size_t at = error.find(path);
    if (at == std::string::npos)
        return;
    messageName = path.substr(folder.size() + 1);
    message.replace(at, path.size(), messageName);
}

// The words say what happened, so they are never cut: the message goes on
// a second line, and a long file name gives way, down to a few characters.
std::vector<std::string> PresetChooser::wrap(const std::string& text, const std::string& name, BitmapFont* font,
                                             int width, size_t maxLines)
{
    const std::vector<Word> words = wordsOf(text, name);
    std::vector<std::string> lines = layOut(words, name, font, width);
    if (fits(lines, font, width, maxLines))
        return lines;
    if (std::none_of(words.begin(), words.end(), [](const Word& word) { return word.holdsName; }))
        return lastResort(lines, font, width, maxLines);
    // The widest shortened name with which everything fits; fewer pixels
    // for the name never take more lines.
    const int narrowest = 4 * textWidth("~", font);
    int low = narrowest;
    int high = textWidth(name, font) - 1;
    std::vector<std::string> best;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        std::vector<std::string> attempt = layOut(words, shorten(name, font, middle), font, width);
        if (fits(attempt, font, width, maxLines)) {
            best = std::move(attempt);
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (!best.empty())
        return best;
    return lastResort(layOut(words, shorten(name, font, narrowest), font, width), font, width, maxLines);
}

// Words too many or too wide for the lines even with the shortest name: an
// outside text that a message quotes, never the program's own words.
std::vector<std::string> PresetChooser::lastResort(std::vector<std::string> lines, BitmapFont* font, int width,
                                                   size_t maxLines)
{
    while (lines.size() > maxLines) {
        lines[lines.size() - 2] += " " + lines.back();
        lines.pop_back();
    }
    for (std::string& line : lines)
        line = shorten(line, font, width);
    return lines;
}

int PresetChooser::textWidth(const std::string& text, BitmapFont* font)
{
    return font == nullptr ? 0 : ::textWidth(font, text.c_str());
}

std::string PresetChooser::shorten(const std::string& text, BitmapFont* font, int width)
{
    if (textWidth(text, font) <= width)
        return text;
    // Whole characters are taken from both ends in turn, the end first,
    // until the next one would not fit beside the "~"; a letter of several
    // bytes is never cut in two.
    std::vector<std::string> characters;
    for (const char* c = text.c_str(); *c != '\0';) {
        const char* start = c;
        nextCharacter(c);
        characters.emplace_back(start, c);
    }
    const int budget = width - textWidth("~", font);
    const size_t n = characters.size();
    size_t head = 0;
    size_t tail = 0;
    int used = 0;
    for (bool fromTail = true; head + tail < n; fromTail = !fromTail) {
        const size_t i = fromTail ? n - 1 - tail : head;
        const int step = textWidth(characters[i], font);
        if (used + step > budget)
            break;
        used += step;
        ++(fromTail ? tail : head);
    }
    std::string shortened;
    for (size_t i = 0; i < head; ++i)
        shortened += characters[i];
    shortened += "~";
    for (size_t i = n - tail; i < n; ++i)
        shortened += characters[i];
    return shortened;
}
