#include "toolkit/error.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "toolkit/io.h"

namespace {

void default_clock(const void *, char *text, size_t size)
{
    std::snprintf(text, size, "00:00 01/01/0");
}

} // namespace

int error_report(error_log *log, const char *message, const char *unit, int line)
{
    if (log != nullptr && log->keep != nullptr) {
        if (message == nullptr)
            return 0;
        log->keep(log->keep_context, message, unit, line);
        return -1;
    }
    if (log == nullptr) {
        if (message != nullptr)
            std::fprintf(stderr, "%s\n", message);
        return message == nullptr ? 0 : -1;
    }
    if (message == nullptr) {
        log->count = 0;
        return 0;
    }
    if (log->total != UINT32_MAX)
        log->total++;
    char text[ERROR_LINE_SIZE] = {0};
    (log->clock ? log->clock : default_clock)(log->clock_context, text, 24);
    size_t used = std::strlen(text);
    const char *body = (log->count == ERROR_LOG_LINES - 1) ? " ** Maximum errors reached **" : message;
    std::snprintf(text + used, sizeof(text) - used, " %s", body);
    if (log->console) {
        // Messages may carry outside text (a file's bytes); a terminal gets none of its control bytes.
        char shown[ERROR_LINE_SIZE];
        text_escape_controls(shown, text);
        std::fputs(shown, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return -1;
    }
    auto &stored = log->lines[log->count];
    std::memcpy(stored.data(), text, ERROR_LINE_SIZE - 1);
    stored[ERROR_LINE_SIZE - 1] = 0;
    if (log->count != ERROR_LOG_LINES - 1)
        log->count++;
    return -1;
}

const char *error_log_line(const error_log *log, int index)
{
    if (log == nullptr || index < 0 || index >= ERROR_LOG_LINES)
        return "";
    return log->lines[static_cast<size_t>(index)].data();
}

uint32_t error_report_total(const error_log *log)
{
    return log != nullptr ? log->total : 0;
}

uint8_t error_log_count(const error_log *log)
{
    return log != nullptr ? log->count : 0;
}

void error_console_set(error_log *log, bool on)
{
    log->console = on;
}

bool error_console(const error_log *log)
{
    return log->console;
}

void error_clock_set(error_log *log, error_clock_text clock, const void *context)
{
    log->clock = clock;
    log->clock_context = context;
}
