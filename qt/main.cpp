// The desktop program: the shell's windows on the Qt event loop.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gui/context.h"
#include "qt/display.h"
#include "qt/probe.h"
#include "qt/shell.h"
#include "toolkit/error.h"
#include "toolkit/pool.h"
#include "universe/cycle.h"
#include "universe/sim.h"

#ifndef QUILLMOOR_VERSION_TEXT
#error "QUILLMOOR_VERSION_TEXT is a setting of the build"
#endif

namespace {

constexpr const char *USAGE =
    "Usage: quillmoor [--seed N] [--threads N] [--speed N] [--help] [--version] [Qt options]\n"
    "  --seed N      start seed, 0-4294967295 (default: from the system clock)\n"
    "  --threads N   threads the simulation runs on, 1-64 (default: the cores this program may use,\n"
    "                at most as many as still help, fewer while that runs faster on a busy\n"
    "                machine); every count gives the same world\n"
    "  --speed N     simulated minutes a second: 1, 10, 60 or 600, or 0 for as fast as\n"
    "                possible (the default); the Control menu's Speed changes it\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "Qt's own options, such as -platform offscreen, are also understood.\n"
    "Without a display it says so in one line and ends with status 1.\n";

constexpr int OPTIONS_GO_ON = 0;
constexpr int OPTIONS_DONE = 1; // help or version shown
constexpr int OPTIONS_WRONG = 2; // the exit status for a wrong command line

struct options {
    uint32_t seed;
    uint32_t threads;
    uint32_t speed;
    bool threads_chosen; // otherwise the cycle chooses as it goes
};

// The speeds the Speed menu offers.
bool speed_offered(uint32_t speed)
{
    return speed == 0 || speed == 1 || speed == 10 || speed == 60 || speed == 600;
}

// Accepts decimal digits only, so a sign, a space, a null or an empty text fails; on failure
// *number keeps its old value.
bool parse_number(const char *text, uint32_t *number)
{
    if (text == nullptr || *text == 0 || std::strlen(text) > 10)
        return false;
    // Ten digits reach at most 9999999999, which 64 bits hold without wrapping, so 4294967296
    // passes the length test and is refused by the range test after the loop.
    uint64_t value = 0;
    for (const char *c = text; *c != 0; c++) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (value > UINT32_MAX)
        return false;
    *number = static_cast<uint32_t>(value);
    return true;
}

// Read twice: before Qt, so that help and wrong values need no display, and
// after Qt has taken its own options, when anything left over is unknown.
int read_options(int argc, char **argv, options *out, bool unknown_is_wrong)
{
    for (int i = 1; i < argc; i++) {
        const char *option = argv[i];
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
            std::fputs(USAGE, stdout);
            return OPTIONS_DONE;
        }
        if (std::strcmp(option, "--version") == 0) {
            std::printf("quillmoor %s\n", QUILLMOOR_VERSION_TEXT);
            return OPTIONS_DONE;
        }
        if (std::strcmp(option, "--speed") == 0) {
            const char *value = i + 1 < argc ? argv[++i] : nullptr;
            uint32_t number = 0;
            if (!parse_number(value, &number) || !speed_offered(number)) {
                std::fprintf(stderr, "quillmoor: --speed needs 1, 10, 60, 600 or 0, not '%s'\n%s",
                             value != nullptr ? value : "", USAGE);
                return OPTIONS_WRONG;
            }
            out->speed = number;
            continue;
        }
        const bool seed = std::strcmp(option, "--seed") == 0;
        if (seed || std::strcmp(option, "--threads") == 0) {
            const char *value = i + 1 < argc ? argv[++i] : nullptr;
            uint32_t number = 0;
            if (seed && !parse_number(value, &number)) {
                std::fprintf(stderr, "quillmoor: the seed must be a whole number from 0 to 4294967295, not '%s'\n",
                             value != nullptr ? value : "");
                return OPTIONS_WRONG;
            }
            if (!seed && (!parse_number(value, &number) || number < 1 || number > SIM_THREADS_MAX)) {
                std::fprintf(stderr, "quillmoor: --threads needs a whole number from 1 to %u\n%s",
                             static_cast<unsigned>(SIM_THREADS_MAX), USAGE);
                return OPTIONS_WRONG;
            }
            (seed ? out->seed : out->threads) = number;
            out->threads_chosen |= !seed;
            continue;
        }
        if (unknown_is_wrong) {
            std::fprintf(stderr, "quillmoor: unknown option '%s'\n%s", option, USAGE);
            return OPTIONS_WRONG;
        }
    }
    return OPTIONS_GO_ON;
}

} // namespace

int main(int argc, char **argv)
{
    options chosen{shell_clock_seed(), sim_threads_default(pool_usable_cores()), 0, false};
    const int early = read_options(argc, argv, &chosen, false);
    if (early != OPTIONS_GO_ON)
        return early == OPTIONS_DONE ? 0 : early;

    display_guard_begin(argc, argv);
    QApplication application(argc, argv);
    display_guard_end();
    const int late = read_options(argc, argv, &chosen, true);
    if (late != OPTIONS_GO_ON)
        return late == OPTIONS_DONE ? 0 : late;
    if (probe_begin() != 0)
        return OPTIONS_WRONG;
    // The program's one context, with the world it shows.
    gui_context *context = gui_context_create(nullptr);
    if (context == nullptr)
        return 1;
    error_log *log = &gui_context_world(context)->errors;
    if (sim_threads_set(gui_context_world(context), chosen.threads) != 0) {
        // No window shows the log yet: the reason goes where the user can see it.
        std::fprintf(stderr, "quillmoor: %s\n", error_log_line(log, error_log_count(log) - 1));
        gui_context_destroy(context);
        return 1;
    }
    cycle_threads_adapt(gui_context_world(context), !chosen.threads_chosen);

    shell_start(context, chosen.seed);
    shell_speed_choose(chosen.speed);
    const int result = application.exec();
    shell_finish();
    shell_stop();
    gui_context_destroy(context);
    return result;
}
