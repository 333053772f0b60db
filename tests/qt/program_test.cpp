// The desktop program's command line and its timed end, run as a child; a
// wrong value is refused before any display is looked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qt/process_support.h"
#include "universe/transfer_support.h"

namespace {

using namespace process_support;

TEST(ProgramTest, TheCommandLineIsCheckedBeforeADisplayIsNeeded)
{
    struct line_case {
        std::vector<std::string> arguments;
        int status;
        const char *said; // in standard error, or standard output for status 0
    };
    // The numbers sit just outside their ranges: 0 and 65 around 1 to 64, and 4294967296 one past
    // the largest 32-bit value. An option that ends the line without its value is refused with the
    // same message as a bad one.
    const std::vector<line_case> cases = {
        {{"--threads", "0"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--threads", "65"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--threads", "4x"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--seed", "42", "--threads"}, 2, "--threads needs a whole number from 1 to 64"},
        {{"--seed", "4294967296"}, 2, "the seed must be a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--seed"}, 2, "the seed must be a whole number from 0 to 4294967295, not ''"},
        {{"--help"}, 0, "Usage: quillmoor [--seed N] [--threads N]"},
        {{"--version"}, 0, "quillmoor "},
        // Unknown words are Qt's to take first, so this one needs a platform.
        {{"-platform", "offscreen", "--colour"}, 2, "unknown option '--colour'"},
    };
    // One folder serves all the runs, since each run truncates the output files before writing.
    transfer_support::temporary_folder folder;
    for (const line_case &c : cases) {
        std::string shown;
        for (const std::string &argument : c.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        // Names without "=" are unset in the child, so it inherits no display or platform setting
        // from the test's own environment. A run that outlasts 60 seconds gives status -1, which
        // no case expects.
        const program_run run =
            run_program(c.arguments, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, folder.path.string(), 60);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << run.out << run.err;
    }
}

TEST(ProgramTest, PaintTimesReportTheFiguresOnTheChosenThreadsAndEnd)
{
    transfer_support::temporary_folder folder;
    const program_run run = run_program({"-platform", "offscreen", "--seed", "42", "--threads", "3"},
                                        {"QUILLMOOR_PAINT_TIMES=1", "QT_QPA_PLATFORM"}, folder.path.string(), 120);
    // Status 0 means the program ended by itself within the 120 seconds; a killed child would give
    // -1.
    EXPECT_EQ(run.status, 0) << run.err;
    unsigned long long paints = 0;
    double seconds = 0, rate = 0, simulation = 0, drawing = 0, screen = 0, rest = 0;
    unsigned threads = 0;
    const size_t line = run.err.find(" paints in ");
    ASSERT_NE(line, std::string::npos) << run.err;
    // Other output may come before the figures, so the search goes back to the start of their
    // line. When it is the first line there is no newline to find, and the text is taken from 0.
    const size_t start = run.err.rfind('\n', line);
    const std::string figures = run.err.substr(start == std::string::npos ? 0 : start + 1);
    // sscanf returns how many values it stored, so 8 means that the wording matched up to the last
    // number.
    ASSERT_EQ(std::sscanf(figures.c_str(),
                          "%llu paints in %lf s: %lf per second on %u threads; simulation %lf%%, drawing %lf%%, "
                          "screen %lf%%, rest %lf%%",
                          &paints, &seconds, &rate, &threads, &simulation, &drawing, &screen, &rest),
              8)
        << figures;
    // The count must be the 3 given on the command line.
    EXPECT_EQ(threads, 3u);
    // The setting asked for one second of painting, so the time reported cannot be shorter.
    EXPECT_GE(seconds, 1.0);
    EXPECT_GT(paints, 0u);
    // Both printed rounded: the rate to 0.1, the seconds to 0.01.
    EXPECT_NEAR(rate, paints / seconds, 0.05 + paints / seconds * 0.01);
    // The four shares are parts of one whole.
    EXPECT_NEAR(simulation + drawing + screen + rest, 100.0, 0.5);
    EXPECT_GT(simulation, 0.0);
    EXPECT_GT(drawing, 0.0);

    // 0 is just below the accepted range. The offscreen platform is named again so that this run
    // needs no display either.
    const program_run wrong = run_program({"-platform", "offscreen"}, {"QUILLMOOR_PAINT_TIMES=0", "QT_QPA_PLATFORM"},
                                          folder.path.string(), 60);
    // The same status as for a wrong command line.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("QUILLMOOR_PAINT_TIMES must be whole seconds from 1 to 86400, not '0'"), std::string::npos)
        << wrong.err;
}

} // namespace
