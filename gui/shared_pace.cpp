// The speed of the world against the shell's clock. The cycles owed since
// the anchor follow from the clock alone, so a speed holds on average
// however unevenly paints fall; a paint runs a few of them at most, so the
// views keep their rate. The world's cycles are the same whatever the speed:
// only when they run changes.
#include "gui/context.h"
#include "gui/shared.h"
#include "gui/shared_state.h"

namespace {

constexpr uint64_t MILLISECONDS = 1000;

void pace_restart(shared_pace *pace)
{
    pace->anchor = pace->now;
    pace->done = 0;
}

void pace_count(shared_pace *pace, uint32_t cycles)
{
    if (!pace->clock_given)
        return;
    pace->second_paints++;
    pace->second_cycles += cycles;
    if (pace->now < pace->second_start)
        pace->second_start = pace->now;
    const uint64_t elapsed = pace->now - pace->second_start;
    if (elapsed < MILLISECONDS)
        return;
    pace->paints_per_second = static_cast<double>(pace->second_paints) * MILLISECONDS / static_cast<double>(elapsed);
    pace->cycles_per_second = static_cast<double>(pace->second_cycles) * MILLISECONDS / static_cast<double>(elapsed);
    pace->second_start = pace->now;
    pace->second_paints = 0;
    pace->second_cycles = 0;
}

} // namespace

uint32_t shared_pace_cycles(gui_context *context)
{
    shared_pace *pace = &context->shared.pace;
    uint32_t run = 0;
    if (context->shared.paused != 0 || pace->speed == SHARED_SPEED_FASTEST || !pace->clock_given) {
        // Nothing is owed for the time spent paused or flat out.
        pace_restart(pace);
        run = context->shared.paused != 0 ? 0 : 1;
    } else {
        if (pace->now < pace->anchor)
            pace_restart(pace);
        const uint64_t owed = (pace->now - pace->anchor) * pace->speed / MILLISECONDS - pace->done;
        run = static_cast<uint32_t>(owed < SHARED_PACE_CYCLES_MOST ? owed : SHARED_PACE_CYCLES_MOST);
        pace->done += run;
        if (owed - run > pace->speed / 4)
            pace_restart(pace);
    }
    pace->cycles_run += run;
    pace_count(pace, run);
    return run;
}

int32_t shared_speed_set(gui_context *context, uint32_t minutes_per_second)
{
    if (minutes_per_second > SHARED_SPEED_MOST)
        return -1;
    shared_pace *pace = &context->shared.pace;
    pace->speed = minutes_per_second;
    pace_restart(pace);
    return 0;
}

uint32_t shared_speed(const gui_context *context)
{
    return context->shared.pace.speed;
}

void shared_clock(gui_context *context, uint64_t milliseconds)
{
    shared_pace *pace = &context->shared.pace;
    pace->now = milliseconds;
    if (!pace->clock_given) {
        pace->clock_given = true;
        pace->second_start = milliseconds;
        pace_restart(pace);
    }
}

shared_rates shared_rates_now(const gui_context *context)
{
    const shared_pace &pace = context->shared.pace;
    return {pace.paints_per_second, pace.cycles_per_second, pace.cycles_run};
}
