// The invariant check: a world the cycle made passes, and each way of
// breaking it is found and named; beings loaded from a file are held only
// to what a file cannot break.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "console_world.h"
#include "entity/social.h"
#include "universe/sim.h"
#include "universe/sim_validate.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace sim_validate_test {

namespace {

// A being as a file load leaves it: its social graph empty, entry 0 too.
void as_loaded(being *local)
{
    std::memset(local->events.social.data(), 0, sizeof local->events.social);
}

struct broken_case {
    const char *name;
    std::function<void(Simulation *)> damage;
    const char *message; // null: still valid
};

TEST(SimValidate, FindsEachBrokenInvariant)
{
    const broken_case cases[] = {
        {"untouched", [](Simulation *) {}, nullptr},
        {"count above max", [](Simulation *g) { g->being_count = g->being_max + 1; }, "more beings than slots"},
        {"no energy", [](Simulation *g) { g->beings[3].delta.stored_energy = 0; },
         "live being without energy (slot 3)"},
        {"off the island", [](Simulation *g) { g->beings[2].delta.location[1] = 0x8000; },
         "location off the island (slot 2)"},
        {"entry 0 someone else",
         [](Simulation *g) { g->beings[4].events.social[0].relationship = RELATIONSHIP_MOTHER; },
         "social entry 0 is not the being itself (slot 4)"},
        {"named stranger in entry 0",
         [](Simulation *g) {
             as_loaded(&g->beings[4]);
             g->beings[4].events.social[0].first_name[1] = 77;
         },
         "social entry 0 is not the being itself (slot 4)"},
        {"crowding 0", [](Simulation *g) { g->beings[1].delta.crowding = 0; }, "crowding outside 1-3 (slot 1)"},
        {"crowding 4", [](Simulation *g) { g->beings[1].delta.crowding = 4; }, "crowding outside 1-3 (slot 1)"},
        {"shared genome", [](Simulation *g) { g->beings[9].constant.genetics = g->beings[5].constant.genetics; },
         "two live beings share a genome"},
        {"loaded crowding",
         [](Simulation *g) {
             as_loaded(&g->beings[1]);
             g->beings[1].delta.crowding = 200;
         },
         nullptr},
        {"loaded twins",
         [](Simulation *g) {
             as_loaded(&g->beings[5]);
             as_loaded(&g->beings[9]);
             g->beings[9].constant.genetics = g->beings[5].constant.genetics;
         },
         nullptr},
        {"own being copies a loaded one",
         [](Simulation *g) {
             as_loaded(&g->beings[5]);
             g->beings[9].constant.genetics = g->beings[5].constant.genetics;
         },
         "two live beings share a genome (slot 9)"},
        {"selection past the live slots", [](Simulation *g) { g->selected = &g->beings[g->being_count]; },
         "selection is not a live being"},
        {"no selection", [](Simulation *g) { g->selected = nullptr; }, nullptr},
        {"eleven recent deaths", [](Simulation *g) { g->recent_deaths.count = 11; },
         "recent deaths beyond their count"},
        {"next death past the ring", [](Simulation *g) { g->recent_deaths.next = 10; },
         "recent deaths beyond their count"},
    };
    Simulation *group = console_world::world(7);
    ASSERT_GT(group->being_count, 10u);
    // One world for every case: a whole copy is far quicker than a new island
    // (the selection it holds points into group, as it should).
    static Simulation made;
    made = *group;
    for (const broken_case &c : cases) {
        SCOPED_TRACE(c.name);
        *group = made;
        console_world::fresh();
        c.damage(group);
        const int32_t result = sim_validate(group);
        if (c.message == nullptr) {
            EXPECT_EQ(result, 0) << (error_log_count() > 0 ? error_log_line(0) : "");
            EXPECT_EQ(error_log_count(), 0);
        } else {
            EXPECT_EQ(result, -1);
            ASSERT_EQ(error_log_count(), 1);
            EXPECT_NE(std::string(error_log_line(0)).find(std::string("Invariant broken: ") + c.message),
                      std::string::npos)
                << error_log_line(0);
        }
    }
}

} // namespace

} // namespace sim_validate_test
