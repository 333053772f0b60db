// The one path for failures: error_report stamps a message with the
// simulation's clock and keeps it in a 36-line log (line 35 is the overflow
// line), or prints it at once when the system runs as a console.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ERROR_LOG_LINES = 36;
constexpr int ERROR_LINE_SIZE = 4096;

// Writes the clock text into text (at most size bytes, NUL included).
using error_clock_text = void (*)(char *text, size_t size);

// Reports message from the source unit (e.g. "entity/being") at line; returns -1.
// A null message clears the log and returns 0.
int error_report(const char *message, const char *unit, int line);
// The stored text of log line 0-35 ("" outside that range).
const char *error_log_line(int index);
// Messages stored, 0-35.
uint8_t error_log_count();
// Reports made since the program started (null reports not counted, nor
// capped): a batch job's exit status is taken from it.
uint32_t error_report_total();
// Console mode prints each report as a line on standard output instead of
// storing it; control bytes in the message are shown escaped (\xNN).
void error_console_set(bool on);
bool error_console();
// Where the clock text comes from; the land's clock once a simulation exists.
// Without one, reports carry the clock of minute 0 of day 0.
void error_clock_set(error_clock_text clock);
