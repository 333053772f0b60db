#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"
#include "support/reports.h"
#include "toolkit/write.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace write_test {

namespace {

// The log the writes of this file report to (a child's copy is its own).
error_log &write_log()
{
    static error_log log{};
    return log;
}

namespace fs = std::filesystem;

// Must differ from the child's other exit codes: 0 for a write that worked, 1 for one that failed
// and 3 for a report that could not be sent.
constexpr int CHILD_SKIPPED = 77;

// A view, not a copy: the text must outlive the call that uses it.
std::span<const uint8_t> bytes_of(const std::string &text)
{
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

using support::contents_of;

// A fixture file with the mode a case needs.
void write_text(const std::string &name, const std::string &text, mode_t mode = 0644)
{
    support::write_text(name, text);
    chmod(name.c_str(), mode);
}

// Looks at a link itself unless follow is set. A failed call is recorded as a test failure and
// gives back a zeroed status.
struct stat status_of(const std::string &name, bool follow = false)
{
    struct stat status {};
    EXPECT_EQ(follow ? stat(name.c_str(), &status) : lstat(name.c_str(), &status), 0) << name;
    return status;
}

// What a piece of work in another process gave back.
struct child_write {
    int status; // the child's exit code; CHILD_SKIPPED when it could not set itself up
    std::string report; // what the work returned: for a write, its newest stored report
};

// Runs work in a forked child after prepare (which may drop privileges, set
// limits or mount, and returns false when it cannot); work's text and the
// exit code it sets come back.
child_write run_in_child(const std::function<bool()> &prepare, const std::function<std::string(int &)> &work)
{
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        if (!prepare())
            _exit(CHILD_SKIPPED);
        reports_clear(&write_log());
        int code = 0;
        const std::string said = work(code);
        if (write(pipe_ends[1], said.data(), said.size()) < 0)
            _exit(3);
        _exit(code);
    }
    close(pipe_ends[1]);
    std::string said;
    char chunk[256];
    ssize_t got;
    while ((got = read(pipe_ends[0], chunk, sizeof(chunk))) > 0)
        said.append(chunk, static_cast<size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// Runs write_file in a forked child after prepare: exit code 0 or 1, and its newest report.
child_write write_in_child(const std::string &name, const std::string &text, const std::function<bool()> &prepare)
{
    return run_in_child(prepare, [&](int &code) {
        code = write_file(&write_log(), name.c_str(), bytes_of(text)) == 0 ? 0 : 1;
        return last_report(&write_log());
    });
}

// Opens a recording of name holding text in a forked child, and closes it:
// exit code 0 when that worked, else 1; its newest report.
child_write record_in_child(const std::string &name, const std::string &text)
{
    const auto record = [&](int &code) {
        write_record recording{};
        const bool done = write_record_open(&recording, &write_log(), name.c_str(), bytes_of(text)) == 0 &&
                          write_record_close(&recording) == 0;
        code = done ? 0 : 1;
        return last_report(&write_log());
    };
    return run_in_child([] { return true; }, record);
}

// As root, becomes nobody, whom root's powers would otherwise hide the fault from;
// any other user is unprivileged already.
bool drop_to_nobody()
{
    if (geteuid() != 0)
        return true;
    const passwd *nobody = getpwnam("nobody");
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups, so the extra groups and the group id go first. A failed step gives false, and
    // write_in_child then ends the child with CHILD_SKIPPED.
    return nobody != nullptr && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
           setuid(nobody->pw_uid) == 0;
}

class WriteFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Open to everyone, so that an unprivileged child could always replace a file here by renaming.
        chmod(folder.c_str(), 0777);
        reports_clear(&write_log());
    }
    // The scratch folder cannot empty a folder its owner may not write.
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(folder / "closed", fs::perms::owner_all, ignored);
    }

    std::string path(const std::string &name) const { return (folder / name).string(); }

    // The names in the folder, sorted: a temporary left behind shows here.
    std::vector<std::string> entries(const std::string &sub = "") const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(sub.empty() ? folder : folder / sub))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so expected lists must be written in
        // sorted order. Subfolders appear by name only; their contents need a call of their own.
        std::sort(names.begin(), names.end());
        return names;
    }

    const support::scratch_folder scratch{"write"};
    const fs::path &folder = scratch.path;
};

