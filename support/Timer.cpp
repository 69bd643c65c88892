#include "support/Timer.h"
