// Drives and goals: the four drives (hunger, social, fatigue, sex) that the
// drives pass moves every cycle, the crowding a being prefers, and the one
// goal a being holds: a place to turn toward or a mate to find.
#pragma once

#include <cstdint>

struct Simulation;
struct being;

enum drive_index : int32_t {
    DRIVE_HUNGER = 0,
    DRIVE_SOCIAL = 1,
    DRIVE_FATIGUE = 2,
    DRIVE_SEX = 3,
    DRIVES = 4
};

enum goal_kind : uint16_t {
    GOAL_NONE = 0,
    GOAL_LOCATION = 1,
    GOAL_MATE = 2,
};

constexpr uint16_t GOAL_TIMEOUT = 1440;          // cycles a new goal lasts
constexpr uint16_t DRIVES_HUNGRY_ENERGY = 1280;  // below this energy hunger rises
constexpr uint8_t DRIVES_MATE_SEX = 100;         // sex drive above which a mate is sought
constexpr int32_t DRIVES_CROWDING_DISTANCE = 4;  // squared location units counted as crowding
constexpr uint8_t DRIVES_CROWDING_MIN = 1;
constexpr uint8_t DRIVES_CROWDING_MAX = 3;

// Per-being pass of the cycle, for every being after the universal cycle:
// hunger, crowding and social drive, sex drive and mate goal, fatigue.
// group gives the beings counted for crowding. Returns 0.
int32_t drives_pass(Simulation *group, being *local, void *data);

// The same with the beings to count for crowding given directly (beings[0 .. count - 1],
// local among them or not; local is counted once either way).
void drives_update(being *local, const being *beings, uint32_t count);

// Number of beings of beings[0 .. count - 1] closer than 2 location units to local,
// local itself always counted once.
uint32_t drives_crowding_count(const being *local, const being *beings, uint32_t count);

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
