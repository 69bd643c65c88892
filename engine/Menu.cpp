#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/Engine.h"

namespace {

// One row per menu entry, top to bottom: its label, and what activating,
// increasing and decreasing it do (null: nothing).
struct MenuEntry {
    std::string (*label)(const Engine&);
    PressResult (*activate)(Engine&);
    void (*increase)(Engine&);
    void (*decrease)(Engine&);
};

std::string fixed(const char* text)
{
    return text;
}

// A held button walks the tempo faster after its first presses: a whole
// beat a minute at a time, then five; tenths with the fine modifier held.
int32_t tempoStep(const Engine& e)
{
    const int32_t step = e.menu().fineSteps() ? 1 : 10;
    return e.menu().heldPresses() > 24 ? 5 * step : step;
}

std::string bpmText(int32_t tenths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
    return text;
}

// The loop length stops at its ends, as the other settings do, so that a
// held minus never wraps to a loop of four billion steps.
void stepLoopLength(Engine& e, int64_t steps)
{
    const int64_t length = std::clamp<int64_t>(int64_t{e.loopLength()} + steps, 1, SongSettings::longestLoop);
    e.setLoopLength(static_cast<uint32_t>(length));
}

// The two-valued entries switch on every button that changes a setting.
void toggleTrigger(Engine& e)
{
    e.setTrigger(e.trigger() == Trigger::Birth ? Trigger::Alive : Trigger::Birth);
}

void toggleRecording(Engine& e)
{
    e.setRecording(!e.recording());
}

// The pattern playing, and the choice waiting for the loop's end.
std::string patternLabel(const Engine& e)
{
    std::string text = "pattern: " + std::to_string(e.pattern());
    if (e.stopQueued())
        text += " > stop";
    else if (e.queuedPattern() != 0)
        text += " > " + std::to_string(e.queuedPattern());
    return text;
}

// Walks round stop, 1, ..., 16 from the choice waiting, so that presses in
// a row walk the choice while the loop plays on; stopped, the pattern
// changes at once and a stop is no choice.
void stepPattern(Engine& e, int step)
{
    const int count = static_cast<int>(Song::mostPatterns);
    const uint32_t waiting = e.queuedPattern() != 0 ? e.queuedPattern() : e.pattern();
    const int from = e.stopQueued() ? 0 : static_cast<int>(waiting);
    int next = (from + step + count + 1) % (count + 1);
    if (next == 0 && !e.isRunning())
        next = step > 0 ? 1 : count;
    if (next == 0)
        e.chooseStop();
    else
        e.choosePattern(static_cast<uint32_t>(next));
}

// The choice waiting, chosen again, comes at the next beat.
PressResult hurryPattern(Engine& e)
{
    if (e.stopQueued())
        e.chooseStop();
    else if (e.queuedPattern() != 0)
        e.choosePattern(e.queuedPattern());
    return PressResult::EndInput;
}

void toggleLink(Engine& e)
{
    e.setLink(!e.link());
}

const MenuEntry entries[] = {
    {[](const Engine&) { return fixed("clear cells"); },
     [](Engine& e) { e.clearCells(); return PressResult::EndInput; }, nullptr, nullptr},
    {[](const Engine&) { return fixed("clear sounds"); },
     [](Engine& e) { e.clearSounds(); return PressResult::EndInput; }, nullptr, nullptr},
    {[](const Engine& e) { return fixed(e.loopMode() != 0 ? "loop mode: on" : "loop mode: off"); },
     [](Engine& e) { e.setLoopMode(e.loopMode() != 0 ? 0 : 1); return PressResult::EndInput; }, nullptr,
     nullptr},
    {[](const Engine& e) {
         char text[32];
         std::snprintf(text, sizeof text, "loop length: %02u", static_cast<unsigned>(e.loopLength()));
         return std::string(text);
     },
     nullptr, [](Engine& e) { stepLoopLength(e, 1); }, [](Engine& e) { stepLoopLength(e, -1); }},
    {[](const Engine& e) { return "tempo: " + bpmText(e.bpm()) + " bpm"; }, nullptr,
     [](Engine& e) { e.setBpm(e.bpm() + tempoStep(e)); }, [](Engine& e) { e.setBpm(e.bpm() - tempoStep(e)); }},
    {[](const Engine& e) { return "steps per beat: " + std::to_string(e.stepsPerBeat()); }, nullptr,
     [](Engine& e) { e.setStepsPerBeat(e.stepsPerBeat() + 1); },
     [](Engine& e) { e.setStepsPerBeat(e.stepsPerBeat() - 1); }},
    {[](const Engine& e) { return "swing: " + std::to_string(e.swing()) + "%"; }, nullptr,
     [](Engine& e) { e.setSwing(e.swing() + 1); }, [](Engine& e) { e.setSwing(e.swing() - 1); }},
    {[](const Engine&) { return fixed("randomize cells"); },
     [](Engine& e) { e.randomizeCells(); return PressResult::EndInput; }, nullptr, nullptr},
    {[](const Engine&) { return fixed("randomize sounds"); },
     [](Engine& e) { e.randomizeSounds(); return PressResult::EndInput; }, nullptr, nullptr},
    // Above the song and preset entries, so that those stay as many
    // presses up from the first entry as before, and the exit stays last.
    {[](const Engine& e) { return fixed(e.trigger() == Trigger::Birth ? "trigger: birth" : "trigger: alive"); },
     [](Engine& e) { toggleTrigger(e); return PressResult::EndInput; }, toggleTrigger, toggleTrigger},
    {[](const Engine& e) { return fixed(e.recording() ? "record: on" : "record: off"); },
     [](Engine& e) { toggleRecording(e); return PressResult::EndInput; }, toggleRecording, toggleRecording},
    {patternLabel, hurryPattern, [](Engine& e) { stepPattern(e, 1); }, [](Engine& e) { stepPattern(e, -1); }},
    {[](const Engine& e) { return fixed(e.link() ? "link: on" : "link: off"); },
     [](Engine& e) { toggleLink(e); return PressResult::EndInput; }, toggleLink, toggleLink},
    {[](const Engine&) { return fixed("sounds ..."); },
     [](Engine&) { return PressResult::OpenSoundPage; }, nullptr, nullptr},
    {[](const Engine&) { return fixed("load preset ..."); },
     [](Engine&) { return PressResult::OpenLoadList; }, nullptr, nullptr},
    {[](const Engine&) { return fixed("save preset ..."); },
     [](Engine&) { return PressResult::OpenSaveList; }, nullptr, nullptr},
    {[](const Engine&) { return fixed("exit program!"); }, [](Engine&) { return PressResult::Quit; },
     nullptr, nullptr},
};

constexpr int32_t entryCount = static_cast<int32_t>(std::size(entries));

// The entry highlighted, or null when menuItem was set out of range.
const MenuEntry* entryAt(int32_t item)
{
    return item >= 0 && item < entryCount ? &entries[item] : nullptr;
}

}  // namespace

