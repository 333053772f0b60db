#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "report_capture.h"
#include "toolkit/write.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace write_test {

namespace {

namespace fs = std::filesystem;

constexpr int CHILD_SKIPPED = 77;

std::span<const uint8_t> bytes_of(const std::string &text)
{
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

std::string read_text(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const std::string &name, const std::string &text, mode_t mode = 0644)
{
    std::ofstream(name, std::ios::binary) << text;
    chmod(name.c_str(), mode);
}

struct stat status_of(const std::string &name, bool follow = false)
{
    struct stat status {};
    EXPECT_EQ(follow ? stat(name.c_str(), &status) : lstat(name.c_str(), &status), 0) << name;
    return status;
}

// What a write in another process gave back.
struct child_write {
    int status; // the child's exit code; CHILD_SKIPPED when it could not set itself up
    std::string report; // its newest stored report
};

// Runs write_file in a forked child after prepare (which may drop privileges
// or set limits, and returns false when it cannot).
child_write write_in_child(const std::string &name, const std::string &text, const std::function<bool()> &prepare)
{
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        if (!prepare())
            _exit(CHILD_SKIPPED);
        reports_clear();
        const int32_t result = write_file(name.c_str(), bytes_of(text));
        const std::string report = last_report();
        if (write(pipe_ends[1], report.data(), report.size()) < 0)
            _exit(3);
        _exit(result == 0 ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string report;
    char chunk[256];
    ssize_t got;
    while ((got = read(pipe_ends[0], chunk, sizeof(chunk))) > 0)
        report.append(chunk, static_cast<size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, report};
}

// As root, becomes nobody, whom root's powers would otherwise hide the fault from;
// any other user is unprivileged already.
bool drop_to_nobody()
{
    if (geteuid() != 0)
        return true;
    const passwd *nobody = getpwnam("nobody");
    return nobody != nullptr && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
           setuid(nobody->pw_uid) == 0;
}

class WriteFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quillmoor_write_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Open to everyone, so that an unprivileged child could always replace a file here by renaming.
        chmod(folder.c_str(), 0777);
        reports_clear();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(folder / "closed", fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    std::string path(const std::string &name) const { return (folder / name).string(); }

    // The names in the folder, sorted: a temporary left behind shows here.
    std::vector<std::string> entries(const std::string &sub = "") const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(sub.empty() ? folder : folder / sub))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

const std::string NEW_TEXT = "{\"information\":{\"signature\":20813}}";
const std::string OLD_TEXT = "old contents, which must survive every failure";

// Every kind of target, written as root or as whoever runs the tests.
TEST_F(WriteFile, EachKindOfTargetGetsItsOwnOutcome)
{
    struct target_case {
        const char *what;
        std::function<void()> make; // makes "target" (and anything it needs)
        const char *cause; // named in the refusal; null when the write succeeds
        std::function<void()> check; // the state afterwards
        std::vector<std::string> entries; // the folder afterwards: nothing temporary
    };
    const auto umask_now = [] {
        const mode_t mask = umask(022);
        umask(mask);
        return mask;
    }();
    const target_case cases[] = {
        {"a new file",
         [] {},
         nullptr,
         [&] {
             EXPECT_EQ(read_text(path("target")), NEW_TEXT);
             EXPECT_EQ(status_of(path("target")).st_mode & 07777, 0666 & ~umask_now);
         },
         {"target"}},
        {"a regular file keeps its mode",
         [&] { write_text(path("target"), OLD_TEXT, 0640); },
         nullptr,
         [&] {
             EXPECT_EQ(read_text(path("target")), NEW_TEXT);
             EXPECT_EQ(status_of(path("target")).st_mode & 07777, 0640u);
         },
         {"target"}},
        {"a symbolic link is followed and stays a link",
         [&] {
             write_text(path("real.json"), OLD_TEXT, 0604);
             fs::create_symlink("real.json", path("target"));
         },
         nullptr,
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("target")));
             EXPECT_EQ(fs::read_symlink(path("target")), "real.json");
             EXPECT_EQ(read_text(path("real.json")), NEW_TEXT);
             EXPECT_EQ(status_of(path("real.json")).st_mode & 07777, 0604u);
         },
         {"real.json", "target"}},
        {"a chain of links into another folder is followed to its end",
         [&] {
             fs::create_directory(path("inner"));
             write_text(path("inner/real.json"), OLD_TEXT);
             fs::create_symlink("real.json", path("inner/hop"));
             fs::create_symlink(path("inner/hop"), path("target"));
         },
         nullptr,
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("target")));
             EXPECT_TRUE(fs::is_symlink(path("inner/hop")));
             EXPECT_EQ(read_text(path("inner/real.json")), NEW_TEXT);
             EXPECT_EQ(entries("inner"), (std::vector<std::string>{"hop", "real.json"}));
         },
         {"inner", "target"}},
        {"a dangling link creates its target",
         [&] { fs::create_symlink("made.json", path("target")); },
         nullptr,
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("target")));
             EXPECT_EQ(read_text(path("made.json")), NEW_TEXT);
         },
         {"made.json", "target"}},
        {"a loop of links is refused",
         [&] {
             fs::create_symlink("other", path("target"));
             fs::create_symlink("target", path("other"));
         },
         "a symbolic link loop",
         [&] { EXPECT_TRUE(fs::is_symlink(path("target"))); },
         {"other", "target"}},
        {"a hard link keeps sharing the file",
         [&] {
             write_text(path("target"), OLD_TEXT, 0620);
             fs::create_hard_link(path("target"), path("twin"));
         },
         nullptr,
         [&] {
             EXPECT_EQ(read_text(path("target")), NEW_TEXT);
             EXPECT_EQ(read_text(path("twin")), NEW_TEXT);
             EXPECT_EQ(status_of(path("target")).st_nlink, 2u);
             EXPECT_EQ(status_of(path("target")).st_ino, status_of(path("twin")).st_ino);
             EXPECT_EQ(status_of(path("twin")).st_mode & 07777, 0620u);
         },
         {"target", "twin"}},
        {"a hard link to a longer file is cut to the new length",
         [&] {
             write_text(path("target"), std::string(5000, 'x'));
             fs::create_hard_link(path("target"), path("twin"));
         },
         nullptr,
         [&] { EXPECT_EQ(read_text(path("twin")), NEW_TEXT); },
         {"target", "twin"}},
        {"a directory is refused",
         [&] {
             fs::create_directory(path("target"));
             write_text(path("target/inside"), OLD_TEXT);
         },
         "it is a folder",
         [&] {
             EXPECT_TRUE(fs::is_directory(path("target")));
             EXPECT_EQ(read_text(path("target/inside")), OLD_TEXT);
             EXPECT_EQ(entries("target"), std::vector<std::string>{"inside"});
         },
         {"target"}},
        {"a FIFO without a reader is refused, not waited on",
         [&] { ASSERT_EQ(mkfifo(path("target").c_str(), 0666), 0); },
         "a FIFO that no program reads",
         [&] { EXPECT_TRUE(fs::is_fifo(path("target"))); },
         {"target"}},
        {"a socket is refused",
         [&] {
             const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path("target").c_str());
             ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
             close(listener);
         },
         "it is not a regular file",
         [&] { EXPECT_TRUE(fs::is_socket(path("target"))); },
         {"target"}},
    };
    for (const target_case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        c.make();
        reports_clear();
        EXPECT_EQ(write_file(path("target").c_str(), bytes_of(NEW_TEXT)), c.cause == nullptr ? 0 : -1);
        EXPECT_EQ(last_report(), c.cause == nullptr ? "" : "Cannot write " + path("target") + ": " + c.cause);
        c.check();
        EXPECT_EQ(entries(), c.entries);
    }
}

