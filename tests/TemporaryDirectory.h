#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

// A fresh directory under /tmp, removed with everything in it at the end of
// the object's lifetime.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        char pattern[] = "/tmp/gliderbeat-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary directory");
        path = pattern;
    }

    ~TemporaryDirectory() { std::filesystem::remove_all(path); }

    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    std::filesystem::path path;
};
