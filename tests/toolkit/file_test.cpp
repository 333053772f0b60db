#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"
#include "support/reports.h"
#include "toolkit/file.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace file_test {

namespace {

// A buffer holding exactly the given bytes, as a read file would after compaction.
file_buffer *buffer_of(const std::string &bytes)
{
    file_buffer *buffer = file_buffer_new();
    for (char c : bytes)
        EXPECT_EQ(file_put_byte(buffer, static_cast<uint8_t>(c)), 0);
    // Compaction works up to size, so it is cut from the allocated 4096 or more to the bytes put
    // in; the allocation itself stays larger. The caller frees the buffer.
    buffer->size = buffer->location;
    buffer->location = 0;
    return buffer;
}

std::string compacted(const std::string &bytes)
{
    file_buffer *buffer = buffer_of(bytes);
    file_compact(buffer);
    // Copied by size, not up to a terminator, so that a NUL byte kept by compaction shows in the
    // result.
    std::string kept(reinterpret_cast<const char *>(buffer->data), buffer->size);
    file_buffer_free(buffer);
    return kept;
}

} // namespace

TEST(FileBuffer, NewIsEmptyAndZeroed)
{
    file_buffer *buffer = file_buffer_new();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size, 4096u);
    EXPECT_EQ(buffer->location, 0u);
    for (uint32_t i = 0; i < buffer->size; i++)
        ASSERT_EQ(buffer->data[i], 0) << i;
    file_buffer_free(buffer);
    file_buffer_free(nullptr);
}

TEST(FileBuffer, GrowthFollowsTheRule)
{
    file_buffer *buffer = file_buffer_new();
    // Growth comes when location reaches size, not at the put after that: 4095 bytes still fit in
    // 4096, and the 4096th makes it 16384, four times as much.
    for (uint32_t i = 0; i < 4095; i++)
        ASSERT_EQ(file_put_byte(buffer, static_cast<uint8_t>(i)), 0);
    EXPECT_EQ(buffer->size, 4096u);
    ASSERT_EQ(file_put_byte(buffer, 0xAB), 0);
    EXPECT_EQ(buffer->size, 16384u);
    EXPECT_EQ(buffer->location, 4096u);
    EXPECT_EQ(buffer->data[4094], static_cast<uint8_t>(4094));
    EXPECT_EQ(buffer->data[4095], 0xAB);
    // The added room is zeroed too, not only the first allocation.
    EXPECT_EQ(buffer->data[4096], 0);
    // Runs 12288 more puts, until location reaches 16384 and size is multiplied by four again.
    while (buffer->size == 16384)
        ASSERT_EQ(file_put_byte(buffer, 1), 0);
    EXPECT_EQ(buffer->size, 65536u);
    EXPECT_EQ(buffer->location, 16384u);
    file_buffer_free(buffer);
}

TEST(FileBuffer, GrowsPastALocationBeyondTheCompactedSize)
{
    // A read file keeps location at its end while compaction cuts size below it.
    file_buffer *buffer = buffer_of("a b c d e f g h");
    // Fifteen bytes go in and eight letters stay, so location is 15 and size 8 when the next byte
    // is put.
    buffer->location = buffer->size;
    file_compact(buffer);
    ASSERT_LT(buffer->size, buffer->location);
    // The byte goes to index 15, where location stands, not after the kept letters. Growth must
    // therefore bring size above 16, or the write would fall outside the buffer.
    EXPECT_EQ(file_put_byte(buffer, 'z'), 0);
    EXPECT_LT(buffer->location, buffer->size);
    EXPECT_EQ(buffer->data[buffer->location - 1], 'z');
    EXPECT_EQ(std::memcmp(buffer->data, "abcdefgh", 8), 0);
    file_buffer_free(buffer);
}

