// A world as Python holds it: the Simulation, the lock that lets one call at
// a time reach it, the births and deaths since events() last took them, and
// the seed it was made from. A call waits for the lock with the GIL let go,
// so a world running on one thread never holds up the others.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "entity/being.h"
#include "toolkit/math.h"

struct Simulation;

constexpr int32_t PYTHON_EVENT_BIRTH = 0;
constexpr int32_t PYTHON_EVENT_DEATH = 1;
// Events kept between two calls of events(); past this the oldest go.
constexpr size_t PYTHON_EVENTS_MAX = 1u << 20;

struct python_event {
    int32_t kind; // PYTHON_EVENT_*
    uint32_t date; // days
    uint32_t time; // minute of the day
    char name[BEING_NAME_SIZE];
    char mother[BEING_NAME_SIZE]; // "" for a death
    char father[BEING_NAME_SIZE];
};

struct python_world {
    Simulation *sim; // null once closed
    std::timed_mutex lock; // held by the call that reaches sim
    std::atomic<bool> stop_asked; // stop(): the run in progress ends after its cycle
    std::atomic<bool> closed; // set by close(), read without the lock
    std::vector<python_event> events;
    uint64_t events_dropped; // the oldest, past PYTHON_EVENTS_MAX
    bool seeded; // made from seed (not opened from a file)
    uint32_t seed;
    random_seed land_seed; // the island's seed when made: another island is another world

    python_world() = default;
    python_world(const python_world &) = delete;
    python_world &operator=(const python_world &) = delete;
    ~python_world();
};

// Keeps an event for events(), dropping the oldest half past PYTHON_EVENTS_MAX.
void python_world_event(python_world *world, const python_event &event);

// What one call left: the world's output, the lines it reported, and a
// signal handler's error to raise again.
struct python_outcome {
    std::string output;
    std::string errors; // the reported lines, each with a line break; "" for none
    bool interrupted;
    PyObject *error_type; // owned; handed back by python_outcome_raise
    PyObject *error_value;
    PyObject *error_trace;
};

// What a call does with the world while the GIL is let go and the world held.
using python_work = void (*)(Simulation *group, void *data);

// Runs work on world with the GIL let go and the lock held, the hooks in
// place and the world's error log cleared first. Called with the GIL. Raises
// quillmoor.Error for a closed world, and for a call from inside one of the
// world's own calls on this thread (a signal handler), which would wait for
// itself.
python_outcome python_world_call(python_world *world, python_work work, void *data);
// Raises what the call ended with: the signal handler's error, else
// quillmoor.Error with the reported lines (its output kept on the error);
// returns when the call went well.
void python_outcome_raise(python_outcome &outcome);

// A new world from seed after its first cycle, as the console makes one.
// A thread count of PYTHON_THREADS_CHOSEN: the console's default, the cycle
// choosing how many of them it uses as it goes.
constexpr uint32_t PYTHON_THREADS_CHOSEN = 0;
std::unique_ptr<python_world> python_world_new(uint32_t seed, uint32_t threads);
// A world read from a world file or a packed simulation file.
std::unique_ptr<python_world> python_world_open(const std::string &path, uint32_t threads);
// Ends any recording and frees the world; later calls raise. Waits for a call in progress.
void python_world_close(python_world *world);
