// The console program: a new island with its first population, then commands
// from -e options, from a terminal (prompt, line editing, history) or from a
// pipe or file (a batch job). Standard output carries only the commands' own
// text, so a batch job writes the same bytes on every run with the same seed.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

#ifdef QUILLMOOR_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "entity/pregnancy.h"
#include "land/time.h"
#include "sim/console.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/sim.h"

#ifndef QUILLMOOR_VERSION_TEXT
#define QUILLMOOR_VERSION_TEXT "0"
#endif

namespace {

constexpr const char *PROMPT = "quillmoor> ";
constexpr const char *USAGE =
    "Usage: quillmoor-console [--seed N] [--threads N] [-e COMMAND]... [--help] [--version]\n"
    "  --seed N      start seed, 0-4294967295 (default: from the system clock)\n"
    "  --threads N   threads the simulation runs on, 1-64 (default: the cores this program may use,\n"
    "                at most as many as still help); every count gives the same results\n"
    "  -e COMMAND    run COMMAND; repeat for more, in order; the program ends after the last\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "Without -e, commands are read one a line from standard input; type help for the list.\n";

volatile std::sig_atomic_t interrupted = 0;

struct progress_state {
    bool shown;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point drawn;
    uint64_t drawn_done;
};

progress_state progress{};
bool progress_visible = false; // standard error is a terminal

void on_interrupt(int)
{
    interrupted = 1;
}

void progress_clear()
{
    if (progress.shown) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
    progress = {};
}

// Between cycles of run and step: Ctrl-C stops the loop as stop does, and a
// terminal sees how far the loop has come a few times a second.
void on_progress(uint64_t done, uint64_t total)
{
    if (interrupted != 0) {
        interrupted = 0;
        progress_clear();
        command_stop(sim_group(), nullptr, console_print);
        return;
    }
    if (!progress_visible)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (done <= 1 || progress.started == std::chrono::steady_clock::time_point{}) {
        progress.started = now;
        progress.drawn = now;
        progress.drawn_done = done;
        return;
    }
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - progress.drawn).count();
    if (since < 250)
        return;
    const double rate = static_cast<double>(done - progress.drawn_done) * 1000.0 / static_cast<double>(since);
    char stamp[TIME_STAMP_SIZE];
    time_stamp_text(stamp, sizeof stamp);
    if (total != 0)
        std::fprintf(stderr, "\r%s  %3u%%  %.0f cycles/s\x1b[K", stamp, static_cast<unsigned>(done * 100 / total),
                     rate);
    else
        std::fprintf(stderr, "\r%s  %llu cycles  %.0f cycles/s\x1b[K", stamp, static_cast<unsigned long long>(done),
                     rate);
    std::fflush(stderr);
    progress.shown = true;
    progress.drawn = now;
    progress.drawn_done = done;
}

// Births and deaths are printed in the middle of a run: the progress line goes first.
void birth_below_progress(being *child, being *mother)
{
    progress_clear();
    birth_printout(child, mother);
}

void death_below_progress(being *local, Simulation *group)
{
    progress_clear();
    sim_death_printout(local, group);
}

// Every new simulation sets the plain printouts again, so this runs before each command.
void reports_below_progress()
{
    Simulation *group = sim_group();
    if (group->birth_report == birth_printout)
        group->birth_report = birth_below_progress;
    if (group->death_report == sim_death_printout)
        group->death_report = death_below_progress;
}

// 1 when the command ends the program.
int32_t run_line(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    interrupted = 0;
    if (progress_visible)
        reports_below_progress();
    const int32_t result = console_execute(sim_group(), line.c_str(), console_print);
    progress_clear();
    return result;
}

bool parse_seed(const char *text, uint32_t *seed)
{
    if (text == nullptr || *text == 0 || std::strlen(text) > 10)
        return false;
    uint64_t value = 0;
    for (const char *c = text; *c != 0; c++) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (value > UINT32_MAX)
        return false;
    *seed = static_cast<uint32_t>(value);
    return true;
}

// The cores this process may run on (taskset and the like narrow them).
uint32_t usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<uint32_t>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1;
}

void read_pipe()
{
    char *buffer = nullptr;
    size_t size = 0;
    while (getline(&buffer, &size, stdin) >= 0) {
        if (run_line(buffer) == 1)
            break;
    }
    std::free(buffer);
}

void read_terminal()
{
#ifdef QUILLMOOR_HAVE_LIBEDIT
    // The prompt must not mix into redirected output.
    if (isatty(STDOUT_FILENO) == 0)
        rl_outstream = stderr;
    for (;;) {
        interrupted = 0;
        char *line = readline(PROMPT);
        if (line == nullptr && interrupted != 0) {
            // Ctrl-C at the prompt drops the line typed so far.
            std::fputc('\n', rl_outstream != nullptr ? rl_outstream : stdout);
            continue;
        }
        if (line == nullptr)
            break;
        if (line[0] != 0)
            add_history(line);
        const int32_t result = run_line(line);
        std::free(line);
        if (result == 1)
            break;
    }
#else
    FILE *prompt_stream = isatty(STDOUT_FILENO) != 0 ? stdout : stderr;
    char *buffer = nullptr;
    size_t size = 0;
    for (;;) {
        std::fputs(PROMPT, prompt_stream);
        std::fflush(prompt_stream);
        if (getline(&buffer, &size, stdin) < 0)
            break;
        if (run_line(buffer) == 1)
            break;
    }
    std::free(buffer);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
    uint32_t threads = sim_threads_default(usable_cores());
    std::vector<const char *> commands;
    bool from_options = false;
    for (int i = 1; i < argc; i++) {
        const char *option = argv[i];
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(option, "--version") == 0) {
            std::printf("quillmoor-console %s\n", QUILLMOOR_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(option, "--threads") == 0) {
            uint32_t value = 0;
            if (i + 1 >= argc || !parse_seed(argv[i + 1], &value) || value < 1 || value > SIM_THREADS_MAX) {
                std::fprintf(stderr, "quillmoor-console: --threads needs a whole number from 1 to %u\n%s",
                             static_cast<unsigned>(SIM_THREADS_MAX), USAGE);
                return 2;
            }
            threads = value;
            i++;
            continue;
        }
        if (std::strcmp(option, "--seed") == 0 || std::strcmp(option, "-e") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quillmoor-console: %s needs a value\n%s", option, USAGE);
                return 2;
            }
            const char *value = argv[++i];
            if (option[1] == 'e') {
                commands.push_back(value);
                from_options = true;
            } else if (!parse_seed(value, &seed)) {
                std::fprintf(stderr, "quillmoor-console: the seed must be a whole number from 0 to 4294967295, not '%s'\n",
                             value);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "quillmoor-console: unknown option '%s'\n%s", option, USAGE);
        return 2;
    }

    console_mode_set(true);
    console_table_set(console_commands());
    if (sim_threads_set(threads) != 0)
        return 1;
    if (sim_init(MODE_START, seed, SIM_DRAW_SIZE) == nullptr)
        return 1;
    sim_cycle();

    const bool interactive = !from_options && isatty(STDIN_FILENO) != 0;
    progress_visible = isatty(STDERR_FILENO) != 0;
    command_progress_set(on_progress);
    if (interactive) {
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
    }

    if (from_options) {
        for (const char *command : commands)
            if (run_line(command) == 1)
                break;
    } else if (interactive) {
        read_terminal();
    } else {
        read_pipe();
    }
    sim_close();
    return 0;
}
