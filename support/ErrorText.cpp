/*
 * Copies strerror's text, then lowers its first letter.
 */
#include "support/ErrorText.h"

#include <cctype>
#include <cstring>

std::string errorText(int error)
{
    std::string text = std::strerror(error);
    // tolower is undefined for negative chars, hence the cast.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}