int Engine::menuEntryCount()
{
    return entryCount;
}

void Engine::clearCells()
{
    leaveStepped();
    song_.clearCells(isRunning());
}

void Engine::clearSounds()
{
    song_.clearSounds(isRunning());
}

void Engine::randomizeCells()
{
    leaveStepped();
    song_.randomizeCells(isRunning());
}

void Engine::randomizeSounds()
{
    song_.randomizeSounds(isRunning());
}

void Engine::menuUp()
{
    menu_.up(entryCount);
}

void Engine::menuDown()
{
    menu_.down(entryCount);
}

PressResult Engine::activateMenuItem()
{
    const MenuEntry* entry = entryAt(menu_.item());
    return entry != nullptr && entry->activate != nullptr ? entry->activate(*this) : PressResult::EndInput;
}

void Engine::increaseSetting()
{
    const MenuEntry* entry = entryAt(menu_.item());
    if (entry != nullptr && entry->increase != nullptr)
        entry->increase(*this);
}

void Engine::decreaseSetting()
{
    const MenuEntry* entry = entryAt(menu_.item());
    if (entry != nullptr && entry->decrease != nullptr)
        entry->decrease(*this);
}

std::string Engine::menuLabel(int item) const
{
    const MenuEntry* entry = entryAt(item);
    return entry != nullptr ? entry->label(*this) : std::string();
}
