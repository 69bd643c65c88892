/*
 * Checks how TextLines cuts text into lines and how it rewrites the same text with LF line ends.
 * One table drives both: each case's text goes through split and is compared with the listed
 * lines, then through joined, whose expected result is built from those same lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TextLines.h"

namespace {

using Lines = std::vector<std::string>;

Lines splitToStrings(const std::string& text)
{
    Lines lines;
    for (std::string_view line : TextLines::split(text))
        lines.emplace_back(line);
    return lines;
}

}  // namespace

TEST(TextLines, SplitsAtTheLineEndsOfEverySystem)
{
    struct Case {
        const char* title;
        std::string text;
        Lines lines;
        // False where the text stops without a line end. A case with no lines must leave it true,
        // since pop_back below needs a character to remove.
        bool lastLineEnded = true;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"no final line end", "a\nb", {"a", "b"}, false},
        {"final line end starts no line", "a\n", {"a"}},
        {"empty lines count", "a\n\n\nb\n\n", {"a", "", "", "b", ""}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"CR alone", "a\rb\r\rc", {"a", "b", "", "c"}, false},
        {"all three mixed", "a\nb\r\nc\rd", {"a", "b", "c", "d"}, false},
        {"CR CR LF is a CR line and a CR LF line", "a\r\r\nb", {"a", "", "b"}, false},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}, false},
        {"byte order mark", "\xEF\xBB\xBF" "a\nb", {"a", "b"}, false},
        {"byte order mark alone", "\xEF\xBB\xBF", {}},
        {"byte order mark later is text", "a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}, false},
        {"half a byte order mark is text", "\xEF\xBB" "a", {"\xEF\xBB" "a"}, false},
        {"NUL and blanks stay", std::string(" a\0b \t\n", 7), {std::string(" a\0b \t", 6)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        EXPECT_EQ(splitToStrings(test.text), test.lines);
        // For "a\rb\r\rc" the lines give "a\nb\n\nc\n", and dropping the last LF leaves
        // "a\nb\n\nc".
        std::string joined;
        for (const std::string& line : test.lines)
            joined += line + "\n";
        if (!test.lastLineEnded)
            joined.pop_back();
        EXPECT_EQ(TextLines::joined(test.text), joined);
    }
}
