#pragma once

#include <cstdint>

#include "engine/edit/Buttons.h"

// What the screen shows over the engine: the grid, the menu, or in the
// menu's place the preset chooser or the sound page, which the menu's
// buttons go back from.
enum class View { Grid, Menu, Chooser, SoundPage };

// The menu's state: what is shown, the entry highlighted, and the setting
// buttons held, which walk a setting faster the longer they are held.
class MenuState {
public:
    View view() const { return view_; }
    void setView(View view) { view_ = view; }
    // Whether the menu or a page in its place is shown, which takes the buttons.
    bool overGrid() const { return view_ != View::Grid; }

    int32_t item() const { return item_; }
    void setItem(int32_t item) { item_ = item; }
    // Moves the highlight one entry, wrapping over count entries.
    void up(int32_t count) { item_ = item_ > 0 ? item_ - 1 : count - 1; }
    void down(int32_t count) { item_ = item_ > count - 2 ? 0 : item_ + 1; }

    // A press in the menu: counts the presses of a setting button in a row
    // and notes the fine modifier.
    void press(Button button)
    {
        if (button == ButtonSoundPen || button == ButtonCellPen) {
            heldPresses_ = button == heldButton_ ? heldPresses_ + 1 : 1;
            heldButton_ = button;
        }
        if (button == ButtonNextSound)
            fineHeld_ |= 1;
        else if (button == ButtonPreviousSound)
            fineHeld_ |= 2;
    }
    // The modifier and the run of a held setting button end with their
    // release, in the menu or not.
    void release(Button button)
    {
        if (button == ButtonNextSound)
            fineHeld_ &= ~1;
        else if (button == ButtonPreviousSound)
            fineHeld_ &= ~2;
        else if (button == heldButton_)
            heldButton_ = -1;
    }
    // While button 10 or 11 is held in the menu the tempo moves in tenths.
    bool fineSteps() const { return fineHeld_ != 0; }
    // Presses of one setting button in a row, its held repeats included.
    uint32_t heldPresses() const { return heldPresses_; }

private:
    View view_ = View::Grid;
    int32_t item_ = 0;
    int fineHeld_ = 0;     // bit 0 button 10, bit 1 button 11
    int heldButton_ = -1;  // the setting button last pressed in the menu
    uint32_t heldPresses_ = 0;
};
