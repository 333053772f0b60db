// The console program: a new island with its first population, then commands
// from -e options, from a terminal (prompt, line editing, history, Tab
// completion, stop typed during a run) or from a pipe or file (a batch job).
// Standard output carries only the commands' own text, so a batch job writes
// the same bytes on every run with the same seed; its exit status is 1 when
// any command reported an error.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef QUILLMOOR_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "entity/pregnancy.h"
#include "land/time.h"
#include "sim/animate.h"
#include "sim/console.h"
#include "sim/recall.h"
#include "sim/typeahead.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "toolkit/pool.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/cycle.h"
#include "universe/history.h"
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
    "                at most as many as still help, fewer while that runs faster on a busy machine);\n"
    "                every count gives the same results\n"
    "  -e COMMAND    run COMMAND; repeat for more, in order; the program ends after the last\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "Without -e, commands are read one a line from standard input; type help for the list.\n"
    "With -e or input that is not a terminal, the exit status is 1 when any command\n"
    "reported an error, 0 otherwise.\n";

volatile std::sig_atomic_t interrupted = 0;
// The signal that asked a batch job to end (Ctrl-C, or a job runner's SIGTERM), or 0.
volatile std::sig_atomic_t ending_signal = 0;

struct progress_state {
    bool shown;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point drawn;
    uint64_t drawn_done;
};

progress_state progress{};

void read_typed();
bool progress_visible = false; // standard error is a terminal

// The session at a terminal.
struct terminal_session {
    bool on; // commands come from a terminal
    FILE *prompt; // where the prompt and notes go: never into redirected output
    std::string typed; // a part line typed during a run
    std::deque<std::string> waiting; // whole lines typed during a run, to run once it is over
    bool ended; // Ctrl-D typed during a run
    bool deaf; // the terminal hung up: nothing more to read during runs
    std::vector<std::string> history;
    char history_file[4096]; // "" while no history is kept
    pid_t given_back; // the process group the terminal returns to at the end, or 0
};

terminal_session terminal{};

// The one world of the program.
Simulation *world = nullptr;

void on_interrupt(int)
{
    interrupted = 1;
}

