#include "universe/kept_reports.h"

#include <cstdlib>

namespace {

void keep_report(void *context, const char *message, const char *unit, int line)
{
    static_cast<kept_reports *>(context)->push_back(kept_report{message, unit, line});
}

} // namespace

error_log *kept_logs_create(uint32_t count)
{
    // Zero is an empty log; calloc leaves the untouched lines unmapped.
    auto *logs = static_cast<error_log *>(std::calloc(count, sizeof(error_log)));
    if (logs == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; i++)
        logs[i].keep = keep_report;
    return logs;
}

void kept_logs_destroy(error_log *logs)
{
    std::free(logs);
}

void kept_logs_aim(error_log *log, kept_reports *reports)
{
    log->keep_context = reports;
}

void kept_reports_pass_on(kept_reports &reports, error_log *log)
{
    for (const kept_report &report : reports)
        error_report(log, report.message.c_str(), report.unit, report.line);
    reports.clear();
}