// Shorter than OLD_TEXT, 35 bytes against 46, so a write over the old file that forgot to cut it
// would leave old bytes at the end and fail the comparison.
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
             EXPECT_EQ(contents_of(path("target")), NEW_TEXT);
             EXPECT_EQ(status_of(path("target")).st_mode & 07777, 0666 & ~umask_now);
         },
         {"target"}},
        {"a regular file keeps its mode",
         [&] { write_text(path("target"), OLD_TEXT, 0640); },
         nullptr,
         [&] {
             EXPECT_EQ(contents_of(path("target")), NEW_TEXT);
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
             EXPECT_EQ(contents_of(path("real.json")), NEW_TEXT);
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
             EXPECT_EQ(contents_of(path("inner/real.json")), NEW_TEXT);
             EXPECT_EQ(entries("inner"), (std::vector<std::string>{"hop", "real.json"}));
         },
         {"inner", "target"}},
        {"a dangling link creates its target",
         [&] { fs::create_symlink("made.json", path("target")); },
         nullptr,
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("target")));
             EXPECT_EQ(contents_of(path("made.json")), NEW_TEXT);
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
             EXPECT_EQ(contents_of(path("target")), NEW_TEXT);
             EXPECT_EQ(contents_of(path("twin")), NEW_TEXT);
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
         [&] { EXPECT_EQ(contents_of(path("twin")), NEW_TEXT); },
         {"target", "twin"}},
        {"a directory is refused",
         [&] {
             fs::create_directory(path("target"));
             write_text(path("target/inside"), OLD_TEXT);
         },
         "it is a folder",
         [&] {
             EXPECT_TRUE(fs::is_directory(path("target")));
             EXPECT_EQ(contents_of(path("target/inside")), OLD_TEXT);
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
        reports_clear(&write_log());
        EXPECT_EQ(write_file(&write_log(), path("target").c_str(), bytes_of(NEW_TEXT)), c.cause == nullptr ? 0 : -1);
        EXPECT_EQ(last_report(&write_log()),
                  c.cause == nullptr ? "" : "Cannot write " + path("target") + ": " + c.cause);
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
        reports_clear(&write_log());
        EXPECT_EQ(write_file(&write_log(), c.name.c_str(), bytes_of(NEW_TEXT)), -1);
        const std::string report = last_report(&write_log());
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
    EXPECT_EQ(write_file(&write_log(), nullptr, bytes_of(NEW_TEXT)), -1);
    EXPECT_EQ(last_report(&write_log()), "Cannot write a file without a name");
    EXPECT_EQ(entries(), (std::vector<std::string>{"loop_a", "loop_b", "plain"}));
    EXPECT_EQ(contents_of(path("plain")), OLD_TEXT);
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
        EXPECT_EQ(write_file(&write_log(), name.c_str(), bytes_of(NEW_TEXT)), 0);
        const struct stat status = status_of(node);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(status.st_rdev, makedev(1, 3));
    }
    EXPECT_TRUE(fs::is_symlink(path("to_null")));
    // The full device answers every write with a full disk.
    ASSERT_EQ(mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    EXPECT_EQ(write_file(&write_log(), path("full").c_str(), bytes_of(NEW_TEXT)), -1);
    EXPECT_EQ(last_report(&write_log()), "Cannot write " + path("full") + ": no space left on device");
    EXPECT_EQ(entries(), (std::vector<std::string>{"full", "null", "to_null"}));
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
        EXPECT_EQ(write_file(&write_log(), c.name.c_str(), bytes_of(NEW_TEXT)), 0);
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
    EXPECT_EQ(write_file(&write_log(), through.c_str(), bytes_of(lots)), -1);
    EXPECT_EQ(last_report(&write_log()), "Cannot write " + through + ": the reader went away");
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
            EXPECT_EQ(contents_of(path(c.name)), OLD_TEXT);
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
    EXPECT_EQ(write_file(&write_log(), path("nobodys.json").c_str(), bytes_of(NEW_TEXT)), 0);
    EXPECT_EQ(status_of(path("nobodys.json")).st_uid, nobody->pw_uid);
    EXPECT_EQ(status_of(path("nobodys.json")).st_gid, nobody->pw_gid);
    EXPECT_EQ(status_of(path("nobodys.json")).st_mode & 07777, 0640u);
    EXPECT_EQ(contents_of(path("nobodys.json")), NEW_TEXT);

    write_text(path("shared.json"), OLD_TEXT, 0666);
    const child_write outcome = write_in_child(path("shared.json"), NEW_TEXT, drop_to_nobody);
    ASSERT_NE(outcome.status, CHILD_SKIPPED);
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(status_of(path("shared.json")).st_uid, 0u);
    EXPECT_EQ(status_of(path("shared.json")).st_mode & 07777, 0666u);
    EXPECT_EQ(contents_of(path("shared.json")), NEW_TEXT);
    EXPECT_EQ(entries(), (std::vector<std::string>{"nobodys.json", "shared.json"}));
}

TEST_F(WriteFile, ReadOnlyFileIsWrittenByRootWithItsModeKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the unprivileged case is UnprivilegedUserIsRefusedWhatItMayNotWrite";
    write_text(path("readonly.json"), OLD_TEXT, 0444);
    EXPECT_EQ(write_file(&write_log(), path("readonly.json").c_str(), bytes_of(NEW_TEXT)), 0);
    EXPECT_EQ(contents_of(path("readonly.json")), NEW_TEXT);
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
            EXPECT_EQ(contents_of(path(name)), OLD_TEXT) << name;
            EXPECT_EQ(status_of(path(name)).st_size, static_cast<off_t>(OLD_TEXT.size())) << name;
        }
        EXPECT_EQ(entries(), before);
    }
}

