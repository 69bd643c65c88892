#include "sequencer/PresetChooser.h"

#include <algorithm>

#include "display/BitmapFont.h"
#include "engine/Buttons.h"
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

}  // namespace

void PresetChooser::open(Kind chosen)
{
    kind = chosen;
    isOpen = true;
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
    // Directories are never songs, whatever their names.
    const std::vector<DirectoryEntry> entries = DirectoryLister().list(folder);
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory == 0 && listed(kind, entry.name))
            rows.push_back(entry.name);
    }
    // A folder that can be read lists "." and "..", so no entries at all
    // means it could not be opened.
    if (rows.empty())
        emptyText = entries.empty() ? folder + "/ is missing" : "nothing to load in " + folder + "/";
    if (highlighted >= rows.size())
        highlighted = rows.empty() ? 0 : rows.size() - 1;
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
        close();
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
    size_t missing = 0;
    const std::string error = sequencer.loadFile(pathOf(highlighted), missing);
    if (!error.empty()) {
        message = error;
        return;
    }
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
    const std::string error = sequencer.saveFile(path);
    if (error.empty())
        say("saved ", name);
    else
        message = error;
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
    if (rows.empty())
        writeText(screen, font, rowX, rowY, shorten(emptyText, font, textRight - rowX).c_str());
    for (size_t i = 0; i < pageSize && page * pageSize + i < rows.size(); ++i) {
        const std::string text = shorten(rows[page * pageSize + i], font, textRight - rowX);
        writeText(screen, font, rowX, rowY + rowSpacing * static_cast<int>(i), text.c_str());
    }
    writeText(screen, font, messageX, messageY, fittedMessage(font, textRight - messageX).c_str());
}

void PresetChooser::say(const std::string& before, const std::string& name, const std::string& after)
{
    message = before + name + after;
    messageName = name;
}

// The words around a file name say what happened, so a long name gives way
// first; a message without one is shortened as a whole.
std::string PresetChooser::fittedMessage(BitmapFont* font, int width) const
{
    const size_t at = messageName.empty() ? std::string::npos : message.find(messageName);
    if (textWidth(message, font) <= width || at == std::string::npos)
        return shorten(message, font, width);
    const std::string before = message.substr(0, at);
    const std::string after = message.substr(at + messageName.size());
    const int room = width - textWidth(before + after, font);
    if (room < 4 * textWidth("~", font))
        return shorten(message, font, width);
    return before + shorten(messageName, font, room) + after;
}

int PresetChooser::textWidth(const std::string& text, BitmapFont* font)
{
    return font == nullptr ? 0 : ::textWidth(font, text.c_str());
}

std::string PresetChooser::shorten(const std::string& text, BitmapFont* font, int width)
{
    if (textWidth(text, font) <= width)
        return text;
    // Characters are taken from both ends in turn, the end first, until the
    // next one would not fit beside the "~".
    const int budget = width - textWidth("~", font);
    const size_t n = text.size();
    size_t head = 0;
    size_t tail = 0;
    int used = 0;
    for (bool fromTail = true; head + tail < n; fromTail = !fromTail) {
        const size_t i = fromTail ? n - 1 - tail : head;
        const int step = textWidth(std::string(1, text[i]), font);
        if (used + step > budget)
            break;
        used += step;
        ++(fromTail ? tail : head);
    }
    return text.substr(0, head) + "~" + text.substr(n - tail);
}