TEST_F(WriteFile, NamesThatCannotBeWrittenAreRefused)
{
    write_text(path("plain"), OLD_TEXT);
    fs::create_symlink("loop_b", path("loop_a"));
    fs::create_symlink("loop_a", path("loop_b"));
    struct name_case {
        std::string name;
        const char *cause; // null: the message for a missing name
    };
    const name_case cases[] = {
        {"", nullptr},
        {path("missing/folder/target"), "no such folder"},
        {path("plain/target"), "a part of its path is not a folder"},
        {path("loop_a/target"), "a symbolic link loop"},
        {path(std::string(300, 'n')), "the name is too long"},
        {path(std::string(5000, 'n')), "the name is too long"},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 80));
        reports_clear();
        EXPECT_EQ(write_file(c.name.c_str(), bytes_of(NEW_TEXT)), -1);
        const std::string report = last_report();
        if (c.cause == nullptr) {
            EXPECT_EQ(report, "Cannot write a file without a name");
            continue;
        }
        // A very long name is shown cut; the cause always shows.
        const std::string cause = std::string(": ") + c.cause;
        EXPECT_EQ(report.rfind("Cannot write " + c.name.substr(0, 400), 0), 0u) << report;
        ASSERT_GE(report.size(), cause.size());
        EXPECT_EQ(report.substr(report.size() - cause.size()), cause);
        EXPECT_LT(report.size(), 2000u);
    }
    EXPECT_EQ(write_file(nullptr, bytes_of(NEW_TEXT)), -1);
    EXPECT_EQ(last_report(), "Cannot write a file without a name");
    EXPECT_EQ(entries(), (std::vector<std::string>{"loop_a", "loop_b", "plain"}));
    EXPECT_EQ(read_text(path("plain")), OLD_TEXT);
}

