#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TemporaryDirectory.h"

// A private copy of the staged run directory, made the working directory for
// the object's lifetime, since the program opens everything by relative path
// and writes "data/font.bmp" at every start.
class RunDirectory {
public:
    RunDirectory() : path(copy.path), previous(std::filesystem::current_path())
    {
        std::filesystem::copy(GLIDERBEAT_RUN_DIR, path, std::filesystem::copy_options::recursive);
        std::filesystem::current_path(path);
        startEmpty();
        // The frames the tests pin are those of the older rate; a test of
        // another asks for it.
        setRate(22050);
    }

    ~RunDirectory() { std::filesystem::current_path(previous); }

    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    // The shipped configuration reopens the last song, or a shipped one;
    // tests start from the empty grid, as a configuration without
    // start.song does, unless they ask for a song themselves.
    static void startEmpty()
    {
        std::stringstream text;
        text << std::ifstream("config.ini").rdbuf();
        std::string config = text.str();
        const std::string shipped = "start.song = [last]";
        const size_t at = config.find(shipped);
        if (at == std::string::npos)
            return;
        config.replace(at, shipped.size(), "start.song = [empty]");
        std::ofstream("config.ini") << config;
    }

    // The program and the render run at rate frames a second: the shipped
    // audio.rate's value is replaced (the first record of a key counts).
    static void setRate(uint32_t rate)
    {
        std::stringstream text;
        text << std::ifstream("config.ini").rdbuf();
        std::string config = text.str();
        const std::string key = "audio.rate = [";
        const size_t at = config.find(key);
        if (at == std::string::npos)
            config += key + std::to_string(rate) + "]\n";
        else
            config.replace(at + key.size(), config.find(']', at) - at - key.size(), std::to_string(rate));
        std::ofstream("config.ini") << config;
    }

    TemporaryDirectory copy;  // first: made before, and removed after, the rest
    const std::filesystem::path path;
    const std::filesystem::path previous;
};
