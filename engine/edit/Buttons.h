#pragma once

// The handheld's joystick buttons by number, named after what they do here.
// 1, 3, 5 and 7 are the stick's diagonals; 7 alone does nothing, so that a
// slip of the stick changes nothing that sounds.
enum Button : int {
    ButtonUp = 0,
    ButtonGhosts = 1,       // up-left: the next generation drawn over the grid, on or off
    ButtonLeft = 2,
    ButtonStepBack = 3,     // down-left, while stopped: a generation back
    ButtonStepForward = 5,  // down-right, while stopped: a generation on
    ButtonDown = 4,
    // up-right, held: the sound buttons choose the next or the previous
    // pattern instead, and start/stop a stop at the loop's end
    ButtonPatternShift = 7,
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
    // Past the handheld's 19: the desktop's key for recording, which the
    // handheld reaches through the menu.
    ButtonRecord = 19,
    // The desktop's key for tap tempo; the handheld taps with 10 and 11
    // pressed together.
    ButtonTapTempo = 20,
    // The desktop's keys 1 to 9 and 0: patterns 1 to 10.
    ButtonPattern1 = 21,
    ButtonPattern10 = 30,
};
