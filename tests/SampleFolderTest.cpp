#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TemporaryDirectory.h"
#include "preset/SampleFolder.h"
#include "support/DirectoryLister.h"

namespace fs = std::filesystem;

// Every regular file named as a sample, in any case, down the subfolders,
// sorted by path; not a folder, a pipe or a dangling link so named, nor a
// file of another kind or a bare ending.
TEST(SampleFolder, ListsTheSampleFilesOfEveryFolderByPath)
{
    TemporaryDirectory run;
    const fs::path samples = run.path / "samples";
    fs::create_directories(samples / "kit" / "toms");
    fs::create_directories(samples / "folder.wav");
    for (const char* name : {"b.WAV", "a.flac", "Loop.Aiff", "c.aif", "d.ogg", "kit/snare.wav",
                             "kit/toms/low.wav", "notes.txt", "e.wav.txt", ".wav"})
        std::ofstream(samples / name) << "RIFF";
    ASSERT_EQ(mkfifo((samples / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(samples / "gone.wav", samples / "dangling.wav");
    fs::create_symlink(samples / "b.WAV", samples / "kit" / "linked.wav");

    const Result<std::vector<std::string>> listed = SampleFolder::list(DirectoryLister(), samples.string());
    ASSERT_TRUE(listed) << listed.error();
    const std::vector<std::string> expected = {"a.flac", "b.WAV", "c.aif", "d.ogg", "kit/linked.wav",
                                               "kit/snare.wav", "kit/toms/low.wav", "Loop.Aiff"};
    EXPECT_EQ(listed.value(), expected);

    const Result<std::vector<std::string>> missing =
        SampleFolder::list(DirectoryLister(), (run.path / "nothing").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (run.path / "nothing").string() + "/ is missing");
}

// A folder linked into itself ends a few levels down instead of never.
TEST(SampleFolder, AFolderLinkedIntoItselfEnds)
{
    TemporaryDirectory run;
    fs::create_directories(run.path / "kit");
    std::ofstream(run.path / "kit" / "rim.wav") << "RIFF";
    fs::create_directory_symlink(run.path / "kit", run.path / "kit" / "again");
    const Result<std::vector<std::string>> listed = SampleFolder::list(DirectoryLister(), run.path.string());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed.value().front(), "kit/again/again/again/again/rim.wav");
    EXPECT_EQ(listed.value().back(), "kit/rim.wav");
    EXPECT_EQ(listed.value().size(), 5u) << "six levels of folders, the top one included";
}

// A sample's name never leads out of the folder.
TEST(SampleFolder, NamesStayInside)
{
    for (const char* inside : {"kick.wav", "kit/snare.wav", "..wav", "kit/..x.wav"})
        EXPECT_TRUE(SampleFolder::staysInside(inside)) << inside;
    for (const char* outside : {"", "/etc/x.wav", "../x.wav", "kit/../../x.wav", "..", "kit/.."})
        EXPECT_FALSE(SampleFolder::staysInside(outside)) << outside;
}
