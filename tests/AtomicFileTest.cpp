#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Any name the folder allows can be written again, the longest too: the
// temporary file beside it has a short name of its own, which says whose it
// is, and is gone once the file is in place.
TEST(AtomicFile, TemporaryNameSaysWhoseItIs)
{
    const std::string prefix = "gliderbeat-" + std::to_string(getpid()) + "-";
    const std::string names[] = {
        "a.bmp",
        "autosave.preset",
        std::string(255, 'n'),
        repeated("\xE2\x82\xAC", 85),  // 255 bytes of three-byte characters
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TemporaryDirectory folder;
        const fs::path path = folder.path / name;
        for (const std::string content : {"old", "new"}) {
            std::string temporary;
            const Status result = AtomicFile::write(path.string(), [&](std::FILE* file) {
                for (const std::string& seen : namesIn(folder.path))
                    if (seen != name)
                        temporary = seen;
                return std::fputs(content.c_str(), file) >= 0;
            });
            ASSERT_EQ(result.error(), "");
            EXPECT_EQ(readAll(path), content);
            EXPECT_EQ(temporary.rfind(prefix, 0), 0u) << temporary;
            EXPECT_EQ(temporary.size(), prefix.size() + 10) << temporary;
            EXPECT_TRUE(AtomicFile::isTemporaryName(temporary)) << temporary;
            EXPECT_EQ(namesIn(folder.path), std::set<std::string>{name});
        }
    }
    for (const char* other : {"autosave.preset", "gliderbeat-.tmp", "gliderbeat-12-abcdef.bmp", "gliderbeat-x2-abcdef.tmp",
                              "autosave.k3Xq9Z"})
        EXPECT_FALSE(AtomicFile::isTemporaryName(other)) << other;
}

namespace {

// A program that writes old, then starts writing new and is ended by signal
// in the middle of the write.
void writeAndBeStopped(const fs::path& path, int signal)
{
    AtomicFile::removeOnSignals();
    if (!AtomicFile::write(path.string(), [](std::FILE* file) { return std::fputs("old", file) >= 0; }))
        _exit(10);
    [[maybe_unused]] const Status interrupted = AtomicFile::write(path.string(), [signal](std::FILE* file) {
        std::fputs("new", file);
        std::fflush(file);
        raise(signal);
        return true;
    });
    _exit(11);  // the signal did not end the program
}

}  // namespace

// A signal that ends the program in the middle of a write leaves the old
// file as it was and no temporary file beside it; the program still ends by
// that signal.
TEST(AtomicFile, ASignalMidWriteRemovesTheTemporaryFile)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TemporaryDirectory folder;
        const fs::path path = folder.path / "song.preset";
        const pid_t child = fork();
        if (child == 0)
            writeAndBeStopped(path, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(namesIn(folder.path), std::set<std::string>{"song.preset"});
        EXPECT_EQ(readAll(path), "old");
    }
}

// What a program killed outright leaves is removed at the next start; a
// running program's temporary file and anything else stay.
TEST(AtomicFile, StaleTemporaryFilesAreRemoved)
{
    TemporaryDirectory folder;
    // A process that has ended: its id is free until the next fork reuses it.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string stale = "gliderbeat-" + std::to_string(ended) + "-k3Xq9Z.tmp";
    const std::string running = "gliderbeat-" + std::to_string(getpid()) + "-Ab12Cd.tmp";
    for (const std::string& name : {stale, running, std::string("autosave.preset"), std::string("autosave.k3Xq9Z")})
        std::ofstream(folder.path / name) << "x";
    fs::create_directory(folder.path / ("gliderbeat-" + std::to_string(ended) + "-folder.tmp"));
    AtomicFile::removeStale(folder.path.string());
    EXPECT_EQ(namesIn(folder.path),
              (std::set<std::string>{running, "autosave.preset", "autosave.k3Xq9Z",
                                     "gliderbeat-" + std::to_string(ended) + "-folder.tmp"}));
}
