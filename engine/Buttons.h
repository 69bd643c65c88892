#pragma once

// The handheld's joystick buttons by number, named after what they do here.
// The numbers not named (1, 3, 5, 7) do nothing.
enum Button {
    ButtonUp = 0,
    ButtonLeft = 2,
    ButtonDown = 4,
    ButtonRight = 6,
    ButtonUndo = 8,  // nothing in the menu
    ButtonQuit = 9,
    ButtonNextSound = 10,
    ButtonPreviousSound = 11,
    ButtonMenu = 12,
    ButtonStartStop = 13,
    ButtonSoundPen = 14,
    ButtonCellPen = 15,
    ButtonVolumeUp = 16,
    ButtonVolumeDown = 17,
    ButtonSelect = 18,  // activates the menu's entry; outside the menu it redoes
    ButtonRedo = ButtonSelect,
};
