#pragma once

#include <SDL/SDL.h>

#include <bitset>
#include <deque>

// Stands in for the handheld's joystick driver: turns keyboard keys and a
// gamepad's hat and axes into presses and releases of the 19 joystick
// buttons. Every other event passes through unchanged.
class DesktopControls {
public:
    DesktopControls();

    // Takes the next event, like SDL_PollEvent: returns 1 and fills event,
    // or 0 when nothing is queued. inMenu tells whether the menu is open,
    // where held keys that change a setting repeat.
    int poll(SDL_Event* event, bool inMenu);

    // The button for a key, or -1 for a key the handheld has no button for.
    static int buttonForKey(SDLKey key);

private:
    void translate(const SDL_Event& event, bool inMenu);
    bool repeats(SDLKey key, int button, bool inMenu) const;
    void pushButton(int button, bool pressed);
    void hatChanged(Uint8 value);
    void axisChanged(Uint8 axis, Sint16 value);

    std::deque<SDL_Event> pending;
    Uint8 hat = SDL_HAT_CENTERED;
    int axisDirection[2] = {0, 0};  // -1, 0 or 1 for axes 0 (x) and 1 (y)
    std::bitset<SDLK_LAST> heldKeys;  // a key-down for a held key is SDL's repeat
    std::bitset<SDLK_LAST> pressedInMenu;  // held keys whose press the menu took
};
