/*
 * Turns a failure into one line headed by clock text, printed at once in console mode and
 * otherwise stored in a fixed array. The lines, counters, mode and clock sit in one file-wide
 * state, zeroed at start, that every function here reads or changes, so calls must not overlap
 * between threads. Because a report returns -1, callers can report and fail in one return
 * statement.
 */
#include "toolkit/error.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "toolkit/io.h"

namespace {

struct error_log {
    std::array<std::array<char, ERROR_LINE_SIZE>, ERROR_LOG_LINES> lines;
    uint8_t count;
    bool console;
    error_clock_text clock;
    uint32_t total;
};

error_log log_state;

void default_clock(char *text, size_t size)
{
    std::snprintf(text, size, "00:00 01/01/0");
}

} // namespace

int error_report(const char *message, const char *unit, int line)
{
    (void)unit;
    (void)line;
    if (message == nullptr) {
        // Only the count goes back to 0; old lines keep their text until overwritten, and the
        // total runs on.
        log_state.count = 0;
        return 0;
    }
    // Stops at the maximum, since wrapping to 0 would look like a run without failures.
    if (log_state.total != UINT32_MAX)
        log_state.total++;
    char text[ERROR_LINE_SIZE] = {0};
    (log_state.clock ? log_state.clock : default_clock)(text, 24);
    size_t used = std::strlen(text);
    // After 35 stored messages the count rests at 35, so each later one rewrites that last line
    // with the overflow text.
    const char *body = (log_state.count == ERROR_LOG_LINES - 1) ? " ** Maximum errors reached **" : message;
    std::snprintf(text + used, sizeof(text) - used, " %s", body);
    if (log_state.console) {
        // Messages may carry outside text (a file's bytes); a terminal gets none of its control bytes.
        char shown[ERROR_LINE_SIZE];
        text_escape_controls(shown, text);
        std::fputs(shown, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return -1;
    }
    auto &stored = log_state.lines[log_state.count];
    std::memcpy(stored.data(), text, ERROR_LINE_SIZE - 1);
    stored[ERROR_LINE_SIZE - 1] = 0;
    if (log_state.count != ERROR_LOG_LINES - 1)
        log_state.count++;
    return -1;
}

const char *error_log_line(int index)
{
    if (index < 0 || index >= ERROR_LOG_LINES)
        return "";
    return log_state.lines[static_cast<size_t>(index)].data();
}

uint32_t error_report_total()
{
    return log_state.total;
}

uint8_t error_log_count()
{
    return log_state.count;
}

void error_console_set(bool on)
{
    log_state.console = on;
}

bool error_console()
{
    return log_state.console;
}

void error_clock_set(error_clock_text clock)
{
    log_state.clock = clock;
}