// The device-node case made in the scratch folder: never the machine's own /dev/null.
TEST_F(WriteFile, DeviceNodeIsWrittenIntoAndStaysADevice)
{
    const std::string node = path("null");
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
    fs::create_symlink("null", path("to_null"));
    for (const std::string &name : {node, path("to_null")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(write_file(name.c_str(), bytes_of(NEW_TEXT)), 0);
        const struct stat status = status_of(node);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(status.st_rdev, makedev(1, 3));
    }
    EXPECT_TRUE(fs::is_symlink(path("to_null")));
    EXPECT_EQ(entries(), (std::vector<std::string>{"null", "to_null"}));
}

// A named FIFO, and a pipe reached the way /dev/stdout reaches one.
TEST_F(WriteFile, PipeWithAReaderReceivesTheBytes)
{
    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // Not blocking: a write that never came must fail the test, not hang it.
    fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    struct pipe_case {
        std::string name;
        int reader;
    };
    const pipe_case cases[] = {
        {fifo, open(fifo.c_str(), O_RDONLY | O_NONBLOCK)},
        {"/proc/self/fd/" + std::to_string(pipe_ends[1]), pipe_ends[0]},
    };
    for (const pipe_case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.reader, 0);
        EXPECT_EQ(write_file(c.name.c_str(), bytes_of(NEW_TEXT)), 0);
        std::string got(NEW_TEXT.size() + 8, '\0');
        const ssize_t count = read(c.reader, got.data(), got.size());
        close(c.reader);
        ASSERT_GE(count, 0);
        got.resize(static_cast<size_t>(count));
        EXPECT_EQ(got, NEW_TEXT);
    }
    close(pipe_ends[1]);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(entries(), std::vector<std::string>{"pipe"});
}

// A reader that leaves part way fails the write; the program goes on.
TEST_F(WriteFile, PipeWhoseReaderLeavesFailsWithoutEndingTheProgram)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t reader = fork();
    if (reader == 0) {
        close(pipe_ends[1]);
        char chunk[1000];
        size_t total = 0;
        ssize_t got;
        while (total < sizeof(chunk) && (got = read(pipe_ends[0], chunk, sizeof(chunk))) > 0)
            total += static_cast<size_t>(got);
        _exit(0);
    }
    close(pipe_ends[0]);
    const std::string through = "/proc/self/fd/" + std::to_string(pipe_ends[1]);
    const std::string lots(1 << 20, 'p');
    EXPECT_EQ(write_file(through.c_str(), bytes_of(lots)), -1);
    EXPECT_EQ(last_report(), "Cannot write " + through + ": the reader went away");
    close(pipe_ends[1]);
    waitpid(reader, nullptr, 0);
}

