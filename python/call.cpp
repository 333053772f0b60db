#include "python/call.h"

#include <cstdio>

#include "entity/pregnancy.h"
#include "land/land.h"
#include "land/time.h"
#include "python/world.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/sim.h"

namespace {

// The one piece of state outside any world: which call this thread is in,
// so the core's plain output functions know where their text belongs.
thread_local python_call *call_in_progress = nullptr;

constexpr auto SIGNAL_CHECK_EVERY = std::chrono::milliseconds(20);

python_event event_now(const Simulation *group, int32_t kind)
{
    python_event event{};
    event.kind = kind;
    event.date = land_date(&group->land);
    event.time = land_time(&group->land);
    return event;
}

} // namespace

python_call_scope::python_call_scope(python_call *call)
{
    call_in_progress = call;
}

python_call_scope::~python_call_scope()
{
    call_in_progress = nullptr;
}

python_call *python_call_current()
{
    return call_in_progress;
}

void python_call_hooks(Simulation *group)
{
    group->birth_report = python_call_birth;
    group->death_report = python_call_death;
    command_progress_set(group, python_call_progress);
}

void python_call_output(const char *text)
{
    if (call_in_progress == nullptr)
        return;
    call_in_progress->output += text != nullptr ? text : "";
    call_in_progress->output += '\n';
}

void python_call_birth(being *child, being *mother)
{
    python_call *current = call_in_progress;
    if (current == nullptr || current->world == nullptr || current->world->sim == nullptr)
        return;
    python_event event = event_now(current->world->sim, PYTHON_EVENT_BIRTH);
    being_name_text(child, event.name, sizeof event.name);
    being_name_text(mother, event.mother, sizeof event.mother);
    name_text_from_codes(mother->changes.father_name[0], mother->changes.father_name[1], event.father,
                         sizeof event.father);
    // The line the console prints for a birth, in the order it happened.
    char line[4 * BEING_NAME_SIZE];
    std::snprintf(line, sizeof line, "*** Born: %s (Mother: %s Father: %s)\n", event.name, event.mother, event.father);
    current->output += line;
    python_world_event(current->world, event);
}

void python_call_death(being *local, Simulation *group)
{
    python_call *current = call_in_progress;
    if (current == nullptr || current->world == nullptr)
        return;
    python_event event = event_now(group, PYTHON_EVENT_DEATH);
    being_name_text(local, event.name, sizeof event.name);
    char line[2 * BEING_NAME_SIZE];
    std::snprintf(line, sizeof line, "*** Dead: %s\n", event.name);
    current->output += line;
    python_world_event(current->world, event);
}

void python_call_progress(Simulation *group, uint64_t done, uint64_t total)
{
    (void)done;
    (void)total;
    python_call *call = call_in_progress;
    if (call == nullptr || call->world == nullptr)
        return;
    if (call->world->stop_asked.load(std::memory_order_relaxed) && call->world->stop_asked.exchange(false)) {
        command_stop(group, nullptr, python_call_output);
        return;
    }
    if (!call->main_thread || call->interrupted)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - call->signals_checked < SIGNAL_CHECK_EVERY)
        return;
    call->signals_checked = now;
    if (python_call_signalled(call))
        command_stop(group, nullptr, python_call_output);
}

bool python_call_signalled(python_call *call)
{
    if (!call->main_thread || call->interrupted)
        return call->interrupted;
    const PyGILState_STATE held = PyGILState_Ensure();
    if (PyErr_CheckSignals() != 0) {
        // Raised again once the call has the GIL back for good.
        PyErr_Fetch(&call->error_type, &call->error_value, &call->error_trace);
        call->interrupted = true;
    }
    PyGILState_Release(held);
    return call->interrupted;
}
