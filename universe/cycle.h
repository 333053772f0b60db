// The steps of one simulation cycle as a table, each marked with what it may
// touch, and the runner that gathers consecutive steps able to run side by
// side into one parallel region. Every step gives the same bytes whatever
// the thread count: a parallel step touches only its own item (a being's
// record, a row of the weather) and state no other step of its region
// writes, and its work is split by slot in fixed parts.
#pragma once

#include <array>
#include <cstdint>

struct Simulation;
struct cycle_state;
struct cycle_work;

// What a step reads of other items or of state shared between them, and
// what it writes. A parallel step joins the region before it only when
// neither reads what the other writes.
enum cycle_touch : uint32_t {
    TOUCH_LOCATION = 1u << 0, // delta.location
    TOUCH_VOICE = 1u << 1, // delta.macro_state and the shout a being sends
    TOUCH_SOCIAL_COORD = 1u << 2, // delta.social_coord_x and _y
    TOUCH_HONOR_FLAG = 1u << 3, // the cycle's flag that asks for honor decay
    TOUCH_PRESSURE = 1u << 4, // the weather's pressure maps
};

enum cycle_access : uint8_t {
    // Other beings' records, shared state or the land's random state: runs on
    // the calling thread, beings in slot order.
    CYCLE_ORDERED,
    // Each item only its own record or row, and state no step of its region
    // writes: the items are split into fixed parts that run in parallel.
    CYCLE_OWN,
};

struct cycle_step {
    const char *name;
    cycle_access access;
    uint32_t reads; // cycle_touch bits read of other items or shared state
    uint32_t writes; // cycle_touch bits written
    bool (*when)(const cycle_state &state); // null: every cycle
    uint32_t (*items)(const cycle_state &state); // parallel steps: beings or rows to split
    // Items first .. end - 1 (parallel steps) on behalf of part; ordered steps get 0, 0, 0.
    void (*run)(cycle_state &state, uint32_t first, uint32_t end, uint32_t part);
    // The fewest items a part should take (the brains, which run in lanes;
    // steps too short to be worth a thread), 0 or 1 for any: its region has
    // as many parts as its most wanting step has work for, a thread at most.
    uint8_t together;
    // Its items (any grouping gives the same result) are parts of their own,
    // one item each, after the parts of the region's other steps: whichever
    // threads finish those first take them, so a region waits for no core
    // that runs slower than the rest. One step of the table at most.
    bool fills;
};

constexpr uint32_t CYCLE_STEPS = 24;

// Time of the last cycle in the units of the clock hook; all zero while no
// clock is set, which keeps every output free of timing.
struct cycle_profile {
    // By table row; a parallel step's is that of its first part, a step that
    // fills its parts' sum over the threads.
    std::array<uint64_t, CYCLE_STEPS> step;
    uint64_t ordered; // the ordered steps, wall time
    uint64_t parallel; // the parallel regions, wall time
    uint64_t total; // the whole cycle, wall time
    uint32_t regions; // parallel regions run
    uint32_t universal_side_by_side; // awake beings of the universal cycle scheduled to run side by side
    uint32_t universal_depth; // the longest chain of them that waited for one another
};

// A monotonic clock, in any unit (nanoseconds in the benchmarks); it may be
// called from any thread of the pool.
using cycle_clock = uint64_t (*)();

// The table, CYCLE_STEPS rows in the order of the cycle.
const std::array<cycle_step, CYCLE_STEPS> &cycle_table();
// What a world's cycle keeps between cycles (the split plan, the lists, the
// profile, the clock); null when no memory. A world owns one.
cycle_work *cycle_work_create();
void cycle_work_destroy(cycle_work *work);
// One ordinary cycle of group (after the initialisation step) on the threads of its pool.
void cycle_run(Simulation *group);
// The clock group's cycle times its steps with; null (the default) times nothing.
void cycle_clock_set(Simulation *group, cycle_clock clock);
// The profile group's last cycle filled.
const cycle_profile &cycle_profile_last(const Simulation *group);

// The profiles of the last cycles timed (at most CYCLE_PROFILE_WINDOW),
// added up; setting a clock starts the window afresh.
constexpr uint32_t CYCLE_PROFILE_WINDOW = 60;
struct cycle_profile_recent {
    cycle_profile sum;
    uint64_t longest; // the longest of those cycles, wall time
    uint32_t cycles; // how many are summed
};
cycle_profile_recent cycle_profile_window(const Simulation *group);
// Whether group's cycle chooses how many of its threads to use (at most all
// of them) by timing itself, as universe/cycle_adapt.h tells; off, it uses
// all. Either way the result is the same; only the time differs.
void cycle_threads_adapt(Simulation *group, bool on);
// The threads the next cycle splits its work over.
uint32_t cycle_threads_used(const Simulation *group);
// The clock the cycle times with, null when none.
cycle_clock cycle_clock_get(const Simulation *group);
