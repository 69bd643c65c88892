#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

// A private X server (Xvfb, 640 by 480) for the lifetime of the object.
class VirtualScreen {
public:
    VirtualScreen()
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
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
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

    // The top-left corner of the window with the given title; false when
    // there is none. Where a window lies is the library's choice: on a
    // screen without a window manager SDL 1.2 puts it in the corner,
    // sdl12-compat in the middle.
    bool findWindow(const std::string& title, int& left, int& top) const
    {
        std::istringstream geometry(
            output("xdotool search --name '^" + title + "$' getwindowgeometry --shell"));
        bool haveLeft = false;
        bool haveTop = false;
        for (std::string line; std::getline(geometry, line) && !(haveLeft && haveTop);) {
            if (!haveLeft && line.rfind("X=", 0) == 0)
                left = std::stoi(line.substr(2)), haveLeft = true;
            else if (!haveTop && line.rfind("Y=", 0) == 0)
                top = std::stoi(line.substr(2)), haveTop = true;
        }
        return haveLeft && haveTop;
    }

    int number = 0;
    std::string name;
    pid_t pid = -1;

private:
    std::string socket() const { return "/tmp/.X11-unix/X" + std::to_string(number); }
};
