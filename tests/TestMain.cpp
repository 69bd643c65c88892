#include <gtest/gtest.h>

#include <cstdlib>

// Allocations that SDL, its add-on libraries and the drivers below them keep
// until the process ends; the leak checker of sanitized builds reads this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL-1.2.so\n"
           "leak:libSDL_mixer-1.2.so\n"
           "leak:libSDL_ttf-2.0.so\n"
           "leak:libfreetype.so\n"
           "leak:libasound.so\n"
           "leak:libX11.so\n";
}

int main(int argc, char** argv)
{
    // Headless by default: without a display SDL 1.2 would draw in the
    // terminal. A test that captures audio sets its own driver first.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
