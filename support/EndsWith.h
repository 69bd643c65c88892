#pragma once

#include <string>

// Whether text ends with ending, letters compared in any case: pattern
// collections often come as "GLIDER.RLE".
bool endsWith(const std::string& text, const std::string& ending);
