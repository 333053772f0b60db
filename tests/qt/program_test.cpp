// The desktop program's command line and its timed end, run as a child; a
// wrong value is refused before any display is looked for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>

#include "gui/panel.h"
#include "process_support.h"
#include "support/files.h"

namespace {

using namespace process_support;

TEST(ProgramTest, TheCommandLineIsCheckedBeforeADisplayIsNeeded)
{
    struct line_case {
        std::vector<std::string> arguments;
        int status;
        const char *said; // in standard error, or standard output for status 0
    };
    const std::vector<line_case> cases = {
        {{"--threads", "0"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--threads", "65"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--threads", "4x"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--seed", "42", "--threads"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--seed", "4294967296"}, 2, "the seed must be a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--seed"}, 2, "the seed must be a whole number from 0 to 4294967295, not ''"},
        {{"--speed", "61"}, 2, "--speed needs 1, 10, 60, 600 or 0, not '61'"},
        {{"--speed"}, 2, "--speed needs 1, 10, 60, 600 or 0, not ''"},
        {{"--help"}, 0, "Usage: quillmoor [--seed N] [--threads N] [--speed N]"},
        {{"--version"}, 0, "quillmoor "},
        // Unknown words are Qt's to take first, so this one needs a platform.
        {{"-platform", "offscreen", "--colour"}, 2, "unknown option '--colour'"},
    };
    support::scratch_folder folder("program");
    for (const line_case &c : cases) {
        std::string shown;
        for (const std::string &argument : c.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        const program_run run =
            run_program(c.arguments, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, folder.path.string(), 60);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << run.out << run.err;
    }
}

// A display number no X server of this machine answers on.
std::string display_without_server()
{
    for (int n = 150; n < 1000; n++) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
    return "";
}

TEST(ProgramTest, ADisplayThatCannotBeOpenedIsOneLineAndStatusOne)
{
    const std::string display = display_without_server();
    ASSERT_FALSE(display.empty());
    support::scratch_folder folder("program");
    const std::string runtime = folder.file("runtime");
    std::filesystem::create_directories(runtime);
    struct display_case {
        const char *name;
        std::vector<std::string> settings;
        std::string said;
    };
    const std::vector<display_case> cases = {
        {"a display with no server",
         {"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
         "platform default, DISPLAY " + display + ", WAYLAND_DISPLAY unset"},
        {"X asked for, no DISPLAY",
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"},
         "platform xcb, DISPLAY unset, WAYLAND_DISPLAY unset"},
        {"nothing at all",
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
         "platform default, DISPLAY unset, WAYLAND_DISPLAY unset"},
        {"Wayland asked for, no compositor",
         {"DISPLAY", "WAYLAND_DISPLAY=quillmoor-none", "QT_QPA_PLATFORM=wayland"},
         "platform wayland, DISPLAY unset, WAYLAND_DISPLAY quillmoor-none"},
    };
    for (const display_case &c : cases) {
        SCOPED_TRACE(c.name);
        // No compositor of the desktop the tests may run on is found by its default name either.
        std::vector<std::string> settings = c.settings;
        settings.insert(settings.end(), {"XDG_RUNTIME_DIR=" + runtime, "XDG_SESSION_TYPE"});
        const program_run run = run_program({"--seed", "42"}, settings, folder.path.string(), 60);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quillmoor: cannot open a display (" + c.said + "); quillmoor-console needs none\n");
    }
}

// The console's greeting at a terminal, or what it printed within seconds.
std::string console_greeting(int seconds)
{
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        execl(QUILLMOOR_BINARY_DIR "/quillmoor-console", "quillmoor-console", "--seed", "42",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (seen.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char chunk[256];
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0)
            break;
        seen.append(chunk, static_cast<size_t>(got));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(master);
    return seen.substr(0, seen.find_first_of("\r\n"));
}

// The version is set once, by the project's line in CMakeLists.txt, and every
// program and the About text show that one.
TEST(ProgramTest, EveryProgramShowsTheProjectsOneVersion)
{
    const std::string cmake = contents_of(QUILLMOOR_SOURCE_DIR "/CMakeLists.txt");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(cmake, found, std::regex(R"(project\(quillmoor VERSION ([0-9.]+))")));
    const std::string version = found[1];
    EXPECT_EQ(version, QUILLMOOR_VERSION_TEXT);

    support::scratch_folder folder("program");
    const std::string unset_display[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const std::vector<std::string> settings(std::begin(unset_display), std::end(unset_display));
    struct shown_case {
        const char *where;
        std::string shown;
        std::string expected;
    };
    const shown_case cases[] = {
        {"desktop --version", run_program({"--version"}, settings, folder.path.string(), 60).out,
         "quillmoor " + version + "\n"},
        {"console --version",
         run_program_at(QUILLMOOR_BINARY_DIR "/quillmoor-console", {"--version"}, settings, folder.path.string(), 60)
             .out,
         "quillmoor-console " + version + "\n"},
        {"console greeting", console_greeting(60), "Quillmoor " + version + ", type help for the commands"},
        {"About", draw_about_line(0, nullptr, nullptr), "Quillmoor " + version},
    };
    for (const shown_case &c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.where;
}

TEST(ProgramTest, PaintTimesReportTheFiguresOnTheChosenThreadsAndSpeedAndEnd)
{
    support::scratch_folder folder("program");
    const program_run run = run_program({"-platform", "offscreen", "--seed", "42", "--threads", "3", "--speed", "60"},
                                        {"QUILLMOOR_PAINT_TIMES=1", "QT_QPA_PLATFORM"}, folder.path.string(), 120);
    EXPECT_EQ(run.status, 0) << run.err;
    unsigned long long paints = 0;
    unsigned long long cycles = 0;
    double seconds = 0, rate = 0, simulation = 0, drawing = 0, screen = 0, rest = 0, cycle_rate = 0;
    unsigned threads = 0;
    unsigned speed = 0;
    const size_t line = run.err.find(" paints in ");
    ASSERT_NE(line, std::string::npos) << run.err;
    const size_t start = run.err.rfind('\n', line);
    const std::string figures = run.err.substr(start == std::string::npos ? 0 : start + 1);
    ASSERT_EQ(std::sscanf(figures.c_str(),
                          "%llu paints in %lf s: %lf per second on %u threads; simulation %lf%%, drawing %lf%%, "
                          "screen %lf%%, rest %lf%%; %llu cycles, %lf per second, at speed %u",
                          &paints, &seconds, &rate, &threads, &simulation, &drawing, &screen, &rest, &cycles,
                          &cycle_rate, &speed),
              11)
        << figures;
    EXPECT_EQ(threads, 3u);
    EXPECT_EQ(speed, 60u);
    EXPECT_GE(seconds, 1.0);
    EXPECT_GT(paints, 0u);
    // Both printed rounded: the rate to 0.1, the seconds to 0.01.
    EXPECT_NEAR(rate, paints / seconds, 0.05 + paints / seconds * 0.01);
    EXPECT_NEAR(cycle_rate, cycles / seconds, 0.05 + cycles / seconds * 0.01);
    // The speed is kept by the clock: however fast the machine, never more cycles than it owes.
    EXPECT_LE(cycles, static_cast<unsigned long long>(60 * seconds) + 1);
    // The four shares are parts of one whole.
    EXPECT_NEAR(simulation + drawing + screen + rest, 100.0, 0.5);
    EXPECT_GT(simulation, 0.0);
    EXPECT_GT(drawing, 0.0);

    const program_run wrong = run_program({"-platform", "offscreen"}, {"QUILLMOOR_PAINT_TIMES=0", "QT_QPA_PLATFORM"},
                                          folder.path.string(), 60);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("QUILLMOOR_PAINT_TIMES must be whole seconds from 1 to 86400, not '0'"), std::string::npos)
        << wrong.err;
}

} // namespace
