#include "platform/DesktopControls.h"
