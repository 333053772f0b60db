// The one path for failures: error_report stamps a message with its world's
// clock and keeps it in that world's 36-line log (line 35 is the overflow
// line), or prints it at once when the log is in console mode. Every world
// has a log of its own, so two worlds never see each other's reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int ERROR_LOG_LINES = 36;
constexpr int ERROR_LINE_SIZE = 4096;

// Writes the clock text of context into text (at most size bytes, NUL included).
using error_clock_text = void (*)(const void *context, char *text, size_t size);
// Takes one report as it was made, for a log that keeps reports to pass on later.
using error_keeper = void (*)(void *context, const char *message, const char *unit, int line);

struct error_log {
    std::array<std::array<char, ERROR_LINE_SIZE>, ERROR_LOG_LINES> lines;
    uint8_t count; // lines stored, 0-35
    bool console; // print each report instead of storing it
    error_clock_text clock; // null: the clock of minute 0 of day 0
    const void *clock_context;
    uint32_t total; // reports made, capped at UINT32_MAX
    // When set, every report goes to keep(keep_context, ...) and nothing is
    // stamped, stored or printed: work split over threads keeps its reports
    // this way and passes them on to the world's log in a fixed order.
    error_keeper keep;
    void *keep_context;
};

// Reports message from the source unit (e.g. "entity/being") at line into
// log (or to its keeper); returns -1. A null message clears the log and returns 0. A report
// without a log (a caller outside any world) goes to standard error.
int error_report(error_log *log, const char *message, const char *unit, int line);
// The stored text of log line 0-35 ("" outside that range).
const char *error_log_line(const error_log *log, int index);
// Messages stored, 0-35.
uint8_t error_log_count(const error_log *log);
// Reports made since the log began (null reports not counted, nor capped):
// a batch job's exit status is taken from it.
uint32_t error_report_total(const error_log *log);
// Console mode prints each report as a line on standard output instead of
// storing it; control bytes in the message are shown escaped (\xNN).
void error_console_set(error_log *log, bool on);
bool error_console(const error_log *log);
// Where the clock text comes from; the land's clock once a world exists.
void error_clock_set(error_log *log, error_clock_text clock, const void *context);
