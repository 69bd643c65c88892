#include "audio/SoundBank.h"
