#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "TemporaryDirectory.h"
#include "support/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// True when text is whole UTF-8 characters: no sequence is cut short.
bool wholeCharacters(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t k = 0; k < times; ++k)
        text += piece;
    return text;
}

}  // namespace

// A name as long as the folder allows can be written again: the temporary
// file beside it is never longer, and its name is cut between characters.
TEST(AtomicFile, TemporaryNameIsNeverLongerThanTheFilesOwn)
{
    struct Case {
        const char* title;
        std::string name;
        std::string start;  // what the temporary name keeps of the file's
    };
    const std::string longest(255, 'n');
    const std::string euros = repeated("\xE2\x82\xAC", 85);  // 255 bytes of three-byte characters
    const Case cases[] = {
        {"short name", "a.bmp", "a.bmp"},
        {"seven bytes", "abc.bmp", "abc.bmp"},
        {"eight bytes", "font.bmp", "f"},
        {"autosave", "autosave.preset", "autosave"},
        {"longest name", longest, longest.substr(0, 248)},
        {"longest name in three-byte characters", euros, repeated("\xE2\x82\xAC", 82)},
        {"two-byte characters", repeated("\xC3\xA9", 127) + "x", repeated("\xC3\xA9", 124)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        TemporaryDirectory folder;
        const fs::path path = folder.path / test.name;
        for (const std::string content : {"old", "new"}) {
            std::string temporary;
            const Status result = AtomicFile::write(path.string(), [&](std::FILE* file) {
                for (const std::string& name : namesIn(folder.path))
                    if (name != test.name)
                        temporary = name;
                return std::fputs(content.c_str(), file) >= 0;
            });
            ASSERT_EQ(result.error(), "");
            EXPECT_EQ(readAll(path), content);
            EXPECT_EQ(temporary.size(), test.start.size() + 7) << temporary;
            EXPECT_EQ(temporary.rfind(test.start + ".", 0), 0u) << temporary;
            EXPECT_TRUE(temporary.size() <= test.name.size() || test.name.size() <= 7);
            EXPECT_TRUE(wholeCharacters(temporary));
            EXPECT_EQ(namesIn(folder.path), std::set<std::string>{test.name});
        }
    }
}
