// Worlds for tests: each test makes the ones it needs and they are freed when
// it ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "support/land.h"
#include "support/reaper.h"
#include "universe/sim.h"

namespace support {

// A new idle world (nothing generated yet), freed when the test ends.
inline Simulation *idle_world()
{
    Simulation *group = sim_create();
    if (group == nullptr) {
        ADD_FAILURE() << "no memory for a world";
        std::abort();
    }
    made_by_this_test().emplace_back([group] { sim_destroy(group); });
    return group;
}

// A new world from seed after its first cycle (the island and the first
// population made), freed when the test ends.
inline Simulation *new_world(uint32_t seed = 42, int32_t mode = MODE_START)
{
    Simulation *group = idle_world();
    sim_init(group, mode, seed);
    sim_cycle(group);
    return group;
}

} // namespace support
