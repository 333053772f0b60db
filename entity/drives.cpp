#include "entity/drives.h"

#include <array>
#include <cstdlib>

#include "entity/episodic.h"
#include "entity/population.h"
#include "entity/social.h"
#include "entity/universal.h"
#include "land/time.h"

namespace {

constexpr int32_t MATE_MEMORY_AFFECT = 600;
constexpr uint32_t CHILDHOOD_DAYS = 30; // no sex drive until older than this
constexpr uint8_t FATIGUE_SPEED = 8; // faster than this tires
constexpr uint8_t PREGNANT_SEX_FLOOR = 16;
constexpr uint32_t CROWDING_CAP = 46340; // two squares below it fit 32 bits unsigned
// A pair ruled out by the cap must really be too far away. That holds only while the crowding
// distance is no larger than the cap squared, 2147395600.
static_assert(DRIVES_CROWDING_DISTANCE > 0 && DRIVES_CROWDING_DISTANCE <= CROWDING_CAP * CROWDING_CAP);

void remember_search(const population &pop, being *local)
{
    episodic_remember(pop, local, EVENT_SEEK_MATE, MATE_MEMORY_AFFECT, being_first_name_code(local),
                      being_family_name_code(local), local->delta.goal[1], local->delta.goal[2], 0, 0);
}

// A mate goal from the first remembered mating, or else from the most attractive acquaintance.
void seek_mate(const population &pop, being *local)
{
    const uint16_t own_first = being_first_name_code(local);
    const uint16_t own_family = being_family_name_code(local);
    for (const episodic_entry &memory : local->events.episodic) {
        if (memory.event == EVENT_MATE && memory.first_name[0] == own_first && memory.family_name[0] == own_family) {
            drives_goal_mate(local, memory.first_name[1], memory.family_name[1]);
            remember_search(pop, local);
            break;
        }
    }
    if (local->delta.goal[0] == GOAL_MATE)
        return;

    // Stereotypes (entries 6..11) are never courted.
    uint8_t best = 0;
    for (uint32_t i = 1; i <= 5; ++i) {
        const social_entry &entry = local->events.social[i];
        if (social_names_being(&entry) && entry.attraction > best) {
            drives_goal_mate(local, entry.first_name[1], entry.family_name[1]);
            best = entry.attraction;
        }
    }
    if (local->delta.goal[0] == GOAL_MATE)
        remember_search(pop, local);
}

void sex_drive(const population &pop, being *local)
{
    if (static_cast<int64_t>(land_date(pop.land)) - static_cast<int64_t>(being_dob(local)) <= CHILDHOOD_DAYS)
        return;
    if (local->delta.awake == AWAKE_ASLEEP) {
        being_drive_down(local, DRIVE_SEX);
    } else {
        being_drive_up(local, DRIVE_SEX);
        if (being_drive(local, DRIVE_SEX) > DRIVES_MATE_SEX && local->delta.goal[0] == GOAL_NONE &&
            drives_mate_seeking(local)) {
            seek_mate(pop, local);
        }
        if (being_conception(local) != 0 && being_drive(local, DRIVE_SEX) >= PREGNANT_SEX_FLOOR) {
            being_drive_down(local, DRIVE_SEX);
        }
    }
    if (being_drive(local, DRIVE_SEX) < DRIVES_MATE_SEX && local->delta.goal[0] == GOAL_MATE)
        drives_goal_clear(local);
}

} // namespace

uint8_t drives_mate_seeking(const being *local)
{
    const genome &g = being_genetics(local);
    // Two gene bits choose the row and two the column, giving 0 to 15. Bits 2 and 3 make 2 * 4 + 3
    // = 11, so base 12 is read and its lowest bit returned.
    const int32_t address = static_cast<int32_t>(((g[3] >> 10) & 3) * 4 + ((g[2] >> 2) & 3));
    return genetics_base(g, address + 1) & 1;
}

uint32_t drives_crowding_count(const being *local, std::span<const being> beings)
{
    uint32_t count = 1;
    for (const being &other : beings) {
        // Identity is by address, so a copy of local in beings would count as a neighbour.
        if (&other == local)
            continue;
        vector2 delta;
        being_location_delta(&other, local, &delta);
        // Offsets (1, 1) give 2 and count; (2, 0) gives 4 and does not. The 64-bit products keep
        // distant pairs from overflowing.
        const int64_t distance = static_cast<int64_t>(delta.x) * delta.x + static_cast<int64_t>(delta.y) * delta.y;
        if (distance < DRIVES_CROWDING_DISTANCE)
            ++count;
    }
    return count;
}

