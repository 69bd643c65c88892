/*
 * Puts made-up SDL events in the queue and reads them back through DesktopControls::poll, checking
 * that keys, hat and axes come out as presses and releases of numbered joystick buttons. The
 * controls remember what is held, so the steps within a test build on each other and their order
 * matters, while each test starts with new controls. The menu flag is given anew with every poll,
 * which lets a test open or close the menu between a press and its release. Events with no button
 * are expected to pass through.
 */
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/edit/Buttons.h"
#include "platform/DesktopControls.h"

namespace {

// Key repeat belongs to the video subsystem, so the controls are made after
// the video mode is set, as in the program.
class DesktopControlsTest : public testing::Test {
protected:
    // The order counts: SDL has to run before a mode can be set, and the queue is emptied last of
    // all before the controls are made, so that no event of the mode change reaches a test's first
    // poll.
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 240, 32, 0), nullptr) << SDL_GetError();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }  // whatever setting the mode announced
        controls = new DesktopControls();
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early; controls is then still null, and deleting
        // null does nothing.
        delete controls;
        SDL_Quit();
    }

    // SDL copies the event into its queue, so the caller's local may go at once. A failed
    // assertion leaves only this function, not the test that called it.
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 0); }

    static void pushKey(SDLKey key, bool down, SDLMod mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        push(event);
    }

    static void pushHat(Uint8 value)
    {
        SDL_Event event{};
        event.type = SDL_JOYHATMOTION;
        event.jhat.value = value;
        push(event);
    }

    static void pushAxis(Uint8 axis, Sint16 value)
    {
        SDL_Event event{};
        event.type = SDL_JOYAXISMOTION;
        event.jaxis.axis = axis;
        event.jaxis.value = value;
        push(event);
    }

    // Every event poll gives until the queue is empty, each as +button for
    // a press and -button - 1 for a release; other events fail the test,
    // unless passed counts them.
    std::vector<int> pollButtons(bool inMenu = false, int* passed = nullptr)
    {
        std::vector<int> buttons;
        SDL_Event event;
        while (controls->poll(&event, inMenu)) {
            if (passed != nullptr && (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)) {
                ++*passed;
                continue;
            }
            bool pressed = event.type == SDL_JOYBUTTONDOWN;
            EXPECT_TRUE(pressed || event.type == SDL_JOYBUTTONUP) << "event type " << int(event.type);
            EXPECT_EQ(event.jbutton.which, 0);
            EXPECT_EQ(event.jbutton.state, pressed ? SDL_PRESSED : SDL_RELEASED);
            buttons.push_back(pressed ? event.jbutton.button : -event.jbutton.button - 1);
        }
        return buttons;
    }

    DesktopControls* controls = nullptr;
};

int released(int button)
{
    // Matches the coding in pollButtons. The extra 1 keeps button 0 apart: its press is 0 and its
    // release -1, while button 6 gives 6 and -7.
    return -button - 1;
}

