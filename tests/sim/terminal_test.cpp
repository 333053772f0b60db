// The console program at a terminal: driven through a pseudo-terminal as a
// user would type, keys and all.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/files.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace terminal_test {

namespace {

namespace fs = std::filesystem;

using support::contents_of;

const std::string program = std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor-console";

// A shell command line run on a fresh pseudo-terminal, with what it printed so far.
class terminal {
  public:
    terminal(const std::string &command, const fs::path &state_home)
    {
        child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            setenv("XDG_STATE_HOME", state_home.c_str(), 1);
            setenv("TERM", "xterm", 1);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    ~terminal()
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0)
            close(master);
    }
    bool started() const { return child > 0; }

    void type(const std::string &keys)
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads until text has appeared after from (by default, anywhere); false after the time runs out.
    bool wait_for(const std::string &text, size_t from = 0, int seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (seen.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = read(master, chunk, sizeof(chunk));
            if (got <= 0)
                return seen.find(text, from) != std::string::npos;
            seen.append(chunk, static_cast<size_t>(got));
        }
        return true;
    }
    // Waits for the next prompt after what has been seen so far and for the
    // line editor to take the terminal, then types keys. The line editor
    // prints its prompt a moment before it leaves line mode, and a Ctrl-D
    // typed in that moment reaches it as a NUL.
    bool at_prompt_type(const std::string &keys)
    {
        const bool prompted = wait_for("quillmoor> ", mark) && wait_editing();
        mark = seen.size();
        type(keys);
        return prompted;
    }
    bool wait_editing(int seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            termios mode{};
            // The master reports the settings of the program's side.
            if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            usleep(1000);
        }
    }
    int status()
    {
        int status = -1;
        waitpid(child, &status, 0);
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string seen;
    size_t mark = 0;

  private:
    int master = -1;
    pid_t child = -1;
};

// What --version prints after the program's name.
std::string version()
{
    FILE *pipe = popen(("'" + program + "' --version").c_str(), "r");
    char line[256] = {0};
    if (pipe == nullptr || std::fgets(line, sizeof(line), pipe) == nullptr)
        line[0] = 0;
    if (pipe != nullptr)
        pclose(pipe);
    std::string text = line;
    const size_t space = text.find(' ');
    return space == std::string::npos ? "" : text.substr(space + 1, text.find('\n') - space - 1);
}

} // namespace

// A greeting, Tab completion, commands in any case, Ctrl-D with a line
// break, and a history that the next start reads back.
TEST(Terminal, GreetingCompletionHistoryAndCtrlD)
{
    support::scratch_folder state("terminal_a");
    {
        terminal t("'" + program + "' --seed 5; echo status $?", state.path);
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.wait_for("type help for the commands")) << t.seen;
        ASSERT_FALSE(version().empty());
        EXPECT_NE(t.seen.find("Quillmoor " + version() + ", type help"), std::string::npos) << t.seen;
        ASSERT_TRUE(t.at_prompt_type("hel\t\r"));
        ASSERT_TRUE(t.wait_for("Commands:", t.mark)) << t.seen;
        ASSERT_TRUE(t.at_prompt_type("APE\r"));
        ASSERT_TRUE(t.at_prompt_type("\x04"));
        ASSERT_TRUE(t.wait_for("status 0", t.mark)) << t.seen;
        // The shell's next line starts on a line of its own.
        const std::string after = t.seen.substr(t.mark);
        EXPECT_NE(after.find("\n"), std::string::npos);
        EXPECT_LT(after.find("\n"), after.find("status 0")) << after;
        EXPECT_EQ(t.status(), 0);
    }
    EXPECT_EQ(contents_of(state.path / "quillmoor" / "history"), "help \nAPE\n");

    // The arrow up brings back the last line of the earlier run.
    // With standard output redirected, the prompt goes to the terminal and only the commands' text to the file.
    const fs::path out = state.path / "out.txt";
    terminal again("'" + program + "' --seed 5 > '" + out.string() + "'; echo status $?", state.path);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.at_prompt_type("\x1b[A\r"));
    ASSERT_TRUE(again.at_prompt_type("quit\r"));
    ASSERT_TRUE(again.wait_for("status 0", again.mark)) << again.seen;
    EXPECT_EQ(again.status(), 0);
    const std::string printed = contents_of(out);
    EXPECT_EQ(printed.find("quillmoor>"), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.find('\n') + 1), "Simulation stopped\n") << printed;
    EXPECT_EQ(contents_of(state.path / "quillmoor" / "history"), "help \nAPE\nquit\n");
}

// During a run, stop is read between cycles; another line waits for the run to end.
TEST(Terminal, StopTypedDuringARun)
{
    support::scratch_folder state("terminal_b");
    terminal t("'" + program + "' --seed 5; echo status $?", state.path);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.at_prompt_type("run forever\r"));
    ASSERT_TRUE(t.wait_for("Running forever", t.mark)) << t.seen;
    t.type("top\r");
    ASSERT_TRUE(t.wait_for("(runs when this run is over: top)", t.mark)) << t.seen;
    EXPECT_EQ(t.seen.find("Honor Name"), std::string::npos);
    t.type("STOP\r");
    ASSERT_TRUE(t.wait_for("Simulation stopped", t.mark)) << t.seen;
    ASSERT_TRUE(t.wait_for("quillmoor> top", t.mark)) << t.seen;
    ASSERT_TRUE(t.wait_for("Honor Name", t.mark)) << t.seen;
    // quit typed during a run ends the run, then the program.
    ASSERT_TRUE(t.at_prompt_type("run forever\r"));
    ASSERT_TRUE(t.wait_for("Running forever", t.mark)) << t.seen;
    t.type("quit\r");
    ASSERT_TRUE(t.wait_for("status 0", t.mark)) << t.seen;
    EXPECT_EQ(t.status(), 0);
}

// Under make, Ctrl-C stops the run and leaves make alone; make then ends as the program does.
TEST(Terminal, CtrlCUnderMakeStopsTheRunOnly)
{
    if (std::system("make --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "make is not installed";
    support::scratch_folder state("terminal_c");
    support::write_text(state.path / "Makefile", "run:\n\t@'" + program + "' --seed 5\n");
    terminal t("make -s -C '" + state.path.string() + "' run; echo make status $?", state.path);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.at_prompt_type("run forever\r"));
    ASSERT_TRUE(t.wait_for("Running forever", t.mark)) << t.seen;
    t.type("\x03");
    ASSERT_TRUE(t.wait_for("Simulation stopped", t.mark)) << t.seen;
    ASSERT_TRUE(t.at_prompt_type("ape\r"));
    ASSERT_TRUE(t.at_prompt_type("quit\r"));
    ASSERT_TRUE(t.wait_for("make status ", t.mark)) << t.seen;
    ASSERT_TRUE(t.wait_for("\n", t.seen.find("make status "))) << t.seen;
    EXPECT_NE(t.seen.find("make status 0"), std::string::npos) << t.seen;
    EXPECT_EQ(t.seen.find("Interrupt"), std::string::npos) << t.seen;
    EXPECT_EQ(t.status(), 0);
}

} // namespace terminal_test
