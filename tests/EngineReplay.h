#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "NoteRecorder.h"
#include "engine/Engine.h"
#include "engine/song/StartValues.h"
#include "engine/time/SampleClock.h"

// A button pressed or released at a time, in milliseconds since the replay
// began.
struct ButtonEvent {
    uint32_t time;
    int button;
    bool pressed = true;
};

// What the tests build an engine from: the frames they pin are those of the
// older rate, unless they ask for another.
inline StartValues testStart(uint32_t rate = 22050)
{
    StartValues start;
    start.rate = rate;
    return start;
}

// The menu's entry whose label starts with text, so that a test reaching
// an entry does not count rows.
inline int menuRow(const Engine& engine, const std::string& text)
{
    for (int row = 0; row < Engine::menuEntryCount(); ++row)
        if (engine.menuLabel(row).rfind(text, 0) == 0)
            return row;
    return -1;
}

// The shipped palette's names, as the program builds it from data/ and samples/.
inline std::vector<SoundCell> shippedPalette()
{
    const char* samples[] = {"1-kick.wav",   "2-snare.wav",  "3-hat.wav",    "4-clap.wav",
                             "5-note-a.wav", "6-note-c.wav", "7-note-d.wav", "8-note-e.wav"};
    std::vector<SoundCell> palette;
    for (int k = 0; k < 8; ++k)
        palette.push_back(SoundCell{"color0" + std::to_string(k + 1), samples[k]});
    return palette;
}

// Drives an Engine as the program's frame loop does without a sound device,
// with no SDL: one frame every frameLength milliseconds; each frame takes the
// events due by then until a press ends the frame's input (the rest wait for
// the next frame), then lets the sample clock advance to the frames of the
// time passed. Each press comes at the stream's frame of its own time. The
// preset lists are not modelled: a press that would open one just ends the
// frame's input. The notes sent land in recorder, what the sound page asks
// to hear in auditions.
class EngineReplay {
public:
    explicit EngineReplay(Engine& engine, uint32_t frameLength = 1) : engine(engine), frameLength(frameLength) {}

    // Queues events (in time order) behind those still waiting.
    void queue(const std::vector<ButtonEvent>& events) { pending.insert(pending.end(), events.begin(), events.end()); }

    // Runs frames until the clock reads until or the user quits; returns
    // false after a quit.
    bool runUntil(uint32_t until)
    {
        while (now < until) {
            now += frameLength;
            if (!frame())
                return false;
        }
        return true;
    }

    // Queues events and runs until the last is due, and one frame more.
    bool replay(const std::vector<ButtonEvent>& events)
    {
        queue(events);
        return runUntil((events.empty() ? now : events.back().time) + frameLength);
    }

    // Presses and releases button at the next frame.
    bool tap(int button) { return replay({{now + frameLength, button, true}, {now + frameLength, button, false}}); }

    Engine& engine;
    uint32_t frameLength;
    uint32_t now = 0;
    std::deque<ButtonEvent> pending;
    NoteRecorder recorder;
    NoteRecorder auditions;

private:
    bool frame()
    {
        while (!pending.empty() && pending.front().time <= now) {
            const ButtonEvent event = pending.front();
            pending.pop_front();
            if (!event.pressed) {
                engine.release(static_cast<Button>(event.button));
                continue;
            }
            const uint64_t at = uint64_t{event.time} * engine.rate() / 1000;
            const PressResult result = engine.press(static_cast<Button>(event.button), at);
            if (result == PressResult::Quit)
                return false;
            if (result != PressResult::NextEvent)
                break;
        }
        const uint64_t horizon = uint64_t{now} * engine.rate() / 1000;
        while (engine.stepTo(horizon, recorder))
            if (engine.tempo() < 1)
                break;
        engine.playAuditions(horizon, auditions);
        return true;
    }
};
