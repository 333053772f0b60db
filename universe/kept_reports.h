// Reports made by work split over threads: each part (or task) reports into a
// log of its own that keeps them, and they are passed on to the world's log
// in the order of the parts, so the log reads the same for any thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/error.h"

struct kept_report {
    std::string message;
    const char *unit;
    int line;
};
using kept_reports = std::vector<kept_report>;

// count logs that keep what is reported to them (null when no memory could
// be had). Their lines are never written, so their pages are never touched.
error_log *kept_logs_create(uint32_t count);
void kept_logs_destroy(error_log *logs);
// From now on, what is reported to log goes into reports.
void kept_logs_aim(error_log *log, kept_reports *reports);
// Reports each kept report to log in the order it was made, and empties reports.
void kept_reports_pass_on(kept_reports &reports, error_log *log);
