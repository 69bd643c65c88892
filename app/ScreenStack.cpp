/*
 * Defines the shared screen globals; the vector does not delete its Sequencers.
 */
#include "app/ScreenStack.h"

std::vector<Sequencer*> ScreenStack;
int currentScreen = 0;
