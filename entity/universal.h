// A being's minute: the awake check, the universal cycle (state, steering,
// eating, speed, wandering, territory, mass), the energy and movement pass
// with old age, the velocity history and the line of sight over the land.
// Per-being passes have the shape of population_pass (entity/population.h).
#pragma once

#include <cstdint>

#include "toolkit/math.h"

struct being;
struct population;

// Awake levels stored in delta.awake.
constexpr uint8_t AWAKE_ASLEEP = 0;
constexpr uint8_t AWAKE_NIGHT = 1;   // awake at night: hungry or still moving
constexpr uint8_t AWAKE_FULLY = 2;   // by day, or in the water

// Squared distances of the nearest-beings record start out empty.
constexpr uint32_t NEAREST_NONE = 0xFFFFFFFFu;

// What the universal cycle hands the social pass and reads back afterwards.
struct being_nearest {
    being *local;
    uint8_t attended_index;          // attention [1] of local when the pass started
    uint32_t opposite_sex_distance;  // squared location units, NEAREST_NONE when empty
    being *opposite_sex;
    uint32_t same_sex_distance;
    being *same_sex;
};

// Awake level 0-2 of a being at the land's current clock and tide.
uint8_t universal_awake_level(const being *local);
// Pass: stores universal_awake_level into delta.awake.
void universal_awake_pass(const population &pop, being *local, void *data);

// The universal cycle of one awake being (callers check delta.awake).
void universal_cycle(const population &pop, being *local);
// Pass: universal_cycle for every being whose delta.awake is not 0.
void universal_cycle_pass(const population &pop, being *local, void *data);

// The state description is being_state_text (entity/being.h).

// Seven corrective turns of the facing toward higher land (toward the shore).
void universal_turn_to_land(being *local);

// Pass: moves the being, charges its movement energy and applies old age at
// midnight. data points at an int32_t flag that is set to 1 when the being's
// honor is 254 or more (the cycle then decays every honor); data may be null.
void universal_energy_pass(const population &pop, being *local, void *data);

// Pass: shifts the velocity history one place (velocity [9..1] = [8..0]).
void universal_velocity_pass(const population &pop, being *local, void *data);

// Gene 0-15 with high address f(w1, s1) * 4 + f(w2, s2) and low address
// f(w3, s3) * 4 + f(w4, s4), where f(w, s) = (genetics [w] >> s) & 3.
uint8_t universal_gene(const being *local, int32_t w1, int32_t s1, int32_t w2, int32_t s2, int32_t w3,
                       int32_t s3, int32_t w4, int32_t s4);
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
bool being_line_of_sight(const being *local, const vector2 *target);
// The same test on one image only: target may lie outside 0-32767.
bool being_line_of_sight_direct(const being *local, const vector2 *target);
