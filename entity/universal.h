// A being's minute: the awake check, the universal cycle (state, steering,
// eating, speed, wandering, territory, mass), the energy and movement pass
// with old age, the velocity history and the line of sight over the land.
// Per-being passes have the shape of population_pass (entity/population.h).
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/math.h"

struct being;
struct land_record;
struct population;

// Awake levels stored in delta.awake.
constexpr uint8_t AWAKE_ASLEEP = 0;
constexpr uint8_t AWAKE_NIGHT = 1; // awake at night: hungry or still moving
constexpr uint8_t AWAKE_FULLY = 2; // by day, or in the water

// Squared distances of the nearest-beings record start out empty.
constexpr uint32_t NEAREST_NONE = 0xFFFFFFFFu;

// Which beings may be in sight of which, from the locations alone, worked
// out before the universal cycle in parallel. A being's list names, in slot
// order, every other being whose nearest wrapped place lies within sight
// range; no other can be seen. Only a newborn can move during the cycle (a
// carrier takes it along): it is in every list, and has none of its own.
constexpr uint16_t SIGHT_REACH_EVERY = 0xFFFF; // a list size: every other being is tried
struct sight_reach {
    uint32_t count; // beings 0 .. count - 1 have lists; slots after them are this cycle's births
    uint32_t stride; // room of one list
    const uint16_t *slots; // being i's list from i * stride
    const uint16_t *sizes; // entries of each list
};

// What the universal cycle hands the social pass and reads back afterwards.
struct being_nearest {
    being *local;
    const sight_reach *reach; // null: every other being is tried
    uint8_t attended_index; // attention [1] of local when the pass started
    uint32_t opposite_sex_distance; // squared location units, NEAREST_NONE when empty
    being *opposite_sex;
    uint32_t same_sex_distance;
    being *same_sex;
};

// Awake level 0-2 of a being at the land's current clock and tide.
uint8_t universal_awake_level(const land_record *land, const being *local);
// Pass: stores universal_awake_level into delta.awake.
void universal_awake_pass(const population &pop, being *local, void *data);

// The universal cycle of one awake being (callers check delta.awake); reach may be null.
void universal_cycle(const population &pop, being *local, const sight_reach *reach = nullptr);
// Pass: universal_cycle for every being whose delta.awake is not 0; data is a
// const sight_reach * made for this population, or null.
void universal_cycle_pass(const population &pop, being *local, void *data);

// The state description is being_state_text (entity/being.h).

// Seven corrective turns of the facing toward higher land (toward the shore).
void universal_turn_to_land(const land_record *land, being *local);

// Pass: moves the being, charges its movement energy and applies old age at
// midnight. data points at an int32_t flag that is set to 1 when the being's
// honor is 254 or more (the cycle then decays every honor); data may be null.
void universal_energy_pass(const population &pop, being *local, void *data);

// Pass: shifts the velocity history one place (velocity [9..1] = [8..0]).
void universal_velocity_pass(const population &pop, being *local, void *data);

// Gene 0-15 with high address f(w1, s1) * 4 + f(w2, s2) and low address
// f(w3, s3) * 4 + f(w4, s4), where f(w, s) = (genetics [w] >> s) & 3.
uint8_t universal_gene(const being *local, int32_t w1, int32_t s1, int32_t w2, int32_t s2, int32_t w3, int32_t s3,
                       int32_t w4, int32_t s4);
// Genes of the cycle, 0-15, read from the being's genome.
uint8_t universal_swim_gene(const being *local);
uint8_t universal_wander_gene(const being *local);
uint8_t universal_speed_gene(const being *local);
uint8_t universal_stamina_gene(const being *local);
uint8_t universal_fat_gene(const being *local);
uint8_t universal_downhill_gene(const being *local);
uint8_t universal_sight_budget_gene(const being *local);
uint8_t universal_sight_step_gene(const being *local);
// min(1750, (fat gene * stored energy * 1750) >> 16).
int32_t universal_body_fat(const being *local);

// True when the being at its location and facing sees the target location
// (location units), trying the wrapped images the facing allows.
bool being_line_of_sight(const land_record *land, const being *local, const vector2 *target);
// The same test on one image only: target may lie outside 0-32767.
bool being_line_of_sight_direct(const land_record *land, const being *local, const vector2 *target);
// Writes into out, in slot order, the slots of living (below 65535 of them)
// other than index that being index may see during the universal cycle of
// date today; returns how many, or SIGHT_REACH_EVERY for a being that may move.
uint32_t being_sight_reach_list(std::span<const being> living, uint32_t index, uint32_t today, uint16_t *out);
// The same for beings first .. end - 1: being i's list from slots + i * stride
// (stride at least living.size()), its size into sizes [i].
void being_sight_reach_lists(std::span<const being> living, uint32_t first, uint32_t end, uint32_t today,
                             uint16_t *slots, size_t stride, uint16_t *sizes);