namespace {

// The drives of local with its neighbours (itself among them) counted.
void drives_update_counted(const population &pop, being *local, uint32_t neighbours)
{
    if (being_energy_less(local, DRIVES_HUNGRY_ENERGY)) {
        being_drive_up(local, DRIVE_HUNGER);
        being_drive_down(local, DRIVE_SEX);
    } else {
        being_drive_down(local, DRIVE_HUNGER);
    }

    uint8_t crowding = local->delta.crowding;
    if (neighbours <= crowding) {
        being_drive_up(local, DRIVE_SOCIAL);
    } else {
        being_drive_down(local, DRIVE_SOCIAL);
    }
    if (neighbours < crowding && crowding > DRIVES_CROWDING_MIN)
        --crowding;
    if (neighbours > crowding && crowding < DRIVES_CROWDING_MAX)
        ++crowding;
    local->delta.crowding = crowding;

    sex_drive(pop, local);

    if (being_speed(local) > FATIGUE_SPEED) {
        being_drive_up(local, DRIVE_FATIGUE);
        if (being_state(local) & BEING_STATE_SWIMMING)
            being_drive_up(local, DRIVE_FATIGUE);
        being_drive_down(local, DRIVE_SEX);
    } else {
        being_drive_down(local, DRIVE_FATIGUE);
    }
}

} // namespace

void drives_update(const population &pop, being *local, std::span<const being> beings)
{
    drives_update_counted(pop, local, drives_crowding_count(local, beings));
}

void drives_pass(const population &pop, being *local, void *)
{
    drives_update(pop, local, pop.living);
}

void drives_beings(const population &pop, uint32_t first, uint32_t end)
{
    const std::span<being> living = pop.living;
    if (living.size() > BEING_MAX) {
        for (uint32_t i = first; i < end; i++)
            drives_update(pop, &living[i], living);
        return;
    }
    // The places gathered once: each count read them all from the far-apart records.
    std::array<int32_t, BEING_MAX> xs;
    std::array<int32_t, BEING_MAX> ys;
    const auto count = static_cast<uint32_t>(living.size());
    for (uint32_t j = 0; j < count; j++) {
        xs[j] = being_location_x(&living[j]);
        ys[j] = being_location_y(&living[j]);
    }
    for (uint32_t i = first; i < end; i++) {
        // Beyond the cap a difference is far out of crowding reach and its
        // square may wrap: ruled out apart, so the test runs side by side.
        // Itself at distance 0 is the one always counted.
        uint32_t neighbours = 0;
        for (uint32_t j = 0; j < count; j++) {
            const auto dx = static_cast<uint32_t>(std::abs(xs[j] - xs[i]));
            const auto dy = static_cast<uint32_t>(std::abs(ys[j] - ys[i]));
            const uint32_t within = static_cast<uint32_t>(dx < CROWDING_CAP) & static_cast<uint32_t>(dy < CROWDING_CAP);
            neighbours += within & static_cast<uint32_t>(dx * dx + dy * dy < DRIVES_CROWDING_DISTANCE);
        }
        drives_update_counted(pop, &living[i], neighbours);
    }
}

void drives_goal_location(being *local, uint16_t x, uint16_t y)
{
    local->delta.goal = {GOAL_LOCATION, x, y, GOAL_TIMEOUT};
}

void drives_goal_mate(being *local, uint16_t first_name, uint16_t family_name)
{
    local->delta.goal = {GOAL_MATE, first_name, family_name, GOAL_TIMEOUT};
}

// Only the type is reset; the operands and the countdown keep their old values.
void drives_goal_clear(being *local)
{
    local->delta.goal[0] = GOAL_NONE;
}

void drives_goal_tick(being *local)
{
    // The goal is dropped on the tick that finds 0, so a countdown of 1440 ends on the 1441st
    // tick.
    if (local->delta.goal[3] != 0) {
        --local->delta.goal[3];
    } else {
        local->delta.goal[0] = GOAL_NONE;
    }
}

void drives_goal_follow(being *local)
{
    if (local->delta.goal[0] == GOAL_LOCATION) {
        // The state is still last cycle's here: a swimmer keeps steering for land.
        if ((being_state(local) & BEING_STATE_SWIMMING) == 0) {
            // A being at (100, 50) with its goal at (60, 50) gets (40, 0), which points away from
            // the goal.
            vector2 away = {being_location_x(local) - local->delta.goal[1],
                            being_location_y(local) - local->delta.goal[2]};
            being_face_vector(local, &away);
        }
        // The goal is used up even when a swimmer did not turn.
        drives_goal_clear(local);
        local->braindata.script_overrides &= static_cast<uint16_t>(~1u);
    }
    drives_goal_tick(local);
}
