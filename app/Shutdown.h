#pragma once

#include <string>

// Prints message and "shutting down ...", quits SDL and replaces the process
// with the handheld's launcher. Returns only when the launcher cannot run.
void shutdown(const std::string& message);

// Changes to directory and executes path with itself as the only argument.
// Returns only on failure.
void launch(const char* directory, const char* path);
