#include "platform/DesktopControls.h"

#include "engine/edit/Buttons.h"

namespace {

// A stick counts as pushed once it is past half of its travel.
constexpr Sint16 HalfTravel = 16384;

struct HatDirection {
    Uint8 bit;
    int button;
};

constexpr HatDirection hatDirections[] = {
    {SDL_HAT_UP, ButtonUp},
    {SDL_HAT_LEFT, ButtonLeft},
    {SDL_HAT_DOWN, ButtonDown},
    {SDL_HAT_RIGHT, ButtonRight},
};

// The buttons of each axis, pushed towards its negative and its positive end.
constexpr int axisButtons[2][2] = {{ButtonLeft, ButtonRight}, {ButtonUp, ButtonDown}};

bool isArrow(SDLKey key)
{
    return key == SDLK_UP || key == SDLK_DOWN || key == SDLK_LEFT || key == SDLK_RIGHT;
}

}  // namespace

DesktopControls::DesktopControls()
{
    // A held arrow key should keep the cursor moving as in any desktop
    // program, and a held plus should walk through the tempo. SDL repeats
    // every key alike, so translate drops the repeats of the other keys.
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
}

int DesktopControls::poll(SDL_Event* event, bool inMenu)
{
    SDL_Event raw;
    while (pending.empty()) {
        if (!SDL_PollEvent(&raw)) {
            if (!repeatJoystickButton(inMenu))
                return 0;
            continue;
        }
        translate(raw, inMenu);
    }
    *event = pending.front();
    pending.pop_front();
    return 1;
}

int DesktopControls::buttonForKey(SDLKey key, SDLMod mod, bool inMenu)
{
    const bool control = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const int redo = inMenu ? -1 : ButtonRedo;
    switch (key) {
    case SDLK_UP: return ButtonUp;
    case SDLK_LEFT: return ButtonLeft;
    case SDLK_DOWN: return ButtonDown;
    case SDLK_RIGHT: return ButtonRight;
    case SDLK_q: return ButtonQuit;
    case SDLK_PERIOD:
    case SDLK_RIGHTBRACKET: return ButtonNextSound;
    case SDLK_COMMA:
    case SDLK_LEFTBRACKET: return ButtonPreviousSound;
    case SDLK_ESCAPE:
    case SDLK_m: return ButtonMenu;
    case SDLK_RETURN: return ButtonStartStop;
    case SDLK_s:
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return ButtonSoundPen;
    case SDLK_SPACE:
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return ButtonCellPen;
    case SDLK_KP_ENTER: return inMenu ? ButtonSelect : -1;
    case SDLK_u: return ButtonUndo;
    case SDLK_z: return !control ? -1 : shift ? redo : ButtonUndo;
    case SDLK_y: return control ? redo : -1;
    case SDLK_r: return redo;
    case SDLK_F11: return ButtonVolumeDown;
    case SDLK_F12: return ButtonVolumeUp;
    case SDLK_n: return ButtonStepForward;
    case SDLK_b: return ButtonStepBack;
    case SDLK_g: return ButtonGhosts;
    case SDLK_t: return ButtonTapTempo;
    case SDLK_KP_MULTIPLY:
    case SDLK_ASTERISK: return ButtonRecord;
    case SDLK_8: return shift ? ButtonRecord : ButtonPattern1 + 7;  // the asterisk on most layouts
    case SDLK_0: return shift ? -1 : ButtonPattern10;
    default:
        if (key >= SDLK_1 && key <= SDLK_9 && !shift)
            return ButtonPattern1 + (key - SDLK_1);
        return -1;
    }
}

