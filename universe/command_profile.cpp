#include "universe/command_profile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/error.h"
#include "universe/cycle.h"
#include "universe/sim.h"

namespace {

constexpr const char *PROFILE_UNIT = "universe/command_profile";

uint64_t profile_nanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

double per_cycle_us(uint64_t nanoseconds, uint32_t cycles)
{
    return cycles > 0 ? 1e-3 * static_cast<double>(nanoseconds) / cycles : 0.0;
}

double share(uint64_t part, uint64_t total)
{
    return total > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(total) : 0.0;
}

void profile_table(Simulation *group, command_output output)
{
    const cycle_profile_recent recent = cycle_profile_window(group);
    if (recent.cycles == 0) {
        command_write(output, "Profile on: no cycle timed yet; run some and ask again");
        return;
    }
    const cycle_profile &sum = recent.sum;
    const uint32_t n = recent.cycles;
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Last %u cycles on %u threads (%u in use now): %.1f us a cycle, the longest %.1f us\n", n,
                  static_cast<unsigned>(sim_threads(group)), static_cast<unsigned>(cycle_threads_used(group)),
                  per_cycle_us(sum.total, n), 1e-3 * static_cast<double>(recent.longest));
    text += line;
    std::snprintf(line, sizeof line, "%-20s %10s %7s\n", "step", "us/cycle", "share");
    text += line;
    const auto &table = cycle_table();
    for (uint32_t k = 0; k < CYCLE_STEPS; k++) {
        if (sum.step[k] == 0)
            continue;
        std::snprintf(line, sizeof line, "%-20s %10.1f %6.1f%%\n", table[k].name, per_cycle_us(sum.step[k], n),
                      share(sum.step[k], sum.total));
        text += line;
    }
    std::snprintf(line, sizeof line, "%-20s %10.1f %6.1f%%\n%-20s %10.1f %6.1f%%\n", "(ordered steps)",
                  per_cycle_us(sum.ordered, n), share(sum.ordered, sum.total), "(parallel regions)",
                  per_cycle_us(sum.parallel, n), share(sum.parallel, sum.total));
    text += line;
    std::snprintf(line, sizeof line,
                  "Parallel regions a cycle: %.1f; universal cycle side by side: %.1f beings, %.1f deep",
                  static_cast<double>(sum.regions) / n, static_cast<double>(sum.universal_side_by_side) / n,
                  static_cast<double>(sum.universal_depth) / n);
    text += line;
    command_write(output, text.c_str());
}

} // namespace

int32_t command_profile(Simulation *group, const char *argument, command_output output)
{
    if (argument == nullptr || argument[0] == 0) {
        if (cycle_clock_get(group) == nullptr) {
            command_write(output, "Profile off: profile on times the cycles that follow");
            return 0;
        }
        profile_table(group, output);
        return 0;
    }
    if (std::strcmp(argument, "on") == 0) {
        cycle_clock_set(group, profile_nanoseconds);
        command_write(output, "Profile on: the steps of every cycle from now on are timed");
        return 0;
    }
    if (std::strcmp(argument, "off") == 0) {
        cycle_clock_set(group, nullptr);
        command_write(output, "Profile off");
        return 0;
    }
    error_report(sim_errors(group), "Profile takes on, off or nothing", PROFILE_UNIT, __LINE__);
    return 0;
}
