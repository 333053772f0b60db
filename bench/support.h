// What the benchmarks share: records of their own, freed when the row (or,
// for a kept one, the program) ends.
#pragma once

#include <memory>

#include "entity/population.h"
#include "land/land.h"
#include "toolkit/error.h"
#include "universe/sim.h"

namespace bench_support {

// A zeroed land record (heights 0, clock at minute 0 of day 0, nothing generated).
inline std::unique_ptr<land_record> new_land()
{
    return std::make_unique<land_record>();
}

// A view of no other beings on land: all a lone being's own passes need.
inline population lone_view(const land_record *land, error_log *log)
{
    return population{{}, nullptr, land, nullptr, log};
}

// A new idle world; group is null when no memory could be had.
struct world {
    Simulation *group = sim_create();
    world() = default;
    world(const world &) = delete;
    world &operator=(const world &) = delete;
    ~world() { sim_destroy(group); }
};

} // namespace bench_support