void DesktopControls::translate(const SDL_Event& event, bool inMenu)
{
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        const SDLKey key = event.key.keysym.sym;
        const bool pressed = event.type == SDL_KEYDOWN;
        const bool repeat = pressed && heldKeys[key];
        // A held key keeps the button its press gave, so its repeats and
        // its release go to that button whatever the menu or the modifiers
        // say by then.
        const bool known = heldKeys[key];
        const int button = known ? pressedButton[key] : buttonForKey(key, event.key.keysym.mod, inMenu);
        heldKeys[key] = pressed;
        if (pressed && !repeat) {
            pressedInMenu[key] = inMenu;
            pressedButton[key] = button;
        }
        if (button < 0) {
            pending.push_back(event);
            return;
        }
        if (!repeat || repeats(key, button, inMenu)) {
            pushButton(button, pressed);
        }
    } else if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
        holdJoystickButton(event, inMenu);
        pending.push_back(event);
    } else if (event.type == SDL_JOYHATMOTION && event.jhat.hat == 0) {
        hatChanged(event.jhat.value);
    } else if (event.type == SDL_JOYAXISMOTION && event.jaxis.axis < 2) {
        axisChanged(event.jaxis.axis, event.jaxis.value);
    } else {
        pending.push_back(event);
    }
}

// Outside the menu a repeated pen key would toggle its pen back, so only
// the arrows repeat there. In the menu the keys that change a setting
// repeat too, but only when pressed there: a pen key held while the menu
// opens must not start changing the tempo.
bool DesktopControls::repeats(SDLKey key, int button, bool inMenu) const
{
    if (isArrow(key)) {
        return true;
    }
    const bool changesSetting = button == ButtonSoundPen || button == ButtonCellPen;
    return inMenu && pressedInMenu[key] && changesSetting;
}

// Only the buttons that change a setting repeat, and only when pressed in
// the menu, as with the keys.
void DesktopControls::holdJoystickButton(const SDL_Event& event, bool inMenu)
{
    const int button = event.jbutton.button;
    if (event.type == SDL_JOYBUTTONUP) {
        if (button == heldJoystickButton)
            heldJoystickButton = -1;
        return;
    }
    if (inMenu && (button == ButtonSoundPen || button == ButtonCellPen)) {
        heldJoystickButton = button;
        nextJoystickRepeat = SDL_GetTicks() + SDL_DEFAULT_REPEAT_DELAY;
    }
}

// Queues a repeat of the held button when one is due; false when none is.
bool DesktopControls::repeatJoystickButton(bool inMenu)
{
    if (!inMenu)
        heldJoystickButton = -1;
    const Uint32 now = SDL_GetTicks();
    if (heldJoystickButton < 0 || static_cast<Sint32>(now - nextJoystickRepeat) < 0)
        return false;
    nextJoystickRepeat = now + SDL_DEFAULT_REPEAT_INTERVAL;
    pushButton(heldJoystickButton, true);
    return true;
}

void DesktopControls::pushButton(int button, bool pressed)
{
    SDL_Event event{};
    event.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = 0;
    event.jbutton.button = static_cast<Uint8>(button);
    event.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    pending.push_back(event);
}

void DesktopControls::hatChanged(Uint8 value)
{
    // Releases first, so a hat rolled from up to right lets go of up
    // before pressing right, as two separate buttons would.
    for (const HatDirection& direction : hatDirections) {
        if ((hat & direction.bit) && !(value & direction.bit)) {
            pushButton(direction.button, false);
        }
    }
    for (const HatDirection& direction : hatDirections) {
        if (!(hat & direction.bit) && (value & direction.bit)) {
            pushButton(direction.button, true);
        }
    }
    hat = value;
}

void DesktopControls::axisChanged(Uint8 axis, Sint16 value)
{
    int direction = value > HalfTravel ? 1 : value < -HalfTravel ? -1 : 0;
    int& previous = axisDirection[axis];
    if (direction == previous) {
        return;
    }
    if (previous != 0) {
        pushButton(axisButtons[axis][previous > 0], false);
    }
    if (direction != 0) {
        pushButton(axisButtons[axis][direction > 0], true);
    }
    previous = direction;
}
