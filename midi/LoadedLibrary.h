#pragma once

#include <dlfcn.h>

// A shared library opened by name with dlopen and kept open to the end of
// the program, and the functions looked up in it.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* name) : name(name) {}

    // False when the library is not installed or cannot be loaded.
    bool open()
    {
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        return handle != nullptr;
    }

    // Points function at the symbol; false when the library lacks it.
    template <typename Function>
    bool bind(Function& function, const char* symbol)
    {
        function = reinterpret_cast<Function>(dlsym(handle, symbol));
        return function != nullptr;
    }

private:
    const char* name;
    void* handle = nullptr;
};