// A disk that fills and one that is read-only, made as a small file system in
// a mount namespace of the child's own, so nothing outlives the child.
TEST_F(WriteFile, FullOrReadOnlyFileSystemIsNamedAndKeepsTheOldFile)
{
    const std::string small = path("small");
    fs::create_directory(small);
    const auto own_small_disk = [&] {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") == 0;
    };
    const std::string big(20000, 'b');
    const std::string row(5000, 'r');
    // Each case as "report|what the files hold", one line each.
    const child_write outcome = run_in_child(own_small_disk, [&](int &) {
        const auto in_small = [&](const char *name) { return small + "/" + name; };
        write_text(in_small("old"), OLD_TEXT);
        write_text(in_small("linked"), OLD_TEXT);
        fs::create_hard_link(in_small("linked"), in_small("twin"));
        write_record record{};
        const std::string header = "h\n";
        if (write_record_open(&record, &write_log(), in_small("rec").c_str(), bytes_of(header)) != 0)
            return std::string("record did not open: ") + last_report(&write_log());
        // Every free block taken.
        {
            std::ofstream filler(in_small("filler"), std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        const std::vector<std::string> before = entries("small");
        std::string said;
        const auto state = [&] {
            const bool kept = contents_of(in_small("old")) == OLD_TEXT && contents_of(in_small("linked")) == OLD_TEXT &&
                              contents_of(in_small("twin")) == OLD_TEXT && contents_of(in_small("rec")) == header;
            return std::string(kept ? "kept" : "changed") + (entries("small") == before ? "" : " with new names");
        };
        const auto note = [&](int32_t result) {
            said += (result == 0 ? std::string("written") : last_report(&write_log())) + "|" + state() + "\n";
        };
        note(write_file(&write_log(), in_small("new").c_str(), bytes_of(big)));
        note(write_file(&write_log(), in_small("old").c_str(), bytes_of(big)));
        note(write_file(&write_log(), in_small("linked").c_str(), bytes_of(big)));
        note(write_record_append(&record, bytes_of(row + "\n")));
        if (mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return said + "no read-only remount\n";
        note(write_file(&write_log(), in_small("fresh").c_str(), bytes_of(NEW_TEXT)));
        note(write_file(&write_log(), in_small("old").c_str(), bytes_of(NEW_TEXT)));
        write_record again{};
        note(write_record_open(&again, &write_log(), in_small("other").c_str(), bytes_of(header)));
        return said;
    });
    if (outcome.status == CHILD_SKIPPED)
        GTEST_SKIP() << "cannot mount a small file system in a namespace of its own (needs root)";
    const std::string full = ": no space left on device|kept\n";
    const std::string read_only = ": read-only file system|kept\n";
    EXPECT_EQ(outcome.report, "Cannot write " + small + "/new" + full + "Cannot write " + small + "/old" + full +
                                  "Cannot write " + small + "/linked" + full + "Cannot write " + small + "/rec" + full +
                                  "Cannot write " + small + "/fresh" + read_only + "Cannot write " + small + "/old" +
                                  read_only + "Cannot write " + small + "/other" + read_only);
}

// A killed write, an older version's numbered leftovers: none stands in the
// way of the next write, which clears every one that no live write holds.
TEST_F(WriteFile, LeftoversOfKilledWritesNeverBlockAndAreCleared)
{
    const std::string target = path("w.qmw");
    write_text(target, OLD_TEXT);
    for (int i = 0; i < 100; i++)
        write_text(target + ".partial" + std::to_string(i), std::string(2048, 'p'));
    write_text(target + ".partial-0badf00d", "stale");
    // Names of the user's that only look alike stay.
    const std::vector<std::string> theirs = {"w.qmw.partial-notes", "w.qmw.partialx", "other.partial0",
                                             "w.qmw.partial-0badf00d1"};
    for (const std::string &name : theirs)
        write_text(path(name), "theirs");
    // A temporary that a live write holds (its lock on byte 1) stays too.
    const std::string live = target + ".partial-0000abcd";
    write_text(live, "being written");
    const int held = open(live.c_str(), O_WRONLY);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 1;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);

    EXPECT_EQ(write_file(&write_log(), target.c_str(), bytes_of(NEW_TEXT)), 0) << last_report(&write_log());
    EXPECT_EQ(contents_of(target), NEW_TEXT);
    std::vector<std::string> left = theirs;
    left.push_back("w.qmw");
    left.push_back("w.qmw.partial-0000abcd");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(entries(), left);
    close(held);
    EXPECT_EQ(write_file(&write_log(), target.c_str(), bytes_of(OLD_TEXT)), 0);
    left.erase(std::find(left.begin(), left.end(), "w.qmw.partial-0000abcd"));
    EXPECT_EQ(entries(), left);

    // Killed a few milliseconds into the write of a large file.
    const std::string large(64 << 20, 'l');
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        close(ready[0]);
        if (write(ready[1], "w", 1) != 1)
            _exit(2);
        for (;;)
            if (write_file(&write_log(), target.c_str(), bytes_of(large)) != 0)
                _exit(1);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    usleep(5000);
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string after = contents_of(target);
    EXPECT_TRUE(after == OLD_TEXT || after == large) << "a file written whole or not at all";
    // Where a file can be made without a name, only a complete one ever gets
    // one: a leftover (killed between naming and renaming) is whole.
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed >= 0) {
        close(unnamed);
        for (const std::string &name : entries()) {
            if (name.rfind("w.qmw.partial-", 0) == 0 && std::find(theirs.begin(), theirs.end(), name) == theirs.end()) {
                EXPECT_EQ(status_of(path(name)).st_size, static_cast<off_t>(large.size())) << name;
            }
        }
    }
    EXPECT_EQ(write_file(&write_log(), target.c_str(), bytes_of(NEW_TEXT)), 0) << last_report(&write_log());
    EXPECT_EQ(entries(), left);
}

// Two programs writing one name at once: each write lands whole and neither
// takes the other's temporary for a leftover.
TEST_F(WriteFile, WritesOfOneNameAtOnceAllLand)
{
    const std::string target = path("shared.json");
    const auto writer = [&](char fill) {
        const pid_t child = fork();
        if (child == 0) {
            reports_clear(&write_log());
            const std::string text(3000, fill);
            for (int i = 0; i < 60; i++)
                if (write_file(&write_log(), target.c_str(), bytes_of(text)) != 0) {
                    std::fprintf(stderr, "%s\n", last_report(&write_log()).c_str());
                    _exit(1);
                }
            _exit(0);
        }
        return child;
    };
    const pid_t first = writer('a');
    const pid_t second = writer('b');
    for (const pid_t child : {first, second}) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string final_text = contents_of(target);
    EXPECT_TRUE(final_text == std::string(3000, 'a') || final_text == std::string(3000, 'b'));
    EXPECT_EQ(entries(), std::vector<std::string>{"shared.json"});
}

// ---- recordings ----

using WriteRecord = WriteFile;

const std::string HEADER = "date,population\n";

TEST_F(WriteRecord, GrowsByAppendingToTheSameFile)
{
    const std::string name = path("h.csv");
    write_record record{};
    ASSERT_EQ(write_record_open(&record, &write_log(), name.c_str(), bytes_of(HEADER + "1,128\n")), 0)
        << last_report(&write_log());
    const ino_t inode = status_of(name).st_ino;
    std::string expected = HEADER + "1,128\n";
    for (int row = 2; row < 50; row++) {
        const std::string line = std::to_string(row) + ",12" + std::to_string(row % 10) + "\n";
        ASSERT_EQ(write_record_append(&record, bytes_of(line)), 0);
        expected += line;
        // Readers see every row at once, and the file is never replaced.
        ASSERT_EQ(contents_of(name), expected);
        ASSERT_EQ(status_of(name).st_ino, inode);
    }
    EXPECT_EQ(write_record_close(&record), 0);
    EXPECT_FALSE(record.open);
    EXPECT_EQ(write_record_close(&record), 0);
    EXPECT_EQ(write_record_append(&record, bytes_of("late\n")), -1);
    EXPECT_EQ(contents_of(name), expected);
    EXPECT_EQ(entries(), std::vector<std::string>{"h.csv"});
}

// What a file holds already, against the text it is to hold: the whole lines
// in common stay in place and only the rest is written.
TEST_F(WriteRecord, OpeningKeepsTheWholeLinesInCommon)
{
    const std::string content = HEADER + "1,128\n2,127\n3,127\n";
    struct resume_case {
        const char *what;
        const char *before; // null: no file
        bool in_place; // the same file afterwards, not a replacement
    };
    const resume_case cases[] = {
        {"no file", nullptr, true},
        {"an empty file", "", true},
        {"the same text", "date,population\n1,128\n2,127\n3,127\n", true},
        {"the first rows", "date,population\n1,128\n", true},
        {"a partial last row", "date,population\n1,128\n2,1", true},
        {"a partial row that matches", "date,population\n1,128\n2,127", true},
        {"rows past the text", "date,population\n1,128\n2,127\n3,127\n4,126\n5,12", true},
        {"rows that differ", "date,population\n1,128\n2,99\n3,98\n", true},
        {"a partial header", "date,pop", false},
        {"someone else's file", "notes I keep\n", false},
    };
    for (const resume_case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const std::string name = path("h.csv");
        ino_t inode = 0;
        if (c.before != nullptr) {
            write_text(name, c.before, 0640);
            inode = status_of(name).st_ino;
        }
        write_record record{};
        ASSERT_EQ(write_record_open(&record, &write_log(), name.c_str(), bytes_of(content)), 0)
            << last_report(&write_log());
        EXPECT_EQ(contents_of(name), content);
        if (c.before != nullptr) {
            EXPECT_EQ(status_of(name).st_ino == inode, c.in_place);
            EXPECT_EQ(status_of(name).st_mode & 07777, 0640u);
        }
        ASSERT_EQ(write_record_append(&record, bytes_of("4,126\n")), 0);
        EXPECT_EQ(write_record_close(&record), 0);
        EXPECT_EQ(contents_of(name), content + "4,126\n");
        EXPECT_EQ(entries(), std::vector<std::string>{"h.csv"});
    }
}

TEST_F(WriteRecord, ResetKeepsTheLinesInCommonAndRewritesTheRest)
{
    const std::string name = path("h.csv");
    write_record record{};
    ASSERT_EQ(write_record_open(&record, &write_log(), name.c_str(), bytes_of(HEADER + "1,128\n2,127\n")), 0);
    const ino_t inode = status_of(name).st_ino;
    for (const std::string &text : {HEADER + "9,64\n", HEADER, HEADER + "9,64\n8,63\n7,62\n"}) {
        ASSERT_EQ(write_record_reset(&record, bytes_of(text)), 0);
        EXPECT_EQ(contents_of(name), text);
        EXPECT_EQ(status_of(name).st_ino, inode);
    }
    ASSERT_EQ(write_record_append(&record, bytes_of("6,61\n")), 0);
    EXPECT_EQ(contents_of(name), HEADER + "9,64\n8,63\n7,62\n6,61\n");
    EXPECT_EQ(write_record_close(&record), 0);
}

// The lock belongs to the open file, so a second descriptor of this program
// meets it as a second program does; names that lead to the file meet it too.
TEST_F(WriteRecord, SecondRecorderAndWritesOverTheFileAreRefused)
{
    const std::string name = path("h.csv");
    fs::create_symlink("h.csv", path("link.csv"));
    write_record first{};
    ASSERT_EQ(write_record_open(&first, &write_log(), name.c_str(), bytes_of(HEADER)), 0);
    for (const std::string &other : {name, path("link.csv")}) {
        SCOPED_TRACE(other);
        write_record second{};
        EXPECT_EQ(write_record_open(&second, &write_log(), other.c_str(), bytes_of(HEADER + "other\n")), -1);
        EXPECT_EQ(last_report(&write_log()), "Cannot record " + other + ": another program is recording into it");
        EXPECT_FALSE(second.open);
        const child_write child = record_in_child(other, HEADER + "other\n");
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(child.report, "Cannot record " + other + ": another program is recording into it");
        // Replacing it would leave the recording writing into a file no name reaches.
        EXPECT_EQ(write_file(&write_log(), other.c_str(), bytes_of(NEW_TEXT)), -1);
        EXPECT_EQ(last_report(&write_log()), "Cannot write " + other + ": a recording is being kept in it");
    }
    ASSERT_EQ(write_record_append(&first, bytes_of("1,128\n")), 0);
    EXPECT_EQ(contents_of(name), HEADER + "1,128\n");
    EXPECT_EQ(write_record_close(&first), 0);

    // Once closed, the file is free again.
    const child_write child = record_in_child(name, HEADER + "1,128\n2,127\n");
    EXPECT_EQ(child.status, 0) << child.report;
    EXPECT_EQ(contents_of(name), HEADER + "1,128\n2,127\n");
    EXPECT_EQ(write_file(&write_log(), name.c_str(), bytes_of(NEW_TEXT)), 0);
}

// A row that cannot be written whole is taken back: the file keeps whole lines.
TEST_F(WriteRecord, FailedAppendCutsBackToWholeLines)
{
    const std::string name = path("h.csv");
    const child_write outcome = run_in_child(
        [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&](int &code) {
            write_record record{};
            if (write_record_open(&record, &write_log(), name.c_str(), bytes_of(HEADER)) != 0)
                return "open: " + last_report(&write_log());
            const std::string line = std::string(99, 'r') + "\n";
            int rows = 0;
            while (rows < 100 && write_record_append(&record, bytes_of(line)) == 0)
                rows++;
            code = record.open ? 2 : rows;
            return last_report(&write_log());
        });
    ASSERT_NE(outcome.status, CHILD_SKIPPED);
    EXPECT_EQ(outcome.report, "Cannot write " + name + ": file too large");
    const int rows = outcome.status;
    EXPECT_EQ(rows, static_cast<int>((4096 - HEADER.size()) / 100));
    std::string lines;
    for (int i = 0; i < rows; i++)
        lines += std::string(99, 'r') + "\n";
    EXPECT_EQ(contents_of(name), HEADER + lines);
}

// A pipe is written into: the text, the rows, a text that starts over whole.
TEST_F(WriteRecord, PipeReceivesTheRecordingAsAStream)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    const std::string through = "/proc/self/fd/" + std::to_string(pipe_ends[1]);
    write_record record{};
    ASSERT_EQ(write_record_open(&record, &write_log(), through.c_str(), bytes_of(HEADER + "1,128\n")), 0)
        << last_report(&write_log());
    ASSERT_EQ(write_record_append(&record, bytes_of("2,127\n")), 0);
    ASSERT_EQ(write_record_reset(&record, bytes_of(HEADER + "9,64\n")), 0);
    EXPECT_EQ(write_record_close(&record), 0);
    std::string got(256, '\0');
    const ssize_t count = read(pipe_ends[0], got.data(), got.size());
    ASSERT_GE(count, 0);
    got.resize(static_cast<size_t>(count));
    EXPECT_EQ(got, HEADER + "1,128\n2,127\n" + HEADER + "9,64\n");
    close(pipe_ends[0]);
    close(pipe_ends[1]);

    // What may not be recorded into says why.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    fs::create_directory(path("folder"));
    for (const auto &[name, cause] : {std::pair<std::string, std::string>{path("fifo"), "a FIFO that no program reads"},
                                      {path("folder"), "it is a folder"},
                                      {path("missing/h.csv"), "no such folder"}}) {
        write_record refused{};
        EXPECT_EQ(write_record_open(&refused, &write_log(), name.c_str(), bytes_of(HEADER)), -1);
        EXPECT_EQ(last_report(&write_log()), "Cannot write " + name + ": " + cause);
        EXPECT_FALSE(refused.open);
    }
}

} // namespace

} // namespace write_test
