#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of a text file, whatever system wrote it: a line ends at "\n",
// "\r\n" or a "\r" alone (old Macintosh files), and a UTF-8 byte order mark
// before the first line belongs to no line. Every reader of the user's text
// files takes its lines from here, so they all agree on line numbers.
class TextLines {
public:
    // The lines without their ends, line 1 first; the views point into text.
    // A line end at the very end of the text starts no further line: "" has
    // no lines, "a\n" one and "a\n\n" two.
    static std::vector<std::string_view> split(std::string_view text);

    // The same lines, each ended by "\n" but a last one that had no end: for
    // readers whose records may run over several lines. Line N of the result
    // is line N of text.
    static std::string joined(std::string_view text);
};
