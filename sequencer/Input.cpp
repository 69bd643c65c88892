#include "sequencer/Sequencer.h"

#include "platform/Buttons.h"

int cellPen = PenIdle;
int soundPen = PenIdle;

namespace {

// handlePress's answer when the frame's input goes on with the next event;
// any other answer is what handleInput returns at once.
constexpr int NextEvent = -1;

// In the menu every button it knows ends the frame's input, so the menu
// moves one entry per frame however many presses are queued.
int menuPress(Sequencer& sequencer, int button)
{
    switch (button) {
    case ButtonUp: sequencer.menuUp(); return 0;
    case ButtonDown: sequencer.menuDown(); return 0;
    case ButtonMenu: sequencer.setMode(sequencer.previousMode); return 0;
    case ButtonStartStop:
    case ButtonSelect: return sequencer.activateMenuItem();
    case ButtonSoundPen: sequencer.increaseSetting(); return 0;
    case ButtonCellPen: sequencer.decreaseSetting(); return 0;
    default: return NextEvent;
    }
}

// Palette steps wrap around; an empty palette leaves the selection alone.
uint32_t nextIndex(uint32_t index, size_t count)
{
    return index + 1 < count ? index + 1 : 0;
}

uint32_t previousIndex(uint32_t index, size_t count)
{
    return index > 0 ? index - 1 : static_cast<uint32_t>(count - 1);
}

void applyCellPen(int32_t& cell)
{
    if (cellPen == PenPaint) {
        cell = 1;
    } else if (cellPen == PenErase) {
        cell = 0;
    }
}

}  // namespace

int Sequencer::handleInput()
{
    SDL_Event event;
    while (controls.poll(&event, mode == Menu)) {
        if (event.type == SDL_JOYBUTTONDOWN) {
            int answer = handlePress(event.jbutton.button);
            if (answer != NextEvent) {
                return answer;
            }
        } else if (event.type == SDL_JOYBUTTONUP) {
            handleRelease(event.jbutton.button);
        }
    }
    return 0;
}

// Returns NextEvent, or what handleInput is to return at once; the events
// behind such a press stay queued for the next frame.
int Sequencer::handlePress(int button)
{
    if (button == ButtonQuit) {
        return 1;
    }
    if (mode == Menu) {
        // The chooser takes the menu's place and its buttons, and like the
        // menu it ends the frame's input with every press it uses.
        if (chooser.isOpen) {
            return chooser.press(*this, button) ? 0 : NextEvent;
        }
        return menuPress(*this, button);
    }
    int32_t& cell = cells[cursor.row][cursor.column];
    SoundCell& sound = sounds[cursor.row][cursor.column];
    switch (button) {
    case ButtonUp:
    case ButtonLeft:
    case ButtonDown:
    case ButtonRight: moveCursor(button); return NextEvent;
    case ButtonNextSound:
        if (!palette.empty()) {
            setSelectedSound(nextIndex(selectedSound, palette.size()));
        }
        return NextEvent;
    case ButtonPreviousSound:
        if (!palette.empty()) {
            setSelectedSound(previousIndex(selectedSound, palette.size()));
        }
        return NextEvent;
    case ButtonMenu: setMode(Menu); return NextEvent;
    case ButtonStartStop:
        if (mode == Running) {
            stopRunning();
            return 0;
        }
        startRunning();
        return NextEvent;
    case ButtonSoundPen:
        // The first cell decides the stroke: an empty one starts painting.
        soundPen = sound.active ? PenErase : PenPaint;
        if (soundPen == PenPaint) {
            placeSound(sound);
        } else {
            sound.active = 0;
        }
        return mode == Running ? 0 : NextEvent;
    case ButtonCellPen:
        // Only a living cell starts an erasing stroke; any other value, such
        // as one a damaged pattern brought in, is painted over.
        cellPen = cell == 1 ? PenErase : PenPaint;
        cell = cell == 1 ? 0 : 1;
        return mode == Running ? 0 : NextEvent;
    default: return NextEvent;
    }
}

// The release finishes the stroke on the cell where the cursor stopped. In
// the menu releases are ignored, so a pen held there stays down.
void Sequencer::handleRelease(int button)
{
    if (mode == Menu) {
        return;
    }
    if (button == ButtonSoundPen) {
        SoundCell& sound = sounds[cursor.row][cursor.column];
        if (soundPen == PenPaint) {
            placeSound(sound);
        } else if (soundPen == PenErase) {
            sound.active = 0;
        }
        soundPen = PenIdle;
    } else if (button == ButtonCellPen) {
        applyCellPen(cells[cursor.row][cursor.column]);
        cellPen = PenIdle;
    }
}

// The cursor wraps at every edge. The pens finish the cell being left, so
// it is taken before the move; the new cell waits for the next move or the
// release.
void Sequencer::moveCursor(int button)
{
    int32_t& cell = cells[cursor.row][cursor.column];
    SoundCell& sound = sounds[cursor.row][cursor.column];
    uint32_t row = cursor.row;
    uint32_t column = cursor.column;
    if (button == ButtonUp) {
        row = row > 0 ? row - 1 : rows - 1;
    } else if (button == ButtonDown) {
        row = row + 1 < rows ? row + 1 : 0;
    } else if (button == ButtonLeft) {
        column = column > 0 ? column - 1 : cols - 1;
    } else if (button == ButtonRight) {
        column = column + 1 < cols ? column + 1 : 0;
    }
    cursor.setRow(static_cast<uint8_t>(row));
    cursor.setColumn(static_cast<uint8_t>(column));
    applyPens(cell, sound);
}

void Sequencer::applyPens(int32_t& cell, SoundCell& sound)
{
    if (soundPen == PenPaint) {
        placeSound(sound);
    } else if (soundPen == PenErase) {
        sound.active = 0;
    }
    applyCellPen(cell);
}

// A palette shorter than the selection places nothing rather than read
// past its end.
void Sequencer::placeSound(SoundCell& sound)
{
    if (selectedSound >= palette.size()) {
        return;
    }
    const SoundCell& entry = palette[selectedSound];
    sound.active = 1;
    sound.color = entry.color;
    sound.sample = entry.sample;
}

void Sequencer::startRunning()
{
    savedCells = cells;
    setMode(Running);
}

// Edits made while running are dropped with the generations; the sound
// layer is never saved, so sounds placed while running stay.
void Sequencer::stopRunning()
{
    cells = savedCells;
    setGeneration(0);
    setMode(Stopped);
}
