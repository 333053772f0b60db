// The invariant check: a world the cycle made passes, and each way of
// breaking it is found and named by slot and field; beings loaded from a
// packed file are held only to what such a file cannot break.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/world.h"
#include "console_world.h"
#include "entity/episodic.h"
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
    // Each bound with its neighbour just inside it; slot 3 is one of the first population.
    const broken_case cases[] = {
        {"untouched", [](Simulation *) {}, nullptr},
        {"count above max", [](Simulation *g) { g->being_count = g->being_max + 1; }, "more beings than slots"},
        {"no energy", [](Simulation *g) { g->beings[3].delta.stored_energy = 0; },
         "slot 3: delta.stored_energy is 0, outside 1-65535"},
        {"energy 1", [](Simulation *g) { g->beings[3].delta.stored_energy = 1; }, nullptr},
        {"off the island", [](Simulation *g) { g->beings[2].delta.location[1] = 0x8000; },
         "slot 2: delta.location[1] is 32768, outside 0-32767"},
        {"the island's last row", [](Simulation *g) { g->beings[2].delta.location[1] = 0x7FFF; }, nullptr},
        {"awake 3", [](Simulation *g) { g->beings[3].delta.awake = 3; }, "slot 3: delta.awake is 3, outside 0-2"},
        {"awake 2", [](Simulation *g) { g->beings[3].delta.awake = 2; }, nullptr},
        {"entry 0 someone else",
         [](Simulation *g) { g->beings[4].events.social[0].relationship = RELATIONSHIP_MOTHER; },
         "slot 4: events.social[0] is neither the being itself nor empty"},
        {"named stranger in entry 0",
         [](Simulation *g) {
             as_loaded(&g->beings[4]);
             g->beings[4].events.social[0].first_name[1] = 77;
         },
         "slot 4: events.social[0] is neither the being itself nor empty"},
        {"a being group", [](Simulation *g) { g->beings[3].events.social[2].entity_type = ENTITY_BEING_GROUP; },
         "slot 3: events.social[2].entity_type is 1, outside 0"},
        {"entity type 0x80", [](Simulation *g) { g->beings[3].events.social[11].entity_type = 0x80; },
         "slot 3: events.social[11].entity_type is 128, outside 0"},
        {"entity type 0xFF in a loaded being",
         [](Simulation *g) {
             as_loaded(&g->beings[3]);
             g->beings[3].events.social[5].entity_type = 0xFF;
         },
         "slot 3: events.social[5].entity_type is 255, outside 0"},
        {"relationship 25", [](Simulation *g) { g->beings[3].events.social[1].relationship = 25; }, nullptr},
        {"relationship 26", [](Simulation *g) { g->beings[3].events.social[1].relationship = 26; },
         "slot 3: events.social[1].relationship is 26, outside 0-25"},
        {"16 features", [](Simulation *g) { g->beings[3].events.social[1].classification.feature_count = 16; },
         nullptr},
        {"17 features", [](Simulation *g) { g->beings[3].events.social[1].classification.feature_count = 17; },
         "slot 3: events.social[1].classification.feature_count is 17, outside 0-16"},
        {"the last kind of event", [](Simulation *g) { g->beings[3].events.episodic[0].event = EVENTS - 1; }, nullptr},
        {"an event past the kinds", [](Simulation *g) { g->beings[3].events.episodic[7].event = EVENTS; },
         "slot 3: events.episodic[7].event is 43, outside 0-42, 134, 136"},
        {"an intention to groom",
         [](Simulation *g) { g->beings[3].events.episodic[7].event = EPISODIC_INTENTION + EVENT_GROOM; }, nullptr},
        {"an intention to chat",
         [](Simulation *g) { g->beings[3].events.episodic[7].event = EPISODIC_INTENTION + EVENT_CHAT; }, nullptr},
        {"an intention to swim",
         [](Simulation *g) { g->beings[3].events.episodic[7].event = EPISODIC_INTENTION + EVENT_SWIM; },
         "slot 3: events.episodic[7].event is 133, outside 0-42, 134, 136"},
        {"crowding 0", [](Simulation *g) { g->beings[1].delta.crowding = 0; },
         "slot 1: delta.crowding is 0, outside 1-3"},
        {"crowding 4", [](Simulation *g) { g->beings[1].delta.crowding = 4; },
         "slot 1: delta.crowding is 4, outside 1-3"},
        {"crowding 3", [](Simulation *g) { g->beings[1].delta.crowding = 3; }, nullptr},
        {"speed 39", [](Simulation *g) { g->beings[3].delta.velocity[0] = BEING_SPEED_MAX; }, nullptr},
        {"speed 40", [](Simulation *g) { g->beings[3].delta.velocity[0] = BEING_SPEED_MAX + 1; },
         "slot 3: delta.velocity[0] is 40, outside 0-39"},
        {"an earlier speed of 255", [](Simulation *g) { g->beings[3].delta.velocity[9] = 255; },
         "slot 3: delta.velocity[9] is 255, outside 0-39"},
        {"every activity", [](Simulation *g) { g->beings[3].delta.macro_state = 0x0FFF; }, nullptr},
        {"an activity past No Food", [](Simulation *g) { g->beings[3].delta.macro_state = 0x1000; },
         "slot 3: delta.macro_state is 4096, outside 0-4095"},
        // A packed file gives these fields whatever it holds.
        {"loaded crowding",
         [](Simulation *g) {
             as_loaded(&g->beings[1]);
             g->beings[1].delta.crowding = 200;
         },
         nullptr},
        {"loaded speeds and state",
         [](Simulation *g) {
             as_loaded(&g->beings[1]);
             g->beings[1].delta.velocity.fill(255);
             g->beings[1].delta.macro_state = 0xFFFF;
         },
         nullptr},
        // The first population's genomes are drawn at random and may repeat.
        {"two beings of one genome",
         [](Simulation *g) { g->beings[9].constant.genetics = g->beings[5].constant.genetics; }, nullptr},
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
        console_world::fresh(group);
        c.damage(group);
        const int32_t result = sim_validate(&group->errors, group);
        if (c.message == nullptr) {
            EXPECT_EQ(result, 0) << (error_log_count(&group->errors) > 0 ? error_log_line(&group->errors, 0) : "");
            EXPECT_EQ(error_log_count(&group->errors), 0);
        } else {
            EXPECT_EQ(result, -1);
            ASSERT_EQ(error_log_count(&group->errors), 1);
            EXPECT_NE(std::string(error_log_line(&group->errors, 0)).find(std::string("Invariant broken: ") + c.message),
                      std::string::npos)
                << error_log_line(&group->errors, 0);
        }
    }
}

} // namespace

} // namespace sim_validate_test
