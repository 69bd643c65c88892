#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// One run of gliderbeat-render in a directory (normally a copy of the run
// directory), its standard output and error kept in files beside it.
struct RenderRun {
    RenderRun(const std::filesystem::path& directory, const std::string& arguments)
    {
        const std::string command = "cd '" + directory.string() + "' && ASAN_OPTIONS=detect_leaks=0 " +
                                    std::string(GLIDERBEAT_LAUNCHER) + " ./gliderbeat-render " + arguments +
                                    " > render-out.txt 2> render-err.txt";
        const int result = std::system(command.c_str());
        status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        out = read(directory / "render-out.txt");
        err = read(directory / "render-err.txt");
        std::filesystem::remove(directory / "render-out.txt");
        std::filesystem::remove(directory / "render-err.txt");
    }

    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    int status = -1;
    std::string out;
    std::string err;
};
