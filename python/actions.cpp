#include "python/actions.h"

#include <cstring>
#include <vector>

#include "entity/universal.h"
#include "land/time.h"
#include "python/arguments.h"
#include "python/call.h"
#include "python/world.h"
#include "sim/console.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/command_world.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

namespace py = pybind11;

namespace {

constexpr const char *ACTIONS_UNIT = "python/actions";
constexpr uint32_t SCRIPT_LONGEST = UINT32_MAX / 2; // as file_read takes a script file

// The argument of a call and what it made.
struct request {
    const std::string *text;
    std::vector<python_event> events;
    python_status status;
};

void run_line(Simulation *group, void *data)
{
    const std::string &line = *static_cast<request *>(data)->text;
    console_execute_bytes(group, line.data(), line.size(), python_call_output);
}

void run_for(Simulation *group, void *data)
{
    command_run(group, static_cast<request *>(data)->text->c_str(), python_call_output);
}

void script_file(Simulation *group, void *data)
{
    command_script(group, static_cast<request *>(data)->text->c_str(), python_call_output);
}

bool every_ape_asleep(const Simulation *group)
{
    for (uint32_t i = 0; i < group->being_count; i++)
        if (universal_awake_level(&group->land, &group->beings[i]) != AWAKE_ASLEEP)
            return false;
    return group->being_count > 0;
}

// command_script's notes for a program that comes as text, not as a file.
void script_text(Simulation *group, void *data)
{
    const std::string &source = *static_cast<request *>(data)->text;
    file_buffer *buffer = file_buffer_new();
    int32_t put = buffer != nullptr ? 0 : -1;
    for (size_t i = 0; i < source.size() && put == 0; i++)
        put = file_put_byte(buffer, static_cast<uint8_t>(source[i]));
    if (put != 0) {
        file_buffer_free(buffer);
        error_report(sim_errors(group), "File data could not be allocated", ACTIONS_UNIT, __LINE__);
        return;
    }
    const bool replaced = group->interpreter != nullptr;
    // A script loaded while a run goes on takes over from the next cycle, as the console's does.
    command_state_get(group)->running = 0;
    if (sim_script_load_text(group, buffer) != 0) {
        error_report(sim_errors(group), "Failed to interpret file", ACTIONS_UNIT, __LINE__);
        python_call_output(replaced ? "The script was dropped; the apes' own behaviour resumes"
                                    : "No script is loaded; the apes keep their own behaviour");
    } else if (every_ape_asleep(group)) {
        python_call_output("Every ape is asleep; the script starts when they wake");
    }
    file_buffer_free(buffer);
}

void checkpoint(Simulation *group, void *data)
{
    command_checkpoint(group, static_cast<request *>(data)->text->c_str(), python_call_output);
}

void take_events(Simulation *, void *data)
{
    request &r = *static_cast<request *>(data);
    python_call *call = python_call_current();
    r.events.swap(call->world->events);
    call->world->events_dropped = 0;
}

void status(Simulation *group, void *data)
{
    python_call *call = python_call_current();
    const python_world *world = call->world;
    python_status &s = static_cast<request *>(data)->status;
    s.date = land_date(&group->land);
    s.time = land_time(&group->land);
    s.population = group->being_count;
    s.threads = sim_threads(group);
    s.same_island = world->seeded && group->land.genetics == world->land_seed;
}

std::string call_for_output(python_world *world, python_work work, const std::string &text)
{
    request r{&text, {}, {}};
    python_outcome outcome = python_world_call(world, work, &r);
    python_outcome_raise(outcome);
    return std::move(outcome.output);
}

} // namespace

std::string python_world_command(python_world *world, const std::string &line)
{
    if (line.find_first_of("\r\n") != std::string::npos)
        throw py::value_error("A command is one line: call command once for each");
    return call_for_output(world, run_line, line);
}

std::string python_world_run(python_world *world, const std::string &length)
{
    return call_for_output(world, run_for, length);
}

std::string python_world_script_text(python_world *world, const std::string &source)
{
    if (source.empty())
        throw py::value_error("The script is empty");
    if (source.size() > SCRIPT_LONGEST)
        throw py::value_error("The script is too long to be read");
    return call_for_output(world, script_text, source);
}

std::string python_world_script_file(python_world *world, const std::string &path)
{
    return call_for_output(world, script_file, path);
}

void python_world_checkpoint(python_world *world, const std::string &path)
{
    (void)call_for_output(world, checkpoint, path);
}

py::list python_world_events(python_world *world)
{
    request r{nullptr, {}, {}};
    python_outcome outcome = python_world_call(world, take_events, &r);
    python_outcome_raise(outcome);
    py::object event = py::module_::import("quillmoor").attr("Event");
    py::list events;
    for (const python_event &e : r.events)
        events.append(event(py::str(e.kind == PYTHON_EVENT_BIRTH ? "birth" : "death"), e.date, e.time,
                            python_str(e.name), python_str(e.mother), python_str(e.father)));
    return events;
}

python_status python_world_status(python_world *world)
{
    request r{nullptr, {}, {}};
    python_outcome outcome = python_world_call(world, status, &r);
    python_outcome_raise(outcome);
    return r.status;
}
