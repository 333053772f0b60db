// A generated world for the console operations, a capture of what they
// write, and beings with chosen values for the views.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "entity/being.h"
#include "entity/episodic.h"
#include "land/time.h"
#include "support/reports.h"
#include "support/world.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/sim.h"

namespace console_world {

// A new world from seed after its first cycle, freed when the test ends.
inline Simulation *world(uint32_t seed = 42)
{
    return support::new_world(seed);
}

inline std::vector<std::string> &written()
{
    static std::vector<std::string> texts;
    return texts;
}

inline void capture(const char *text)
{
    written().push_back(text);
}

inline std::string all_written()
{
    std::string text;
    for (const std::string &part : written())
        text += part;
    return text;
}

// Command state as at start-up, nothing written, an empty storing log.
inline void fresh(Simulation *group)
{
    command_settings_reset(group);
    written().clear();
    reports_clear(&group->errors);
}

inline std::string name_of(const being *local)
{
    char name[4096];
    being_name_text(local, name, sizeof name);
    return name;
}

// Slot becomes a female at location (1000, 2000) facing east, with nothing
// remembered or known, speed 10, energy 1000, honor 7, the greatest height,
// generations 1:2, five days old, and every genome word 0x0000FFFF.
inline being *plain_being(Simulation *group, uint32_t slot)
{
    being *local = &group->beings[slot];
    std::memset(local->events.social.data(), 0, sizeof local->events.social);
    std::memset(local->events.episodic.data(), 0, sizeof local->events.episodic);
    local->delta.location = {1000, 2000};
    local->delta.direction_facing = 0;
    local->delta.velocity.fill(1);
    local->delta.stored_energy = 1000;
    local->delta.macro_state = BEING_STATE_ASLEEP;
    local->delta.honor = 7;
    local->delta.height = 65535;
    local->delta.mass = 1234;
    local->constant.generation_min = 1;
    local->constant.generation_max = 2;
    local->constant.date_of_birth = land_date(&group->land) - 5;
    local->constant.genetics = {0x0000FFFF, 0x0000FFFF, 0x0000FFFF, 0x0000FFFF};
    local->changes.date_of_conception = 0;
    local->changes.drives.fill(0);
    local->braindata.attention.fill(0);
    return local;
}

} // namespace console_world