TEST_F(DesktopControlsTest, KeysPressAndReleaseTheirButtons)
{
    const SDLMod none = KMOD_NONE;
    const SDLMod control = KMOD_LCTRL;
    // Right Ctrl here and left Ctrl above: either side of the keyboard has to count.
    const SDLMod controlShift = static_cast<SDLMod>(KMOD_RCTRL | KMOD_LSHIFT);
    // button -1: no button; the key passes through as it is.
    struct KeyCase {
        SDLKey key;
        SDLMod mod;
        bool inMenu;
        int button;
    };
    // Button 18 has two meanings: outside the menu the redo keys give it, inside the menu the
    // keypad's Enter does. That is why R, Ctrl+Y and Ctrl+Shift+Z are -1 in the menu: otherwise a
    // redo key would activate an entry. Ctrl makes no difference to S or R, but Z and Y are
    // nothing without it.
    const KeyCase cases[] = {
        {SDLK_UP, none, false, 0},        {SDLK_LEFT, none, false, 2},       {SDLK_DOWN, none, false, 4},
        {SDLK_RIGHT, none, false, 6},     {SDLK_SPACE, none, false, 15},     {SDLK_s, none, false, 14},
        {SDLK_MINUS, none, false, 15},    {SDLK_PLUS, none, false, 14},      {SDLK_EQUALS, none, false, 14},
        {SDLK_KP_PLUS, none, false, 14},  {SDLK_KP_MINUS, none, false, 15},  {SDLK_RETURN, none, false, 13},
        {SDLK_ESCAPE, none, false, 12},   {SDLK_m, none, false, 12},         {SDLK_PERIOD, none, false, 10},
        {SDLK_RIGHTBRACKET, none, false, 10}, {SDLK_COMMA, none, false, 11}, {SDLK_LEFTBRACKET, none, false, 11},
        {SDLK_q, none, false, 9},         {SDLK_s, control, false, 14},      {SDLK_SPACE, none, true, 15},
        // Undo, redo and the menu's activation.
        {SDLK_u, none, false, 8},         {SDLK_u, none, true, 8},           {SDLK_z, control, false, 8},
        {SDLK_z, control, true, 8},       {SDLK_z, none, false, -1},         {SDLK_z, KMOD_LSHIFT, false, -1},
        {SDLK_z, controlShift, false, 18}, {SDLK_z, controlShift, true, -1}, {SDLK_y, KMOD_RCTRL, false, 18},
        {SDLK_y, control, true, -1},      {SDLK_y, none, false, -1},         {SDLK_r, none, false, 18},
        {SDLK_r, control, false, 18},     {SDLK_r, none, true, -1},          {SDLK_KP_ENTER, none, true, 18},
        {SDLK_KP_ENTER, none, false, -1},
        // The volume, everywhere.
        {SDLK_F11, none, false, 17},      {SDLK_F12, none, false, 16},       {SDLK_F11, none, true, 17},
        {SDLK_F12, none, true, 16},
        // Steps, ghosts and recording; the asterisk on the keypad or as
        // Shift+8, a plain 8 being nothing.
        {SDLK_n, none, false, 5},         {SDLK_b, none, false, 3},          {SDLK_g, none, false, 1},
        {SDLK_KP_MULTIPLY, none, false, 19}, {SDLK_ASTERISK, none, false, 19}, {SDLK_8, KMOD_LSHIFT, false, 19},
        {SDLK_8, none, false, ButtonPattern1 + 7},
        // Tap tempo, in the menu too.
        {SDLK_t, none, false, 20},        {SDLK_t, none, true, 20},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mod & KMOD_CTRL ? "Ctrl+" : "") << (c.mod & KMOD_SHIFT ? "Shift+" : "")
                                        << SDL_GetKeyName(c.key) << (c.inMenu ? " in the menu" : ""));
        EXPECT_EQ(DesktopControls::buttonForKey(c.key, c.mod, c.inMenu), c.button);
        pushKey(c.key, true, c.mod);
        // The release ends the row. The same controls serve the whole table, and a key left down
        // would make its next press look like a repeat.
        pushKey(c.key, false, c.mod);
        int passed = 0;
        const std::vector<int> buttons = pollButtons(c.inMenu, &passed);
        if (c.button < 0) {
            EXPECT_EQ(buttons, std::vector<int>{});
            EXPECT_EQ(passed, 2);
        } else {
            EXPECT_EQ(buttons, (std::vector<int>{c.button, released(c.button)}));
        }
    }
}

// A key lets go of the button its press gave, even when the menu opened or
// closed or the modifiers changed while it was held.
TEST_F(DesktopControlsTest, AReleaseLetsGoOfTheButtonThePressGave)
{
    // Outside the menu this key has no button, so looking the release up afresh would lose the
    // release of 18 and leave it held.
    pushKey(SDLK_KP_ENTER, true);
    EXPECT_EQ(pollButtons(true), std::vector<int>{18});
    pushKey(SDLK_KP_ENTER, false);
    EXPECT_EQ(pollButtons(false), std::vector<int>{released(18)});

    pushKey(SDLK_z, true, KMOD_LCTRL);
    // Ctrl is already up, and plain Z has no button, yet 8 has to be let go.
    pushKey(SDLK_z, false);
    EXPECT_EQ(pollButtons(), (std::vector<int>{8, released(8)}));

    int passed = 0;
    pushKey(SDLK_r, true);
    EXPECT_EQ(pollButtons(true, &passed), std::vector<int>{});
    pushKey(SDLK_r, false);
    EXPECT_EQ(pollButtons(false, &passed), std::vector<int>{}) << "a press the menu ignored has nothing to let go of";
    // The count runs on over both polls: one key-down in the menu and one key-up outside it.
    EXPECT_EQ(passed, 2);
}

