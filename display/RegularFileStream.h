#pragma once

#include <SDL/SDL.h>

#include <string>

// An SDL stream over a regular file of the run directory (see RegularFile)
// that closes the file with itself, or null with SDL's error set.
SDL_RWops* openRegularFileStream(const std::string& path);
