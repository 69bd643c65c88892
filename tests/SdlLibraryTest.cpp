#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ProgramRun.h"
#include "RunDirectory.h"

namespace {

// The file of the SDL 1.2 library mapped into a process, from its memory map.
std::string mappedSdl(const std::string& process)
{
    std::ifstream maps("/proc/" + process + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find('/');
        if (at != std::string::npos && line.find("libSDL-1.2.so", at) != std::string::npos)
            return line.substr(at);
    }
    return "";
}

}  // namespace

// The test scripts swap the SDL library through the library path; a path
// that did not take would test the other library while seeming to pass.
TEST(SdlLibrary, IsTheVersionTheTestRunAskedFor)
{
    const char* expected = std::getenv("GLIDERBEAT_EXPECT_SDL_VERSION");
    if (expected == nullptr)
        GTEST_SKIP() << "GLIDERBEAT_EXPECT_SDL_VERSION is not set";
    const SDL_version* linked = SDL_Linked_Version();
    const std::string version = std::to_string(linked->major) + "." + std::to_string(linked->minor) + "." +
                                std::to_string(linked->patch);
    EXPECT_EQ(version, expected) << "running against " << mappedSdl("self");
}

// The program the tests start inherits their environment, and with it the
// library they run against.
TEST(SdlLibrary, ProgramRunsOnTheSameLibraryAsTheTests)
{
    RunDirectory run;
    ProgramRun program(run.path, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
    const std::string ours = mappedSdl("self");
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(mappedSdl(std::to_string(program.pid)), ours);
}
