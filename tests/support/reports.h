// Reads back what an error log holds, for tests that check a failure's message.
#pragma once

#include <string>

#include "toolkit/error.h"

// The message part (after the clock text) of the newest stored report of log, or "".
inline std::string last_report(const error_log *log)
{
    const int count = error_log_count(log);
    if (count == 0)
        return "";
    const std::string line = error_log_line(log, count - 1);
    const size_t clock_space = line.find(' ');
    const size_t message_space = line.find(' ', clock_space + 1);
    return message_space == std::string::npos ? "" : line.substr(message_space + 1);
}

// Starts a test with an empty log in storing mode.
inline void reports_clear(error_log *log)
{
    error_console_set(log, false);
    error_report(log, nullptr, "tests/toolkit", __LINE__);
}
