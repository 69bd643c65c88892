#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A private copy of the staged run directory, made the working directory for
// the object's lifetime, since the program opens everything by relative path.
class RunDirectory {
public:
    RunDirectory()
    {
        char pattern[] = "/tmp/gliderbeat-test-XXXXXX";
        path = mkdtemp(pattern);
        std::filesystem::copy(GLIDERBEAT_RUN_DIR, path, std::filesystem::copy_options::recursive);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }

    ~RunDirectory()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }

    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    std::filesystem::path path;
    std::filesystem::path previous;
};
