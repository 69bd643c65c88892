#include <cstdio>

#include "engine/Engine.h"
#include "engine/edit/Buttons.h"

namespace {

// Palette steps wrap around.
uint32_t nextIndex(uint32_t index, size_t count)
{
    return index + 1 < count ? index + 1 : 0;
}

uint32_t previousIndex(uint32_t index, size_t count)
{
    return index > 0 ? index - 1 : static_cast<uint32_t>(count - 1);
}

}  // namespace

// Events behind a press that ends the input stay queued for the next frame.
PressResult Engine::press(Button button, uint64_t frame)
{
    // Quitting and tapping the tempo work everywhere, the menu included.
    if (button == ButtonQuit)
        return PressResult::Quit;
    if (button == ButtonTapTempo || (!patternShift_ && shoulderChord(button))) {
        tapTempo(frame);
        return PressResult::NextEvent;
    }
    if (menu_.view() == View::SoundPage)
        return soundPagePress(button);
    if (menu_.overGrid())
        return menuPress(button);
    if (button >= ButtonPattern1 && button <= ButtonPattern10) {
        choosePattern(static_cast<uint32_t>(button - ButtonPattern1 + 1));
        return PressResult::EndInput;
    }
    if (patternShift_ && (button == ButtonNextSound || button == ButtonPreviousSound || button == ButtonStartStop))
        return patternPress(button);
    switch (button) {
    case ButtonUp:
    case ButtonLeft:
    case ButtonDown:
    case ButtonRight: moveCursor(button); return PressResult::NextEvent;
    // An empty palette leaves the selection alone.
    case ButtonNextSound:
        if (!palette().empty())
            setSelectedSound(nextIndex(selectedSound_, palette().size()));
        return PressResult::NextEvent;
    case ButtonPreviousSound:
        if (!palette().empty())
            setSelectedSound(previousIndex(selectedSound_, palette().size()));
        return PressResult::NextEvent;
    case ButtonMenu: menu_.setView(View::Menu); return PressResult::NextEvent;
    case ButtonStartStop:
        if (isRunning()) {
            stop();
            return PressResult::EndInput;
        }
        start();
        return PressResult::NextEvent;
    case ButtonSoundPen:
        song_.pressSoundPen(cursorCell(), selectedSound_);
        return isRunning() ? PressResult::EndInput : PressResult::NextEvent;
    case ButtonCellPen: {
        EditContext context = editContext();
        song_.pressCellPen(cursorCell(), context);
        settle(context);
        return isRunning() ? PressResult::EndInput : PressResult::NextEvent;
    }
    case ButtonUndo: undo(); return PressResult::NextEvent;
    case ButtonRedo: redo(); return PressResult::NextEvent;
    // A step ends the input, so that each one is seen and heard.
    case ButtonStepForward:
    case ButtonStepBack:
        if (isRunning())
            return PressResult::NextEvent;
        if (button == ButtonStepForward)
            stepForward();
        else
            stepBack();
        return PressResult::EndInput;
    case ButtonPatternShift: patternShift_ = true; return PressResult::NextEvent;
    case ButtonRecord:
        setRecording(!recording_);
        say(recording_ ? "record: on" : "record: off");
        return PressResult::NextEvent;
    default: return PressResult::NextEvent;
    }
}

// The neighbours of the pattern on the grid, not of the one waiting, so
// that the same press twice is the same choice twice; they wrap.
PressResult Engine::patternPress(Button button)
{
    const uint32_t count = Song::mostPatterns;
    if (button == ButtonStartStop)
        chooseStop();
    else if (button == ButtonNextSound)
        choosePattern(pattern() % count + 1);
    else
        choosePattern((pattern() + count - 2) % count + 1);
    return PressResult::EndInput;
}

// In the menu every button it knows ends the frame's input, so the menu
// moves one entry per frame however many presses are queued.
PressResult Engine::menuPress(Button button)
{
    menu_.press(button);
    switch (button) {
    case ButtonUp: menuUp(); return PressResult::EndInput;
    case ButtonDown: menuDown(); return PressResult::EndInput;
    case ButtonMenu: menu_.setView(View::Grid); return PressResult::EndInput;
    case ButtonStartStop:
    case ButtonSelect: return activateMenuItem();
    case ButtonSoundPen: increaseSetting(); return PressResult::EndInput;
    case ButtonCellPen: decreaseSetting(); return PressResult::EndInput;
    default: return PressResult::NextEvent;
    }
}

// The release finishes the stroke on the cell where the cursor stopped.
void Engine::release(Button button)
{
    if (button == ButtonNextSound || button == ButtonPreviousSound)
        shouldersHeld_ &= button == ButtonNextSound ? ~1 : ~2;
    if (button == ButtonPatternShift)
        patternShift_ = false;
    menu_.release(button);
    soundPage_.release(button);
    if (menu_.overGrid())
        return;
    if (button == ButtonSoundPen) {
        song_.releaseSoundPen(cursorCell(), selectedSound_);
    } else if (button == ButtonCellPen) {
        EditContext context = editContext();
        song_.releaseCellPen(cursorCell(), context);
        settle(context);
    }
}

// The cursor wraps at every edge. The pens finish the cell being left, so
// it is taken before the move; the new cell waits for the next move or the
// release.
void Engine::moveCursor(Button button)
{
    const size_t left = cursorCell();
    uint32_t row = cursor_.row;
    uint32_t column = cursor_.column;
    if (button == ButtonUp)
        row = row > 0 ? row - 1 : rows() - 1;
    else if (button == ButtonDown)
        row = row + 1 < rows() ? row + 1 : 0;
    else if (button == ButtonLeft)
        column = column > 0 ? column - 1 : cols() - 1;
    else if (button == ButtonRight)
        column = column + 1 < cols() ? column + 1 : 0;
    cursor_.setRow(static_cast<uint8_t>(row));
    cursor_.setColumn(static_cast<uint8_t>(column));
    EditContext context = editContext();
    song_.leaveCell(left, selectedSound_, context);
    settle(context);
}

// The shoulder buttons 10 and 11 pressed together tap: the one pressed
// while the other is held. The first one pressed still did what it does
// alone, so the selection it moved goes back.
bool Engine::shoulderChord(Button button)
{
    if (button != ButtonNextSound && button != ButtonPreviousSound)
        return false;
    const int own = button == ButtonNextSound ? 1 : 2;
    const bool chord = (shouldersHeld_ & (3 - own)) != 0;
    shouldersHeld_ |= own;
    if (!chord) {
        selectionBeforeShoulder_ = selectedSound_;
        return false;
    }
    selectedSound_ = selectionBeforeShoulder_;
    return true;
}

void Engine::tapTempo(uint64_t frame)
{
    const int32_t tenths = taps_.tap(frame);
    if (tenths == 0) {
        if (taps_.runLength() == 1)
            say("tap: once more for the tempo");
        return;
    }
    // The run's first tempo is a step of its own; the taps after it move
    // that step on, so one undo goes back to the tempo before the taps.
    song_.tapBpm(tenths, isRunning(), taps_.runLength() > 2);
    char text[32];
    std::snprintf(text, sizeof text, "tempo: %d.%d bpm", static_cast<int>(bpm() / 10), static_cast<int>(bpm() % 10));
    say(text);
}
