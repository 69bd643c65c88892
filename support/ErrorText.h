#pragma once

#include <string>

// The system's text for an errno value, starting in lower case to follow
// "couldn't read NAME: " ("permission denied").
std::string errorText(int error);
