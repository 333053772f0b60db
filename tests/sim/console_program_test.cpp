// The console program itself, run as a batch job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace console_program_test {

namespace {

const std::string program = std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor-console";

using support::contents_of;
using support::scratch_folder;
using support::write_text;

// Runs command in the folder; the exit status, standard output in *out.
int run_in(const std::filesystem::path &where, const std::string &command, std::string *out)
{
    const std::string line = "cd '" + where.string() + "' && " + command + " > out.txt 2> err.txt";
    const int status = std::system(line.c_str());
    if (out != nullptr)
        *out = contents_of(where / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// run_in as the user nobody when running as root (whose powers hide a refusal),
// as the current user otherwise; -1 when the user cannot be changed.
int run_unprivileged_in(const std::filesystem::path &where, const std::string &command, std::string *out)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                setuid(nobody->pw_uid) != 0)
                _exit(125);
        }
        const std::string line = "cd '" + where.string() + "' && " + command + " > out.txt 2> err.txt";
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
        _exit(126);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (out != nullptr)
        *out = contents_of(where / "out.txt");
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code == 125 ? -1 : code;
}

} // namespace

// What a save does to what already stands at its name.
TEST(ConsoleProgram, SaveFollowsLinksAndNeverReplacesADeviceOrAnUnwritableFile)
{
    scratch_folder f("save_targets");
    chmod(f.path.c_str(), 0777);
    write_text(f.path / "real.json", "old");
    std::filesystem::create_symlink("real.json", f.path / "link.json");
    // A device node of our own in the scratch folder, never the machine's /dev/null.
    const bool device = mknod((f.path / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::string out;
    const std::string saves = device ? "save null\\nsave link.json\\n" : "save link.json\\n";
    run_in(f.path, "printf '" + saves + "' | '" + program + "' --seed 1", &out);
    EXPECT_TRUE(std::filesystem::is_symlink(f.path / "link.json"));
    EXPECT_EQ(contents_of(f.path / "real.json").rfind("{\"information\":{\"signature\":20813,", 0), 0u);
    EXPECT_NE(out.find("Simulation file link.json saved\n"), std::string::npos);
    if (device) {
        struct stat status {};
        ASSERT_EQ(lstat((f.path / "null").c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(status.st_rdev, makedev(1, 3));
        EXPECT_NE(out.find("Simulation file null saved\n"), std::string::npos);
    }

    write_text(f.path / "readonly.json", "old");
    chmod((f.path / "readonly.json").c_str(), 0444);
    std::filesystem::remove(f.path / "out.txt");
    std::filesystem::remove(f.path / "err.txt");
    // A copy in a folder of its own that anyone may enter: the build may lie
    // in a folder closed to other users (mktemp -d makes those).
    scratch_folder bin("save_program");
    chmod(bin.path.c_str(), 0755);
    const std::filesystem::path copy = bin.path / "quillmoor-console";
    std::filesystem::copy_file(program, copy);
    chmod(copy.c_str(), 0755);
    const int status = run_unprivileged_in(f.path, "'" + copy.string() + "' --seed 1 -e 'save readonly.json'", &out);
    if (status < 0)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_NE(out.find(" Cannot write readonly.json: permission denied\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("saved"), std::string::npos);
    EXPECT_EQ(contents_of(f.path / "readonly.json"), "old");
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(f.path))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), device ? 6u : 5u); // the files above, out.txt and err.txt: nothing temporary
}

TEST(ConsoleProgram, BatchJobIsRepeatable)
{
#ifdef QUILLMOOR_SANITIZED
    const std::string run = "run 2 hours";
#else
    const std::string run = "run 2 days";
#endif
    const std::string commands = "list\nsim\n" + run + "\ntop\nstats\nsave world.json\nquit\n";
    scratch_folder first("batch_a");
    scratch_folder second("batch_b");
    // Both runs at once: the same bytes must come out whatever else the machine does.
    std::string both;
    for (const scratch_folder *f : {&first, &second}) {
        write_text(f->path / "commands.txt", commands);
        both += "(cd '" + f->path.string() + "' && '" + program +
                "' --seed 42 < commands.txt > out.txt 2> err.txt; echo $? > status.txt) & ";
    }
    ASSERT_EQ(std::system((both + "wait").c_str()), 0);
    std::string out[2];
    int index = 0;
    for (const scratch_folder *f : {&first, &second}) {
        EXPECT_EQ(contents_of(f->path / "status.txt"), "0\n");
        out[index++] = contents_of(f->path / "out.txt");
    }
    EXPECT_EQ(out[0], out[1]);
    const std::string saved = contents_of(first.path / "world.json");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, contents_of(second.path / "world.json"));
    EXPECT_NE(out[0].find("Map dimension: 512\r\n"), std::string::npos);
    EXPECT_NE(out[0].find("Running for 2 "), std::string::npos);
    EXPECT_NE(out[0].find("Honor Name"), std::string::npos);
    EXPECT_NE(out[0].find("Simulation file world.json saved\n"), std::string::npos);
    // Only the commands' own text: no prompt, no progress.
    EXPECT_EQ(out[0].find("quillmoor>"), std::string::npos);
    EXPECT_EQ(out[0].rfind("Simulation stopped\n"), out[0].size() - 19);
    EXPECT_TRUE(contents_of(first.path / "err.txt").empty());
    if (std::system("python3 --version > /dev/null 2>&1") == 0) {
        EXPECT_EQ(run_in(first.path, "python3 -c 'import json; json.load(open(\"world.json\"))'", nullptr), 0);
    }
}

TEST(ConsoleProgram, OptionsAndUnknownCommands)
{
    scratch_folder f("options");
    std::string out;
    EXPECT_EQ(run_in(f.path, "'" + program + "' --help", &out), 0);
    EXPECT_NE(out.find("--seed N"), std::string::npos);
    EXPECT_EQ(run_in(f.path, "'" + program + "' --version", &out), 0);
    EXPECT_EQ(out.rfind("quillmoor-console ", 0), 0u);

    for (const char *bad : {"--seed", "--seed 4294967296", "--seed -1", "--seed 12x", "--colour", "extra", "-e"})
        EXPECT_NE(run_in(f.path, "'" + program + "' " + bad + " < /dev/null", nullptr), 0) << bad;
    EXPECT_EQ(run_in(f.path, "'" + program + "' --seed 4294967295 -e quit", &out), 0);

    // -e commands run in order and end the program; a line naming no command is reported, and fails the job.
    EXPECT_EQ(run_in(f.path, "'" + program + "' --seed 7 -e ape -e 'frobnicate now' -e 'help stop'", &out), 1);
    std::istringstream lines(out);
    std::string name, missing, help;
    std::getline(lines, name);
    std::getline(lines, missing);
    std::getline(lines, help);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(missing.substr(missing.find(' ', missing.find(' ') + 1) + 1),
              "Command not found, type help for more information");
    EXPECT_EQ(help, " stop                        Stop the simulation during step or run");

    // quit ends a batch early; the same seed names the same first being.
    std::string again;
    EXPECT_EQ(run_in(f.path, "printf 'ape\\nquit\\nape\\n' | '" + program + "' --seed 7", &again), 0);
    EXPECT_EQ(again, name + "\nSimulation stopped\n");
}

// A batch job can tell from the exit status whether any command reported an
// error; each report names its cause.
TEST(ConsoleProgram, ExitStatusSaysWhetherAnyCommandFailed)
{
    scratch_folder f("status");
    std::filesystem::create_directory(f.path / "a_folder");
    write_text(f.path / "empty.txt", "");
    write_text(f.path / "commands_ok.txt", "ape\nsim\ninterval 2 hours\n");
    // Tabs separate; a file name's control bytes reach the terminal escaped.
    write_text(f.path / "commands_tabs.txt", "SnapShot\tmap\todd\x1b.png\nSAVE\tnamed\r.json\n");
    // A NUL would cut the name short and save under another one.
    write_text(f.path / "commands_nul.txt", std::string("save a\0b.json\nape\n", 18));
    // A FIFO nobody writes, and the first bytes of a world file alone.
    ASSERT_EQ(mkfifo((f.path / "fifo").c_str(), 0600), 0);
    write_text(f.path / "start.qmw", "\x89QMW");
    struct job {
        std::string command; // after the program and --seed 3
        int status;
        std::string shown; // part of standard output ("" for no check)
    };
    const std::vector<job> jobs = {
        {"-e ape -e sim", 0, "Population: "},
        {"< commands_ok.txt", 0, "Logging interval set to 2 hours"},
        {"< commands_tabs.txt", 0,
         "Snapshot of map written to odd\\x1B.png\nSimulation stopped\n"
         "Simulation file named\\x0D.json saved\n"},
        {"-e 'open missing.txt'", 1, " File does not exist\n"},
        {"-e 'script missing.qs'", 1, " File does not exist\n"},
        {"-e 'open a_folder'", 1, " File is a directory\n"},
        {"-e 'open empty.txt'", 1, " File is empty\n"},
        {"-e 'open fifo'", 1, " File is not a regular file\n"},
        {"-e 'script fifo'", 1, " File is not a regular file\n"},
        {"-e 'open /dev/zero'", 1, " File is not a regular file\n"},
        {"-e 'open start.qmw'", 1, " World file cut short\n"},
        {"< commands_nul.txt", 1, " Line holds a NUL byte\n"},
        {"-e 'interval 0'", 1, " Interval must be a whole number above 0"},
        {"-e 'interval -1'", 1, " Interval must be a whole number above 0"},
        {"-e 'save a_folder'", 1, " Cannot write a_folder: it is a folder\n"},
        {"-e save", 1, " No file name given, example: save island.json\n"},
        {"-e open", 1, " No file name given, example: open island.txt\n"},
        {"-e 'run 1.5 days'", 1, " Time must be a whole number"},
        {"-e 'RUN 2 m' -e 'Ape'", 0, "Running for 2 mins\n"},
        {"-e 'frobnicate'", 1, " Command not found, type help for more information\n"},
        {"< /dev/null", 0, ""},
        // A job that quits before the bad line never reaches it.
        {"-e quit -e frobnicate", 0, "Simulation stopped\n"},
    };
    for (const job &j : jobs) {
        SCOPED_TRACE(j.command);
        std::string out;
        EXPECT_EQ(run_in(f.path, "'" + program + "' --seed 3 " + j.command, &out), j.status) << out;
        if (!j.shown.empty()) {
            EXPECT_NE(out.find(j.shown), std::string::npos) << out;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(f.path / "odd\x1b.png"));
    EXPECT_TRUE(std::filesystem::exists(f.path / "named\r.json"));
    EXPECT_FALSE(std::filesystem::exists(f.path / "a"));
    // The same through a pipe.
    std::string out;
    EXPECT_EQ(run_in(f.path, "printf 'ape\\nopen missing.txt\\nape\\n' | '" + program + "' --seed 3", &out), 1);
    EXPECT_NE(out.find(" File does not exist\n"), std::string::npos);
}

} // namespace console_program_test