// Root may write anything, as its shell does; these are the users root hides.
TEST_F(WriteFile, UnprivilegedUserIsRefusedWhatItMayNotWrite)
{
    const bool root = geteuid() == 0;
    struct refusal_case {
        const char *what;
        const char *name;
        mode_t mode; // 0: no file there before
        const char *cause;
    };
    const refusal_case cases[] = {
        {"a read-only file", "readonly.json", 0444, "permission denied"},
        {"another user's file", "theirs.json", 0644, "permission denied"},
        {"a file in a folder the user may not write", "closed/kept.json", 0666, "its folder may not be written"},
        {"a new file in that folder", "closed/new.json", 0, "its folder may not be written"},
    };
    fs::create_directory(path("closed"));
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!root && std::string(c.what) == "another user's file")
            continue; // only root can hand a file to someone else
        if (c.mode != 0)
            write_text(path(c.name), OLD_TEXT, c.mode);
        // Closed last, so that root could still make the file inside.
        chmod(path("closed").c_str(), 0555);
        const child_write outcome = write_in_child(path(c.name), NEW_TEXT, drop_to_nobody);
        chmod(path("closed").c_str(), 0755);
        if (outcome.status == CHILD_SKIPPED)
            GTEST_SKIP() << "cannot become an unprivileged user";
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.report, "Cannot write " + path(c.name) + ": " + c.cause);
        if (c.mode != 0) {
            EXPECT_EQ(read_text(path(c.name)), OLD_TEXT);
            EXPECT_EQ(status_of(path(c.name)).st_mode & 07777, c.mode);
        }
    }
    const std::vector<std::string> made = root ? std::vector<std::string>{"closed", "readonly.json", "theirs.json"}
                                               : std::vector<std::string>{"closed", "readonly.json"};
    EXPECT_EQ(entries(), made);
    EXPECT_EQ(entries("closed"), std::vector<std::string>{"kept.json"});
}

// Another user's file that this user may write: replacing it would make it ours.
TEST_F(WriteFile, OwnerIsKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make files owned by another user";
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Root writes nobody's file; nobody writes root's world-writable one.
    write_text(path("nobodys.json"), OLD_TEXT, 0640);
    ASSERT_EQ(chown(path("nobodys.json").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(write_file(path("nobodys.json").c_str(), bytes_of(NEW_TEXT)), 0);
    EXPECT_EQ(status_of(path("nobodys.json")).st_uid, nobody->pw_uid);
    EXPECT_EQ(status_of(path("nobodys.json")).st_gid, nobody->pw_gid);
    EXPECT_EQ(status_of(path("nobodys.json")).st_mode & 07777, 0640u);
    EXPECT_EQ(read_text(path("nobodys.json")), NEW_TEXT);

    write_text(path("shared.json"), OLD_TEXT, 0666);
    const child_write outcome = write_in_child(path("shared.json"), NEW_TEXT, drop_to_nobody);
    ASSERT_NE(outcome.status, CHILD_SKIPPED);
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(status_of(path("shared.json")).st_uid, 0u);
    EXPECT_EQ(status_of(path("shared.json")).st_mode & 07777, 0666u);
    EXPECT_EQ(read_text(path("shared.json")), NEW_TEXT);
    EXPECT_EQ(entries(), (std::vector<std::string>{"nobodys.json", "shared.json"}));
}

TEST_F(WriteFile, ReadOnlyFileIsWrittenByRootWithItsModeKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the unprivileged case is UnprivilegedUserIsRefusedWhatItMayNotWrite";
    write_text(path("readonly.json"), OLD_TEXT, 0444);
    EXPECT_EQ(write_file(path("readonly.json").c_str(), bytes_of(NEW_TEXT)), 0);
    EXPECT_EQ(read_text(path("readonly.json")), NEW_TEXT);
    EXPECT_EQ(status_of(path("readonly.json")).st_mode & 07777, 0444u);
}

// A write cut short by a file size limit, on every path that writes a regular file.
TEST_F(WriteFile, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    struct failure_case {
        const char *what;
        std::function<void()> make;
        std::vector<std::string> names; // each must still hold the old text
    };
    const failure_case cases[] = {
        {"a new file", [] {}, {}},
        {"a replaced file", [&] { write_text(path("target"), OLD_TEXT); }, {"target"}},
        {"a file behind a link",
         [&] {
             write_text(path("real"), OLD_TEXT);
             fs::create_symlink("real", path("target"));
         },
         {"real"}},
        {"a hard-linked file written in place",
         [&] {
             write_text(path("target"), OLD_TEXT);
             fs::create_hard_link(path("target"), path("twin"));
         },
         {"target", "twin"}},
    };
    const std::string too_big(20000, 'b');
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        c.make();
        const std::vector<std::string> before = entries();
        const child_write outcome = write_in_child(path("target"), too_big, [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });
        ASSERT_NE(outcome.status, CHILD_SKIPPED);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.report, "Cannot write " + path("target") + ": file too large");
        for (const std::string &name : c.names) {
            EXPECT_EQ(read_text(path(name)), OLD_TEXT) << name;
            EXPECT_EQ(status_of(path(name)).st_size, static_cast<off_t>(OLD_TEXT.size())) << name;
        }
        EXPECT_EQ(entries(), before);
    }
}

} // namespace

} // namespace write_test
