#include "sequencer/Sequencer.h"
