// The file helpers every other test program leans on: a scratch folder that
// is never shared and leaves nothing, and whole files read back byte for byte.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "support/files.h"

namespace files_test {

namespace fs = std::filesystem;

TEST(ScratchFolder, EachIsNewAndGoesWithAllItHolds)
{
    fs::path first_path;
    fs::path second_path;
    {
        const support::scratch_folder first("files_test");
        const support::scratch_folder second("files_test");
        first_path = first.path;
        second_path = second.path;
        EXPECT_NE(first.path, second.path);
        for (const fs::path &path : {first.path, second.path}) {
            EXPECT_TRUE(fs::is_directory(path)) << path;
            EXPECT_TRUE(fs::is_empty(path)) << path;
            EXPECT_EQ(path.filename().string().rfind("quillmoor_files_test_", 0), 0u) << path;
            EXPECT_TRUE(fs::equivalent(path.parent_path(), fs::temp_directory_path())) << path;
        }
        EXPECT_EQ(first.file("a.txt"), (first.path / "a.txt").string());
        // What a test leaves: a folder in a folder, a file nobody may write.
        fs::create_directories(first.path / "deep" / "deeper");
        support::write_text(first.path / "deep" / "deeper" / "kept.json", "x");
        chmod((first.path / "deep" / "deeper" / "kept.json").c_str(), 0444);
    }
    EXPECT_FALSE(fs::exists(first_path));
    EXPECT_FALSE(fs::exists(second_path));
}

TEST(WholeFiles, WhatIsWrittenReadsBackByteForByte)
{
    const support::scratch_folder folder("files_test");
    const std::string name = folder.file("f");
    const std::string cases[] = {"", "one line\n", std::string("a\0b\r\n\xff", 6), std::string(100000, 'z'), "short"};
    for (const std::string &text : cases) {
        // Each over the one before: a shorter text leaves none of a longer one behind.
        support::write_text(name, text);
        EXPECT_EQ(support::contents_of(name), text) << text.size();
    }
    // What cannot be read is "", so the comparison that reads it fails.
    EXPECT_EQ(support::contents_of(folder.file("missing")), "");
    EXPECT_EQ(support::contents_of(folder.path), "");
}

TEST(WholeFiles, AFixtureThatCannotBeWrittenFailsTheTest)
{
    const support::scratch_folder folder("files_test");
    const std::string nowhere = folder.file("missing/f");
    EXPECT_NONFATAL_FAILURE(support::write_text(nowhere, "x"), "cannot write the fixture " + nowhere);
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST(Occurrences, CountsWholeMatchesOnly)
{
    struct row {
        const char *text;
        const char *part;
        size_t count;
    };
    const row rows[] = {
        {"", "a", 0},
        {"abc", "", 0},
        {"a\nb\nc\n", "\n", 3},
        {"aaaa", "aa", 2},
        {"aaa", "aa", 1},
        {"x\r\ny\r\n", "\r\n", 2},
        {"short", "longer part", 0},
    };
    for (const row &r : rows)
        EXPECT_EQ(support::occurrences(r.text, r.part), r.count) << r.text << " / " << r.part;
}

} // namespace files_test
