#include "support/TextLines.h"

namespace {

const std::string_view byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string_view> TextLines::split(std::string_view text)
{
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

std::string TextLines::joined(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 1);
    for (std::string_view line : split(text)) {
        result += line;
        result += '\n';
    }
    // A last line that had no end keeps none: a value open at the end of a
    // file must not gain one.
    if (!result.empty() && text.back() != '\n' && text.back() != '\r')
        result.pop_back();
    return result;
}