// A batch job asked to end stops its run as Ctrl-C does at a terminal, then
// ends as at the end of its input: the animation and the recording are finished.
void on_end_signal(int signal)
{
    ending_signal = signal;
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

// A typed line enters the history kept across runs of the program; a history
// that cannot be written is given up after the one report.
void remember(const char *line)
{
#ifdef QUILLMOOR_HAVE_LIBEDIT
    if (!recall_add(terminal.history, line))
        return;
    add_history(line);
    if (terminal.history_file[0] != 0 && recall_save(sim_errors(world), terminal.history_file, terminal.history) != 0)
        terminal.history_file[0] = 0;
#else
    (void)line;
#endif
}

// One line typed while a run goes on.
void take_typed(const char *line)
{
    switch (typed_line_kind(line)) {
    case TYPED_STOP:
        progress_clear();
        remember(line);
        command_stop(world, nullptr, console_print);
        break;
    case TYPED_QUIT:
        // Ends the run at once; the quit itself waits its turn and says "Simulation stopped".
        command_stop(world, nullptr, nullptr);
        terminal.waiting.emplace_back(line);
        break;
    case TYPED_LATER: {
        progress_clear();
        terminal.waiting.emplace_back(line);
        char shown[TEXT_LINE_SIZE];
        text_escape_controls(shown, line);
        std::fprintf(terminal.prompt, "(runs when this run is over: %s)\n", shown);
        std::fflush(terminal.prompt);
        break;
    }
    case TYPED_NOTHING: break;
    }
}

void read_typed()
{
    const int32_t got = typed_read(STDIN_FILENO, terminal.typed, take_typed);
    if (got == 1)
        terminal.ended = true;
    else if (got < 0)
        terminal.deaf = true;
}

// Between cycles of run and step: Ctrl-C stops the loop as stop does, and a
// terminal sees how far the loop has come a few times a second.
void on_progress(Simulation *group, uint64_t done, uint64_t total)
{
    if (interrupted != 0) {
        interrupted = 0;
        progress_clear();
        command_stop(group, nullptr, console_print);
        return;
    }
    if (terminal.on && !terminal.deaf)
        read_typed();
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
    time_stamp_text(&group->land, stamp, sizeof stamp);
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
void reports_below_progress(Simulation *group)
{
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
        reports_below_progress(world);
    const int32_t result = console_execute_bytes(world, line.data(), line.size(), console_print);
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

void read_pipe()
{
    char *buffer = nullptr;
    size_t size = 0;
    for (;;) {
        const ssize_t length = getline(&buffer, &size, stdin);
        if (length < 0 || run_line(std::string(buffer, static_cast<size_t>(length))) == 1 || ending_signal != 0)
            break;
    }
    std::free(buffer);
}

// Lines typed during the last run, in order, as if typed at the prompt now. 1 when one ended the program.
int32_t run_waiting()
{
    while (!terminal.waiting.empty()) {
        const std::string line = terminal.waiting.front();
        terminal.waiting.pop_front();
        char shown[TEXT_LINE_SIZE];
        text_escape_controls(shown, line.c_str());
        std::fprintf(terminal.prompt, "%s%s\n", PROMPT, shown);
        std::fflush(terminal.prompt);
        remember(line.c_str());
        if (run_line(line) == 1)
            return 1;
    }
    if (terminal.ended) {
        std::fputc('\n', terminal.prompt);
        return 1;
    }
    return 0;
}

#ifdef QUILLMOOR_HAVE_LIBEDIT
char *complete_command(const char *text, int state)
{
    static int32_t at = 0;
    if (state == 0)
        at = 0;
    const char *name = console_complete(text, &at);
    return name != nullptr ? strdup(name) : nullptr;
}

// Tab: command names for the first word, file names after a file command, nothing after others.
char **complete(const char *text, int start, int end)
{
    (void)end;
    bool first_word = true;
    for (int i = 0; i < start && rl_line_buffer[i] != 0; i++)
        if (rl_line_buffer[i] != ' ' && rl_line_buffer[i] != '\t')
            first_word = false;
    if (first_word) {
        rl_attempted_completion_over = 1;
        return rl_completion_matches(text, complete_command);
    }
    // Left to the line editor, which completes file names.
    rl_attempted_completion_over = console_takes_file(rl_line_buffer) ? 0 : 1;
    return nullptr;
}

void recall_start()
{
    char path[sizeof(terminal.history_file)];
    if (recall_path(path, sizeof(path), std::getenv("XDG_STATE_HOME"), std::getenv("HOME")) != 0 ||
        recall_folder_make(path) != 0)
        return;
    std::snprintf(terminal.history_file, sizeof(terminal.history_file), "%s", path);
    terminal.history = recall_load(path);
    for (const std::string &line : terminal.history)
        add_history(line.c_str());
}
#endif

void read_terminal()
{
    std::fprintf(terminal.prompt, "Quillmoor %s, type help for the commands\n", QUILLMOOR_VERSION_TEXT);
    std::fflush(terminal.prompt);
#ifdef QUILLMOOR_HAVE_LIBEDIT
    rl_outstream = terminal.prompt;
    rl_attempted_completion_function = complete;
    recall_start();
    for (;;) {
        interrupted = 0;
        char *line = readline(PROMPT);
        if (line == nullptr && interrupted != 0) {
            // Ctrl-C at the prompt drops the line typed so far.
            std::fputc('\n', terminal.prompt);
            continue;
        }
        if (line == nullptr) {
            // Ctrl-D: the shell's prompt starts on a line of its own.
            std::fputc('\n', terminal.prompt);
            break;
        }
        remember(line);
        const int32_t result = run_line(line);
        std::free(line);
        if (result == 1 || run_waiting() == 1)
            break;
    }
#else
    char *buffer = nullptr;
    size_t size = 0;
    for (;;) {
        std::fputs(PROMPT, terminal.prompt);
        std::fflush(terminal.prompt);
        const ssize_t length = getline(&buffer, &size, stdin);
        if (length < 0) {
            std::fputc('\n', terminal.prompt);
            break;
        }
        if (run_line(std::string(buffer, static_cast<size_t>(length))) == 1 || run_waiting() == 1)
            break;
    }
    std::free(buffer);
#endif
}

// Under make the program shares make's process group, so Ctrl-C would end make
// too: the program takes a group of its own to the front of the terminal and
// gives the terminal back at the end. Started by a shell it leads its group already.
void terminal_take()
{
    const pid_t group = getpgrp();
    if (group == getpid() || tcgetpgrp(STDIN_FILENO) != group)
        return;
    // Asking for the terminal from behind would otherwise stop the program.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &before);
    if (setpgid(0, 0) == 0) {
        if (tcsetpgrp(STDIN_FILENO, getpid()) == 0)
            terminal.given_back = group;
        else
            setpgid(0, group);
    }
    sigaction(SIGTTOU, &before, nullptr);
    // Stopped in a group of its own, the program could not be woken by the shell's job control.
    if (terminal.given_back != 0)
        sigaction(SIGTSTP, &ignore, nullptr);
}

void terminal_give_back()
{
    if (terminal.given_back == 0)
        return;
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &before);
    tcsetpgrp(STDIN_FILENO, terminal.given_back);
    sigaction(SIGTTOU, &before, nullptr);
    terminal.given_back = 0;
}

} // namespace

int main(int argc, char **argv)
{
    uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
    uint32_t threads = sim_threads_default(pool_usable_cores());
    bool threads_chosen = false;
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
            threads_chosen = true;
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
                std::fprintf(stderr,
                             "quillmoor-console: the seed must be a whole number from 0 to 4294967295, not '%s'\n",
                             value);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "quillmoor-console: unknown option '%s'\n%s", option, USAGE);
        return 2;
    }

    world = sim_create();
    if (world == nullptr)
        return 1;
    console_mode_set(world, true);
    if (sim_threads_set(world, threads) != 0) {
        sim_destroy(world);
        return 1;
    }
    // Left to the default, the cycle uses fewer of its threads when that runs faster.
    cycle_threads_adapt(world, !threads_chosen);
    sim_init(world, MODE_START, seed);
    sim_cycle(world);

    const bool interactive = !from_options && isatty(STDIN_FILENO) != 0;
    progress_visible = isatty(STDERR_FILENO) != 0;
    command_progress_set(world, on_progress);
    terminal.on = interactive;
    terminal.prompt = isatty(STDOUT_FILENO) != 0 ? stdout : stderr;
    if (interactive) {
        terminal_take();
        std::atexit(terminal_give_back);
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
    } else {
        struct sigaction action {};
        action.sa_handler = on_end_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }

    // A batch job learns from its exit status whether any command reported an error.
    const uint32_t reports_before = error_report_total(sim_errors(world));
    if (from_options) {
        for (const char *command : commands)
            if (run_line(command) == 1 || ending_signal != 0)
                break;
    } else if (interactive) {
        read_terminal();
    } else {
        read_pipe();
    }
    // An animation is written now, and a recording whose last rows could not
    // be synced is a failure too.
    (void)animate_finish(world, console_print);
    (void)history_record_stop(world);
    const bool failed = error_report_total(sim_errors(world)) != reports_before;
    sim_destroy(world);
    world = nullptr;
    terminal_give_back();
    // A job ended by a signal says so, as one killed by it would.
    if (ending_signal != 0)
        return 128 + ending_signal;
    return !interactive && failed ? 1 : 0;
}
