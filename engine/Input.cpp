#include "engine/edit/Buttons.h"
#include "engine/Engine.h"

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
PressResult Engine::press(Button button)
{
    // Quitting works everywhere, the menu included.
    if (button == ButtonQuit)
        return PressResult::Quit;
    if (menu_.overGrid())
        return menuPress(button);
    const size_t at = size_t{cursor_.row} * cols() + cursor_.column;
    const int32_t cell = song_.cells.data[at];
    const SoundNumber sound = song_.sounds.data[at];
    switch (button) {
    case ButtonUp:
    case ButtonLeft:
    case ButtonDown:
    case ButtonRight: moveCursor(button); return PressResult::NextEvent;
    // An empty palette leaves the selection alone.
    case ButtonNextSound:
        if (!palette_.empty())
            setSelectedSound(nextIndex(selectedSound_, palette_.size()));
        return PressResult::NextEvent;
    case ButtonPreviousSound:
        if (!palette_.empty())
            setSelectedSound(previousIndex(selectedSound_, palette_.size()));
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
        // The first cell decides the stroke: an empty one starts painting.
        soundPen_ = sound != noSound ? PenErase : PenPaint;
        if (soundPen_ == PenPaint)
            placeSound(at);
        else
            strokeSound(at, noSound);
        return isRunning() ? PressResult::EndInput : PressResult::NextEvent;
    case ButtonCellPen:
        // Only a living cell starts an erasing stroke; any other value, such
        // as one a damaged pattern brought in, is painted over.
        cellPen_ = cell == 1 ? PenErase : PenPaint;
        strokeCell(at, cell == 1 ? 0 : 1);
        return isRunning() ? PressResult::EndInput : PressResult::NextEvent;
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
    case ButtonRecord:
        setRecording(!recording_);
        say(recording_ ? "record: on" : "record: off");
        return PressResult::NextEvent;
    default: return PressResult::NextEvent;
    }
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
// Both pens held at once make one stroke, which ends with the last release.
void Engine::release(Button button)
{
    menu_.release(button);
    if (menu_.overGrid())
        return;
    const size_t at = size_t{cursor_.row} * cols() + cursor_.column;
    if (button == ButtonSoundPen) {
        if (soundPen_ == PenPaint)
            placeSound(at);
        else if (soundPen_ == PenErase)
            strokeSound(at, noSound);
        soundPen_ = PenIdle;
    } else if (button == ButtonCellPen) {
        applyCellPen(at);
        cellPen_ = PenIdle;
    }
    if (cellPen_ == PenIdle && soundPen_ == PenIdle)
        history_.endStroke();
}

// The cursor wraps at every edge. The pens finish the cell being left, so
// it is taken before the move; the new cell waits for the next move or the
// release.
void Engine::moveCursor(Button button)
{
    const size_t left = size_t{cursor_.row} * cols() + cursor_.column;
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
    applyPens(left);
}

void Engine::applyPens(size_t cell)
{
    if (soundPen_ == PenPaint)
        placeSound(cell);
    else if (soundPen_ == PenErase)
        strokeSound(cell, noSound);
    applyCellPen(cell);
}

void Engine::applyCellPen(size_t cell)
{
    if (cellPen_ == PenPaint)
        strokeCell(cell, 1);
    else if (cellPen_ == PenErase)
        strokeCell(cell, 0);
}

// The palette's sounds are the first numbers of the table. A palette
// shorter than the selection places nothing rather than read past its end.
void Engine::placeSound(size_t cell)
{
    if (selectedSound_ < palette_.size())
        strokeSound(cell, static_cast<SoundNumber>(selectedSound_ + 1));
}
