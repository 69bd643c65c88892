#pragma once

#include <string>

// Prints message and "shutting down ...", quits SDL and replaces the process
// with the handheld's launcher. Returns only when the launcher cannot run;
// the caller then ends the program itself.
void shutdown(const std::string& message);

// Changes to directory and executes path with itself as the only argument;
// path is executed even when directory cannot be entered. Returns only when
// path cannot be executed.
void launch(const char* directory, const char* path);
