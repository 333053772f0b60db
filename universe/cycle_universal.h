// The universal cycle of every awake being, scheduled by what each being may
// touch: itself, the beings its sight-reach list names and the mother it
// would suckle from. A being starts once every earlier being whose set
// shares a being with its own has finished, so the beings run side by side
// yet each sees exactly what slot order shows it. A being that may reach
// everyone (a newborn) waits for all before it and all after it wait for it;
// from the first being that may give birth on, the rest run in slot order on
// the calling thread, births taking their slots and being visited as in the
// plain loop. Event lines come out in slot order.
#pragma once

#include <cstdint>

struct population;
struct pool;
struct sight_reach;
struct Simulation;

struct universal_plan;

// What a world keeps for the schedule between cycles; null when no memory.
universal_plan *universal_plan_create();
void universal_plan_destroy(universal_plan *plan);

// The universal cycle of group's awake beings in the order of
// group_loop_population with chunks of chunk: view as the plain loop gets
// it (its events are where the lines go), reach the lists for the beings
// alive now, on at most threads threads of workers. The same bytes as the
// plain loop on every thread count.
void universal_run(universal_plan *plan, Simulation *group, const population &view, const sight_reach &reach,
                   pool *workers, uint32_t threads, uint32_t chunk);

// The plain loop itself, from slot first on (the beings before it done),
// births visited as group_loop_population visits them.
void universal_run_serial(Simulation *group, const population &view, const sight_reach &reach, uint32_t first,
                          uint32_t chunk);

// How the last run went: beings run side by side, the longest chain of
// beings that had to wait for one another, and the first slot run in order.
struct universal_last {
    uint32_t parallel;
    uint32_t depth;
    uint32_t serial_from;
};
universal_last universal_plan_last(const universal_plan *plan);
