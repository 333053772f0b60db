// Reads back what an error log holds, for tests that check a failure's message.
#pragma once

#include <string>
#include <vector>

#include "toolkit/error.h"

// The message part of a stored line: what follows the clock text.
inline std::string report_message_of(const std::string &line)
{
    const size_t clock_space = line.find(' ');
    const size_t message_space = clock_space == std::string::npos ? clock_space : line.find(' ', clock_space + 1);
    return message_space == std::string::npos ? "" : line.substr(message_space + 1);
}

// The message part of every stored report of log, oldest first.
inline std::vector<std::string> report_messages(const error_log *log)
{
    std::vector<std::string> messages;
    for (int i = 0; i < error_log_count(log); i++)
        messages.push_back(report_message_of(error_log_line(log, i)));
    return messages;
}

// The message part of the newest stored report of log, or "".
inline std::string last_report(const error_log *log)
{
    const int count = error_log_count(log);
    return count == 0 ? "" : report_message_of(error_log_line(log, count - 1));
}

// Starts a test with an empty log in storing mode.
inline void reports_clear(error_log *log)
{
    error_console_set(log, false);
    error_report(log, nullptr, "tests/support", __LINE__);
}
