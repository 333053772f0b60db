#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "sim/recall.h"
#include "support/files.h"
#include "support/reports.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace recall_test {

namespace fs = std::filesystem;

TEST(Recall, PathFollowsTheStateFolderRule)
{
    struct row {
        const char *state_home;
        const char *home;
        const char *path; // null: none
    };
    // An absolute state_home wins. When it is null, empty or relative, home is used with
    // .local/state added, and a relative home gives no path at all.
    const std::vector<row> rows = {
        {"/var/state", "/home/ann", "/var/state/quillmoor/history"},
        {nullptr, "/home/ann", "/home/ann/.local/state/quillmoor/history"},
        {"", "/home/ann", "/home/ann/.local/state/quillmoor/history"},
        {"relative/state", "/home/ann", "/home/ann/.local/state/quillmoor/history"},
        {nullptr, nullptr, nullptr},
        {nullptr, "home/ann", nullptr},
    };
    for (const row &r : rows) {
        // The starting text shows that a failure really empties the buffer.
        char path[256] = "unset";
        const int32_t result = recall_path(path, sizeof(path), r.state_home, r.home);
        EXPECT_EQ(result, r.path != nullptr ? 0 : -1) << (r.home ? r.home : "(none)");
        EXPECT_STREQ(path, r.path != nullptr ? r.path : "");
    }
    // The folder alone has 20 characters, too many for 16 bytes. The result must be empty, not a
    // cut-off path.
    char small[16];
    EXPECT_EQ(recall_path(small, sizeof(small), "/a/long/state/folder", nullptr), -1);
    EXPECT_STREQ(small, "");
}

TEST(Recall, KeptAcrossRunsInItsOwnFolder)
{
    support::scratch_folder folder("history");
    char path[4096];
    ASSERT_EQ(recall_path(path, sizeof(path), (folder.path / "state").c_str(), nullptr), 0);
    ASSERT_EQ(recall_folder_make(path), 0);
    const fs::path made = folder.path / "state" / "quillmoor";
    EXPECT_TRUE(fs::is_directory(made));
    struct stat status {};
    ASSERT_EQ(stat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(recall_load(path).empty());

    std::vector<std::string> lines;
    for (const char *line : {"run 2 days", "", "top", "top", "save x.json", "top"})
        recall_add(lines, line);
    EXPECT_EQ(lines, (std::vector<std::string>{"run 2 days", "top", "save x.json", "top"}));
    ASSERT_EQ(recall_save(nullptr, path, lines), 0);
    EXPECT_EQ(support::contents_of(path), "run 2 days\ntop\nsave x.json\ntop\n");
    EXPECT_EQ(recall_load(path), lines);

    // A file blocking the folder: nothing can be made there.
    support::write_text(folder.path / "blocked", "x");
    EXPECT_EQ(recall_folder_make((folder.path / "blocked" / "quillmoor" / "history").c_str()), -1);
}

TEST(Recall, OnlyTheNewestLinesAreKept)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < RECALL_KEPT + 5; i++)
        EXPECT_TRUE(recall_add(lines, ("line " + std::to_string(i)).c_str()));
    ASSERT_EQ(lines.size(), RECALL_KEPT);
    EXPECT_EQ(lines.front(), "line 5");
    EXPECT_EQ(lines.back(), "line " + std::to_string(RECALL_KEPT + 4));
}

} // namespace recall_test