// SDL repeats a held key as further key-downs with no key-up between them.
// Arrows repeat everywhere; in the menu the keys that change a setting
// repeat too, when the menu was open at their press; no other key repeats.
TEST_F(DesktopControlsTest, HeldKeysRepeatWhereTheyChangeNothingBack)
{
    int delay = 0;
    int interval = 0;
    SDL_GetKeyRepeat(&delay, &interval);
    // SDL starts with key repeat off, so a delay above 0 shows that making the controls turned it
    // on.
    EXPECT_GT(delay, 0) << "SDL would never repeat a held key";

    struct RepeatCase {
        SDLKey key;
        bool menuAtPress;
        bool menuAtRepeats;
        bool repeated;
    };
    // The last two rows have the menu open at only one of the two moments, and neither repeats: a
    // setting's key has to be pressed in the menu and the menu has to be open still.
    const RepeatCase cases[] = {
        {SDLK_RIGHT, false, false, true},   {SDLK_UP, true, true, true},
        {SDLK_SPACE, false, false, false},  {SDLK_s, false, false, false},
        {SDLK_RETURN, false, false, false}, {SDLK_m, false, false, false},
        {SDLK_PERIOD, false, false, false},
        {SDLK_SPACE, true, true, true},     {SDLK_s, true, true, true},
        {SDLK_MINUS, true, true, true},     {SDLK_PLUS, true, true, true},
        {SDLK_EQUALS, true, true, true},    {SDLK_KP_MINUS, true, true, true},
        {SDLK_RETURN, true, true, false},   {SDLK_ESCAPE, true, true, false},
        {SDLK_KP_ENTER, true, true, false},
        // The menu opened or closed while the key was held.
        {SDLK_SPACE, false, true, false},   {SDLK_MINUS, true, false, false},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.key) << (c.menuAtPress ? " pressed in" : " pressed out of")
                                        << " the menu, repeated " << (c.menuAtRepeats ? "in" : "out of") << " it");
        // Looked up with the menu as it was at the press, since the keypad's Enter has a button
        // only there.
        const int button = DesktopControls::buttonForKey(c.key, KMOD_NONE, c.menuAtPress);
        pushKey(c.key, true);
        EXPECT_EQ(pollButtons(c.menuAtPress), std::vector<int>{button});
        pushKey(c.key, true);
        pushKey(c.key, true);
        EXPECT_EQ(pollButtons(c.menuAtRepeats), c.repeated ? (std::vector<int>{button, button}) : std::vector<int>{});
        pushKey(c.key, false);
        // One release ends the hold, however many repeats were passed on or dropped.
        EXPECT_EQ(pollButtons(c.menuAtRepeats), std::vector<int>{released(button)});
    }
}

TEST_F(DesktopControlsTest, HatPressesAndReleasesDirections)
{
    struct HatStep {
        Uint8 value;
        std::vector<int> buttons;
    };
    // Each row follows from the one before. Going from right to right-and-down presses only 4, as
    // 6 is still held, and the same value again gives nothing. From there to left-and-up, 4 and 6
    // are let go before 0 and 2 are pressed, so opposite directions are not down together.
    const HatStep steps[] = {
        {SDL_HAT_UP, {0}},
        {SDL_HAT_RIGHT, {released(0), 6}},
        {SDL_HAT_RIGHTDOWN, {4}},
        {SDL_HAT_RIGHTDOWN, {}},
        {SDL_HAT_LEFTUP, {released(4), released(6), 0, 2}},
        {SDL_HAT_CENTERED, {released(0), released(2)}},
    };
    for (const HatStep& step : steps) {
        SCOPED_TRACE(int(step.value));
        pushHat(step.value);
        EXPECT_EQ(pollButtons(), step.buttons);
    }
}

