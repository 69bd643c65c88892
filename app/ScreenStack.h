#pragma once

#include <vector>

class Sequencer;

// The screens the program shows; the shell appends its one Sequencer.
extern std::vector<Sequencer*> ScreenStack;
extern int currentScreen;
