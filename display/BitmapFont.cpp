#include "display/BitmapFont.h"
