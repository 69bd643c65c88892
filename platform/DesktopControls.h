#pragma once

#include <SDL/SDL.h>

#include <array>
#include <bitset>
#include <deque>

// Stands in for the handheld's joystick driver: turns keyboard keys and a
// gamepad's hat and axes into presses and releases of the 19 joystick
// buttons. Every other event passes through unchanged. In the menu a held
// joystick button that changes a setting repeats as a held key does, since
// the joystick driver repeats nothing itself.
class DesktopControls {
public:
    DesktopControls();

    // Takes the next event, like SDL_PollEvent: returns 1 and fills event,
    // or 0 when nothing is queued. inMenu tells whether the menu is open,
    // where held keys that change a setting repeat.
    int poll(SDL_Event* event, bool inMenu);

    // The button for a key pressed with the modifiers mod, in the menu or
    // out of it; -1 for a key that has no button there. Redo and the menu's
    // "activate" share button 18, so each of their keys works only where it
    // means what it says: Keypad Enter only in the menu, R, Ctrl+Y and
    // Ctrl+Shift+Z only outside it.
    static int buttonForKey(SDLKey key, SDLMod mod = KMOD_NONE, bool inMenu = false);

private:
    void translate(const SDL_Event& event, bool inMenu);
    bool repeats(SDLKey key, int button, bool inMenu) const;
    void pushButton(int button, bool pressed);
    void hatChanged(Uint8 value);
    void axisChanged(Uint8 axis, Sint16 value);
    void holdJoystickButton(const SDL_Event& event, bool inMenu);
    bool repeatJoystickButton(bool inMenu);

    std::deque<SDL_Event> pending;
    Uint8 hat = SDL_HAT_CENTERED;
    int axisDirection[2] = {0, 0};  // -1, 0 or 1 for axes 0 (x) and 1 (y)
    std::bitset<SDLK_LAST> heldKeys;  // a key-down for a held key is SDL's repeat
    std::bitset<SDLK_LAST> pressedInMenu;  // held keys whose press the menu took
    std::array<int, SDLK_LAST> pressedButton{};  // the button each held key's press gave, or -1
    int heldJoystickButton = -1;  // a setting's button held on the joystick in the menu, or -1
    Uint32 nextJoystickRepeat = 0;  // SDL's milliseconds
};