TEST_F(DesktopControlsTest, AxesPastHalfTravelPressDirections)
{
    struct AxisStep {
        Uint8 axis;
        Sint16 value;
        std::vector<int> buttons;
    };
    // The limit is strict: 16384 is still nothing, 16385 presses, and falling back to 16384
    // releases. Swinging from -16385 to 32767 releases 2 and presses 6 in one event. The axes are
    // kept apart, so 6 stays held while axis 1 moves from up to down. The value -32768 has no
    // positive counterpart in Sint16, so taking its absolute value in that type would go wrong.
    const AxisStep steps[] = {
        {0, 16384, {}},
        {0, 16385, {6}},
        {0, 32767, {}},
        {0, 16384, {released(6)}},
        {0, -16385, {2}},
        {0, 32767, {released(2), 6}},
        {1, -32768, {0}},
        {1, 20000, {released(0), 4}},
        {0, 0, {released(6)}},
        {1, -16384, {released(4)}},
    };
    for (const AxisStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "axis " << int(step.axis) << " at " << step.value);
        pushAxis(step.axis, step.value);
        EXPECT_EQ(pollButtons(), step.buttons);
    }
}

TEST_F(DesktopControlsTest, OtherEventsPassThroughUnchanged)
{
    std::vector<SDL_Event> events(8, SDL_Event{});
    events[0].type = SDL_QUIT;
    events[1].type = SDL_MOUSEBUTTONDOWN;
    events[1].button.button = SDL_BUTTON_LEFT;
    events[1].button.x = 17;
    events[2].type = SDL_KEYDOWN;
    events[2].key.keysym.sym = SDLK_a;
    events[3].type = SDL_KEYDOWN;  // an unknown key is passed on even when held
    events[3].key.keysym.sym = SDLK_a;
    events[4].type = SDL_KEYUP;
    events[4].key.keysym.sym = SDLK_a;
    events[5].type = SDL_JOYBUTTONDOWN;  // a gamepad's own buttons
    events[5].jbutton.button = 7;
    events[5].jbutton.state = SDL_PRESSED;
    events[6].type = SDL_JOYAXISMOTION;
    // Axes 0 and 1 give directions; full travel on this third one has to stay an axis event.
    events[6].jaxis.axis = 2;
    events[6].jaxis.value = 32767;
    events[7].type = SDL_ACTIVEEVENT;
    events[7].active.gain = 0;
    events[7].active.state = SDL_APPINPUTFOCUS;
    for (SDL_Event& event : events) {
        push(event);
    }
    for (const SDL_Event& expected : events) {
        SDL_Event event;
        ASSERT_EQ(controls->poll(&event, false), 1);
        // Compares the whole union, so fields the test never set have to come through as well.
        EXPECT_EQ(std::memcmp(&event, &expected, sizeof event), 0) << "event type " << int(expected.type);
    }
    SDL_Event event;
    EXPECT_EQ(controls->poll(&event, false), 0);
}

}  // namespace

// The handheld's joystick repeats nothing, so a setting's button held in
// the menu repeats here, after SDL's key delay, until it is let go; other
// buttons, and buttons held outside the menu, never repeat.
TEST_F(DesktopControlsTest, HeldJoystickButtonsRepeatWhereTheyChangeASetting)
{
    const auto pushButton = [](int button, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.button = static_cast<Uint8>(button);
        event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        push(event);
    };
    struct Case {
        int button;
        bool inMenu;
        bool repeated;
    };
    const Case cases[] = {{ButtonSoundPen, true, true},   {ButtonCellPen, true, true},
                          {ButtonSoundPen, false, false}, {ButtonUp, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.inMenu ? " in" : " out of") << " the menu");
        pushButton(c.button, true);
        EXPECT_EQ(pollButtons(c.inMenu), std::vector<int>{c.button});
        // The extra 50 milliseconds are slack, so that the first repeat is due by the next poll.
        SDL_Delay(SDL_DEFAULT_REPEAT_DELAY + 50);
        // How many repeats have come depends on the clock, so only their presence and their button
        // are checked.
        const std::vector<int> repeats = pollButtons(c.inMenu);
        EXPECT_EQ(!repeats.empty(), c.repeated);
        for (int repeat : repeats)
            EXPECT_EQ(repeat, c.button);
        pushButton(c.button, false);
        EXPECT_EQ(pollButtons(c.inMenu), std::vector<int>{released(c.button)});
        // Longer than one repeat interval, so a repeat still running would show in the next poll.
        SDL_Delay(SDL_DEFAULT_REPEAT_INTERVAL + 10);
        EXPECT_EQ(pollButtons(c.inMenu), std::vector<int>{}) << "a button let go repeats no more";
    }
}
