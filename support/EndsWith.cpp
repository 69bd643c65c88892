/*
 * Compares just the tail of text, using strcasecmp.
 */
#include "support/EndsWith.h"

#include <strings.h>

bool endsWith(const std::string& text, const std::string& ending)
{
    // Size goes first, or the subtraction would wrap.
    return text.size() >= ending.size() &&
           strcasecmp(text.c_str() + text.size() - ending.size(), ending.c_str()) == 0;
}
