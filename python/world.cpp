#include "python/world.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <mutex>

#include "python/call.h"
#include "python/errors.h"
#include "toolkit/error.h"
#include "toolkit/pool.h"
#include "universe/command.h"
#include "universe/cycle.h"
#include "universe/sim.h"

namespace py = pybind11;

namespace {

constexpr const char *WORLD_UNIT = "python/world";

bool on_main_thread()
{
    return PyThread_get_thread_ident() ==
           py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

// The lines the call reported, each with its clock as the console prints them.
std::string reported_lines(Simulation *group, uint32_t before)
{
    std::string lines;
    if (error_report_total(sim_errors(group)) == before)
        return lines;
    const uint8_t count = error_log_count(sim_errors(group));
    for (int i = 0; i < count; i++) {
        lines += error_log_line(sim_errors(group), i);
        lines += '\n';
    }
    return lines;
}

void initialise(Simulation *group, void *data)
{
    sim_init(group, MODE_START, *static_cast<const uint32_t *>(data));
    python_call_hooks(group);
    sim_cycle(group);
}

void open_file(Simulation *group, void *data)
{
    command_open(group, static_cast<const std::string *>(data)->c_str(), python_call_output);
}

// A world record with its Simulation on threads threads, or a raised error.
std::unique_ptr<python_world> made(uint32_t threads)
{
    auto world = std::make_unique<python_world>();
    int32_t threaded = 0;
    {
        // Tens of megabytes to clear: worlds made on several threads at once make them side by side.
        py::gil_scoped_release released;
        world->sim = sim_create();
        const bool chosen = threads == PYTHON_THREADS_CHOSEN;
        if (world->sim != nullptr) {
            threaded = sim_threads_set(world->sim, chosen ? sim_threads_default(pool_usable_cores()) : threads);
            cycle_threads_adapt(world->sim, chosen);
        }
    }
    if (world->sim == nullptr)
        throw std::bad_alloc();
    if (threaded != 0)
        python_raise_error(reported_lines(world->sim, 0));
    return world;
}

// Takes the world's lock for call, GIL let go; a wait on the main thread
// looks for Ctrl-C meanwhile, and false when a signal handler raised.
bool hold(python_world *world, python_call *call)
{
    constexpr auto LOOK_EVERY = std::chrono::milliseconds(50);
    while (!world->lock.try_lock_for(LOOK_EVERY))
        if (python_call_signalled(call))
            return false;
    return true;
}

} // namespace

python_world::~python_world()
{
    if (sim == nullptr)
        return;
    // Nothing else can reach a world that goes (its object is gone): other threads run on meanwhile.
    py::gil_scoped_release released;
    sim_destroy(sim);
}

void python_world_event(python_world *world, const python_event &event)
{
    if (world->events.size() >= PYTHON_EVENTS_MAX) {
        const size_t dropped = world->events.size() / 2;
        world->events.erase(world->events.begin(), world->events.begin() + static_cast<std::ptrdiff_t>(dropped));
        world->events_dropped += dropped;
    }
    world->events.push_back(event);
}

python_outcome python_world_call(python_world *world, python_work work, void *data)
{
    python_call *current = python_call_current();
    if (current != nullptr && current->world == world)
        python_raise_error("The world is in the middle of a call on this thread (a signal handler may not call the "
                           "world it interrupted)");
    python_call call{};
    call.world = world;
    call.main_thread = on_main_thread();
    call.signals_checked = std::chrono::steady_clock::now();
    bool closed = false;
    std::string errors;
    {
        py::gil_scoped_release released;
        if (!hold(world, &call))
            return python_outcome{{}, {}, true, call.error_type, call.error_value, call.error_trace};
        std::lock_guard<std::timed_mutex> held(world->lock, std::adopt_lock);
        if (world->sim == nullptr) {
            closed = true;
        } else {
            // The caller of a call before is not the caller of this one.
            world->stop_asked.store(false);
            python_call_scope scope(&call);
            Simulation *group = world->sim;
            error_report(sim_errors(group), nullptr, WORLD_UNIT, __LINE__);
            const uint32_t before = error_report_total(sim_errors(group));
            python_call_hooks(group);
            work(group, data);
            errors = reported_lines(group, before);
        }
    }
    if (closed)
        python_raise_error("The world is closed");
    return python_outcome{std::move(call.output), std::move(errors), call.interrupted,
                          call.error_type,        call.error_value,  call.error_trace};
}

void python_outcome_raise(python_outcome &outcome)
{
    if (outcome.interrupted) {
        PyErr_Restore(outcome.error_type, outcome.error_value, outcome.error_trace);
        outcome.error_type = outcome.error_value = outcome.error_trace = nullptr;
        throw py::error_already_set();
    }
    if (!outcome.errors.empty()) {
        std::string message = outcome.errors;
        message.pop_back();
        python_raise_error(message, outcome.output);
    }
}

std::unique_ptr<python_world> python_world_new(uint32_t seed, uint32_t threads)
{
    std::unique_ptr<python_world> world = made(threads);
    python_outcome outcome = python_world_call(world.get(), initialise, &seed);
    python_outcome_raise(outcome);
    world->seeded = true;
    world->seed = seed;
    world->land_seed = world->sim->land.genetics;
    return world;
}

std::unique_ptr<python_world> python_world_open(const std::string &path, uint32_t threads)
{
    std::unique_ptr<python_world> world = made(threads);
    std::string name = path;
    python_outcome outcome = python_world_call(world.get(), open_file, &name);
    python_outcome_raise(outcome);
    world->seeded = false;
    return world;
}

void python_world_close(python_world *world)
{
    python_call *current = python_call_current();
    if (current != nullptr && current->world == world)
        python_raise_error("The world is in the middle of a call on this thread (a signal handler may not close the "
                           "world it interrupted)");
    python_call call{};
    call.main_thread = on_main_thread();
    {
        py::gil_scoped_release released;
        if (hold(world, &call)) {
            std::lock_guard<std::timed_mutex> held(world->lock, std::adopt_lock);
            sim_destroy(world->sim);
            world->sim = nullptr;
            world->closed.store(true);
        }
    }
    python_outcome outcome{{}, {}, call.interrupted, call.error_type, call.error_value, call.error_trace};
    python_outcome_raise(outcome);
}
