// Drives and goals: the four drives (hunger, social, fatigue, sex) that the
// drives pass moves every cycle, the crowding a being prefers, and the one
// goal a being holds: a place to turn toward or a mate to find.
#pragma once

#include <cstdint>
#include <span>

#include "entity/being.h"

struct population;

// The drive indices (DRIVE_HUNGER ... DRIVE_SEX) and goal types (GOAL_NONE,
// GOAL_LOCATION, GOAL_MATE) are those of entity/being.h; being_drive_up,
// being_drive_down and being_drive_clear there move one drive.

constexpr uint16_t GOAL_TIMEOUT = 1440; // cycles a new goal lasts
constexpr uint16_t DRIVES_HUNGRY_ENERGY = 1280; // below this energy hunger rises
constexpr uint8_t DRIVES_MATE_SEX = 100; // sex drive above which a mate is sought
constexpr int32_t DRIVES_CROWDING_DISTANCE = 4; // squared location units counted as crowding
constexpr uint8_t DRIVES_CROWDING_MIN = 1;
constexpr uint8_t DRIVES_CROWDING_MAX = 3;

// Per-being pass of the cycle, for every being after the universal cycle:
// hunger, crowding and social drive, sex drive and mate goal, fatigue.
// The live beings of pop are those counted for crowding.
void drives_pass(const population &pop, being *local, void *data);
// drives_pass for beings first .. end - 1 of pop's living.
void drives_beings(const population &pop, uint32_t first, uint32_t end);

// The same with the beings to count for crowding given directly (local among
// them or not; it is counted once either way); pop gives the clock and the
// receiver of the mate memory.
void drives_update(const population &pop, being *local, std::span<const being> beings);

// Beings closer than 2 location units to local (squared distance below 4),
// local itself always counted once.
uint32_t drives_crowding_count(const being *local, std::span<const being> beings);

// 1 when the being's mate-seeking gene bit is set, else 0.
uint8_t drives_mate_seeking(const being *local);

// Location goal at (x, y) in location units; lasts 1440 cycles.
void drives_goal_location(being *local, uint16_t x, uint16_t y);
// Mate goal for the being named by the two codes; lasts 1440 cycles.
void drives_goal_mate(being *local, uint16_t first_name, uint16_t family_name);
void drives_goal_clear(being *local);
// One cycle of the goal's time-out: counts down, and drops the goal once at 0.
void drives_goal_tick(being *local);
// Goal following, called by the universal cycle for a being that is not hungry
// and not swimming, grooming, showing force or attacking: a location goal
// turns the being once (facing from the goal toward the being) and is cleared.
void drives_goal_follow(being *local);
