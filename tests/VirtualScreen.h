#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

// A private X server (Xvfb, 640 by 480 unless told) for the lifetime of the
// object.
class VirtualScreen {
public:
    explicit VirtualScreen(const std::string& size = "640x480")
    {
        namespace fs = std::filesystem;
        for (number = 90 + getpid() % 50; number < 200; ++number)
            if (!fs::exists(socket()) && !fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                break;
        name = ":" + std::to_string(number);
        pid = fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            // Without -noreset the server resets when its last client leaves,
            // which races SDL's probe connection and its real one.
            execlp("Xvfb", "Xvfb", name.c_str(), "-noreset", "-screen", "0", (size + "x24").c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !fs::exists(socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }

    ~VirtualScreen()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // Runs an X client on this screen; its exit status as std::system gives it.
    int x(const std::string& arguments) const
    {
        return std::system(("DISPLAY=" + name + " " + arguments).c_str());
    }

    // What an X client prints on standard output.
    std::string output(const std::string& arguments) const
    {
        std::string text;
        FILE* pipe = popen(("DISPLAY=" + name + " " + arguments).c_str(), "r");
        if (pipe == nullptr)
            return text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
        return text;
    }

    // What the program needs to open its window here. With a capture file
    // the disk audio driver records in real time what the mixer plays;
    // without one the sound goes nowhere.
    std::map<std::string, std::string> programEnvironment(const std::string& capture = "") const
    {
        std::map<std::string, std::string> environment{{"DISPLAY", name}, {"SDL_VIDEODRIVER", "x11"}};
        if (capture.empty()) {
            environment["SDL_AUDIODRIVER"] = "dummy";
        } else {
            environment["SDL_AUDIODRIVER"] = "disk";
            environment["SDL_DISKAUDIOFILE"] = capture;
            environment["SDL_DISKAUDIODELAY"] = "23";
        }
        return environment;
    }

    // The top-left corner and the size of the window with the given title;
    // false when there is none. Where a window lies is the library's choice:
    // on a screen without a window manager SDL 1.2 puts it in the corner,
    // sdl12-compat in the middle.
    bool findWindow(const std::string& title, int& left, int& top, int& width, int& height) const
    {
        std::istringstream geometry(
            output("xdotool search --name '^" + title + "$' getwindowgeometry --shell"));
        const std::pair<const char*, int*> fields[] = {
            {"X=", &left}, {"Y=", &top}, {"WIDTH=", &width}, {"HEIGHT=", &height}};
        int found = 0;
        // Only the first window's lines count.
        for (std::string line; std::getline(geometry, line) && found < 4;) {
            for (const auto& [prefix, value] : fields)
                if (line.rfind(prefix, 0) == 0)
                    *value = std::stoi(line.substr(std::strlen(prefix))), ++found;
        }
        return found == 4;
    }

    bool findWindow(const std::string& title, int& left, int& top) const
    {
        int width = 0;
        int height = 0;
        return findWindow(title, left, top, width, height);
    }

    int number = 0;
    std::string name;
    pid_t pid = -1;

private:
    std::string socket() const { return "/tmp/.X11-unix/X" + std::to_string(number); }
};
