#include "support/DirectoryLister.h"