TEST(FileBuffer, TextAndNumbers)
{
    file_buffer *buffer = file_buffer_new();
    EXPECT_EQ(file_put_text(buffer, "ab", true), 0);
    EXPECT_EQ(file_put_text(buffer, nullptr, false), 0);
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation before printing would
    // fail on it. The last value wraps to -1.
    const int32_t numbers[] = {0, 7, -5, 2147483647, INT32_MIN, static_cast<int32_t>(4294967295u)};
    for (int32_t n : numbers) {
        EXPECT_EQ(file_put_number(buffer, n), 0);
        EXPECT_EQ(file_put_byte(buffer, ' '), 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer->data), buffer->location),
              "ab\r\n0 7 -5 2147483647 -2147483648 -1 ");
    file_buffer_free(buffer);
}

TEST(FileDisk, WriteThenReadBack)
{
    error_log log{};
    const support::scratch_folder folder("file_disk");
    const std::string path = folder.file("round");
    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_put_text(buffer, "landd{dated=35;};", false), 0);
    ASSERT_EQ(file_write(&log, buffer, path.c_str()), 0);
    EXPECT_EQ(file_exists(path.c_str()), 1);

    file_buffer *read = file_buffer_new();
    ASSERT_EQ(file_read(&log, read, path.c_str()), 0);
    EXPECT_EQ(read->location, 17u);
    EXPECT_EQ(read->size, 34u);
    EXPECT_EQ(std::memcmp(read->data, "landd{dated=35;};", 17), 0);
    for (uint32_t i = 17; i < 34; i++)
        EXPECT_EQ(read->data[i], 0);
    file_buffer_free(read);
    file_buffer_free(buffer);
}

TEST(FileDisk, FailuresReportAndKeepTheBuffer)
{
    error_log log{};
    reports_clear(&log);
    const support::scratch_folder folder("file_disk");
    const std::string missing = folder.file("missing_never_made");
    EXPECT_EQ(file_exists(missing.c_str()), 0);
    EXPECT_EQ(error_log_count(&log), 0);

    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_put_text(buffer, "kept", false), 0);
    EXPECT_EQ(file_read(&log, buffer, missing.c_str()), -1);
    EXPECT_EQ(last_report(&log), "File does not exist");

    const std::string empty = folder.file("empty");
    support::write_text(empty, "");
    EXPECT_EQ(file_read(&log, buffer, empty.c_str()), -1);
    EXPECT_EQ(last_report(&log), "File is empty");
    EXPECT_EQ(buffer->location, 4u);
    EXPECT_EQ(std::memcmp(buffer->data, "kept", 4), 0);

    const std::string nowhere = folder.file("no_such_dir/x/y");
    EXPECT_EQ(file_write(&log, buffer, nowhere.c_str()), -1);
    EXPECT_EQ(last_report(&log), "Cannot write " + nowhere + ": no such folder");

    file_buffer nothing{0, 0, nullptr};
    const std::string target = folder.file("nothing");
    EXPECT_EQ(file_write(&log, &nothing, target.c_str()), -1);
    EXPECT_EQ(last_report(&log), "No data in file to be written");
    file_buffer_free(buffer);
}

