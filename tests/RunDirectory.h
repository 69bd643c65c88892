#pragma once

#include <filesystem>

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
    }

    ~RunDirectory() { std::filesystem::current_path(previous); }

    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    TemporaryDirectory copy;  // first: made before, and removed after, the rest
    const std::filesystem::path path;
    const std::filesystem::path previous;
};
