// Worlds for tests: each test makes the worlds it needs and they are freed
// when it ends, so no test sees what another left behind and the tests hold
// in any order, one process for all of them or one each.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "universe/sim.h"

namespace support {

inline std::vector<Simulation *> &worlds_of_this_test()
{
    static std::vector<Simulation *> worlds;
    return worlds;
}

// Frees the worlds a test made when it ends.
struct world_reaper : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override
    {
        for (Simulation *group : worlds_of_this_test())
            sim_destroy(group);
        worlds_of_this_test().clear();
    }
};

inline const bool world_reaper_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new world_reaper);
    return true;
}();

// A new idle world (nothing generated yet), freed when the test ends.
inline Simulation *idle_world()
{
    Simulation *group = sim_create();
    if (group == nullptr) {
        ADD_FAILURE() << "no memory for a world";
        std::abort();
    }
    worlds_of_this_test().push_back(group);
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