// Each refusal names its cause; the unreadable file is tried by an unprivileged
// user, since root may read anything.
TEST(FileDisk, ReadRefusalsNameTheirCause)
{
    error_log log{};
    const support::scratch_folder causes("file_causes");
    const std::string folder = causes.path.string();
    std::filesystem::create_directories(folder + "/a_directory");
    chmod(folder.c_str(), 0755);
    support::write_text(folder + "/empty", "");
    support::write_text(folder + "/secret", "landd{dated=1;};");
    chmod((folder + "/secret").c_str(), 0000); // not even its owner, unless root
    struct row {
        std::string name;
        std::string message;
    };
    const std::vector<row> rows = {
        {"missing", "File does not exist"},     {"missing/deeper", "File does not exist"},
        {"a_directory", "File is a directory"}, {"empty", "File is empty"},
        {"secret", "File may not be read"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = folder + "/" + r.name;
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        const pid_t child = fork();
        if (child == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (geteuid() == 0 && (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                                   setuid(nobody->pw_uid) != 0))
                _exit(77);
            reports_clear(&log);
            file_buffer *buffer = file_buffer_new();
            const int32_t result = file_read(&log, buffer, path.c_str());
            const bool kept = buffer->location == 0 && buffer->size == FILE_BUFFER_START_SIZE;
            file_buffer_free(buffer);
            const std::string report = last_report(&log);
            if (write(pipe_ends[1], report.data(), report.size()) < 0)
                _exit(3);
            _exit(result == -1 && kept ? 0 : 1);
        }
        close(pipe_ends[1]);
        char report[256] = {0};
        const ssize_t got = read(pipe_ends[0], report, sizeof(report) - 1);
        close(pipe_ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "cannot become an unprivileged user";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        EXPECT_EQ(std::string(report, got > 0 ? static_cast<size_t>(got) : 0), r.message);
    }
}

TEST(FileDisk, RefusesAFileWhoseDoubledSizeWouldNotFitThirtyTwoBits)
{
    error_log log{};
    // A sparse file costs no disk: its length alone is past what a buffer can double.
    const support::scratch_folder folder("file_disk");
    const std::string huge = folder.file("huge");
    FILE *file = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const bool sized = std::fseek(file, 2147483648L - 1, SEEK_SET) == 0 && std::fputc(0, file) != EOF;
    std::fclose(file);
    if (!sized)
        GTEST_SKIP() << "no room for a sparse file here";
    reports_clear(&log);
    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_put_text(buffer, "kept", false), 0);
    EXPECT_EQ(file_read(&log, buffer, huge.c_str()), -1);
    EXPECT_EQ(last_report(&log), "File too large to be read");
    EXPECT_EQ(buffer->location, 4u);
    EXPECT_EQ(buffer->size, 4096u);
    file_buffer_free(buffer);
}

TEST(FileCompact, SpacesAndComments)
{
    struct compact_case {
        std::string in;
        std::string out;
    };
    // In the third row the slash right after the opening mark does not close the comment, which
    // runs on to the mark after cd. An unclosed comment drops everything to the end, while a lone
    // last slash stays. The NUL row gives its length, as the string would otherwise end at the
    // NUL.
    const compact_case cases[] = {
        {"a b\tc\nd\re\vf\fg", "abcdefg"},
        {"ab/* gone */cd", "abcd"},
        {"ab/*/cd*/ef", "abef"},
        {"a / *b", "a/*b"}, // not touching: no comment, the two marks meet
        {"a/ * b */c", "a/*b*/c"}, // and so the later close mark stays too
        {"x//*y*/", "x//*y*/"}, // two slashes never open one
        {"ab/* never closed", "ab"},
        {"ab/", "ab/"},
        {"ab/*", "ab"},
        {"/", "/"},
        {"", ""},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"la nd/**/d{ da/*x*/ted=3 5;}; ", "landd{dated=35;};"},
    };
    for (const compact_case &c : cases)
        EXPECT_EQ(compacted(c.in), c.out) << c.in;
}

TEST(FileCompact, ZeroesTheFreedTailAndKeepsLocation)
{
    file_buffer *buffer = buffer_of("a b c");
    // Stands on the second space before compaction. Afterwards it is still 3, now the end of the
    // kept text: the number is left alone, not moved along with the bytes.
    buffer->location = 3;
    file_compact(buffer);
    EXPECT_EQ(buffer->size, 3u);
    EXPECT_EQ(buffer->location, 3u);
    // Five bytes became three; the two places given up are cleared, so no old letters remain
    // behind the new end.
    EXPECT_EQ(buffer->data[3], 0);
    EXPECT_EQ(buffer->data[4], 0);
    file_buffer_free(buffer);
}

} // namespace file_test
