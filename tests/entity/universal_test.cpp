#include "support/land.h"
#include "entity/universal.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "day_world.h"
#include "entity/being.h"
#include "land/weather.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace universal_test {

namespace {

using Universal = DayWorld;

TEST_F(Universal, AwakeLevelFollowsDaylightWaterEnergyAndSpeed)
{
    struct row {
        uint16_t time;
        uint8_t height;
        uint16_t energy;
        uint8_t speed;
        uint8_t level;
    };
    // The rows fix an order of precedence: no energy gives 0 even in water or at speed, then
    // daylight or water gives 2, then hunger or movement at night gives 1. Hunger here includes
    // 1280 itself, since 1281 sleeps.
    const row rows[] = {
        {351, DRY_HEIGHT, 5000, 0, 0}, // last night minute
        {352, DRY_HEIGHT, 5000, 0, 2}, // dawn
        {1183, DRY_HEIGHT, 5000, 0, 2}, // end of dusk
        {1184, DRY_HEIGHT, 5000, 0, 0}, {100, WET_HEIGHT, 5000, 0, 2}, // in the water at night
        {100, DRY_HEIGHT, 1280, 0, 1}, // hungry at night
        {100, DRY_HEIGHT, 1281, 0, 0},  {100, DRY_HEIGHT, 5000, 3, 1}, // still moving at night
        {720, DRY_HEIGHT, 0, 0, 0}, // dead
        {720, WET_HEIGHT, 0, 4, 0},
    };
    for (const row &r : rows) {
        flood(r.height);
        set_clock(40, r.time);
        being *local = add_being(SEX_FEMALE, 5000, 5000);
        local->delta.stored_energy = r.energy;
        local->delta.velocity[0] = r.speed;
        // The last argument of a pass is an optional result, so null is accepted where the test
        // has no use for it.
        universal_awake_pass(pop(), local, nullptr);
        EXPECT_EQ(local->delta.awake, r.level) << "time " << r.time << " energy " << r.energy;
        world()->being_count = 0;
    }
}

TEST_F(Universal, StillDryBeingIsHungryBelowFullEnergyButMovingOneIsNot)
{
    being *still = add_being(SEX_FEMALE, 5000, 5000);
    // Both beings hold the same 3000 energy, so speed alone decides the hungry flag.
    still->delta.stored_energy = 3000;
    universal_cycle(pop(), still);
    EXPECT_TRUE(still->delta.macro_state & BEING_STATE_HUNGRY);

    world()->being_count = 0;
    being *moving = add_being(SEX_FEMALE, 5000, 5000);
    moving->delta.stored_energy = 3000;
    moving->delta.velocity[0] = 5;
    universal_cycle(pop(), moving);
    EXPECT_FALSE(moving->delta.macro_state & BEING_STATE_HUNGRY);
    EXPECT_TRUE(moving->delta.macro_state & BEING_STATE_MOVING);
}

TEST_F(Universal, SwimmerKeepsHeadAndBackAndWashesOffOneParasitePerCycle)
{
    flood(WET_HEIGHT);
    being *swimmer = add_being(SEX_MALE, 5000, 5000);
    // Each slot holds a different item, so a survivor found in the wrong slot would be noticed.
    // The back item also carries the child flag, which must survive with it: a carried child is
    // not washed off.
    swimmer->changes.inventory = {INVENTORY_ROCK,    INVENTORY_TWIG,   INVENTORY_SHELL | INVENTORY_CHILD,
                                  INVENTORY_FISH,    INVENTORY_BRANCH, INVENTORY_SPEAR,
                                  INVENTORY_SCRAPER, INVENTORY_GRASS};
    swimmer->delta.parasites = 2;
    swimmer->delta.posture = 9;
    // The third cycle starts with no parasites and must stay at 0 rather than wrap to 255.
    const uint8_t expected_parasites[] = {1, 0, 0};
    for (uint8_t parasites : expected_parasites) {
        universal_cycle(pop(), swimmer);
        EXPECT_EQ(swimmer->delta.parasites, parasites);
    }
    EXPECT_TRUE(swimmer->delta.macro_state & BEING_STATE_SWIMMING);
    EXPECT_EQ(swimmer->delta.posture, 0);
    EXPECT_EQ(swimmer->changes.inventory[BODY_HEAD], INVENTORY_ROCK);
    EXPECT_EQ(swimmer->changes.inventory[BODY_BACK], INVENTORY_SHELL | INVENTORY_CHILD);
    for (int32_t slot : {BODY_TEETH, BODY_FRONT, BODY_LEFT_HAND, BODY_RIGHT_HAND, BODY_LEFT_FOOT, BODY_RIGHT_FOOT}) {
        EXPECT_EQ(swimmer->changes.inventory[slot], 0) << "slot " << slot;
    }
}

TEST_F(Universal, SpeedRisesByOneAndFallsByUpToThree)
{
    // A fast, well-fed walker on flat land by day aims at the top speed 39.
    being *walker = add_being(SEX_MALE, 5000, 5000, genes::fifteen);
    walker->delta.velocity[0] = 10;
    universal_cycle(pop(), walker);
    EXPECT_EQ(walker->delta.velocity[0], 11);

    // A hungry one by day stops to eat.
    world()->being_count = 0;
    being *hungry = add_being(SEX_MALE, 5000, 5000, genes::fifteen);
    hungry->delta.stored_energy = 1000;
    hungry->delta.velocity[0] = 10;
    universal_cycle(pop(), hungry);
    // Slowing is limited to 3 a cycle, so stopping from 10 takes several cycles: 10, 7, 4.
    EXPECT_EQ(hungry->delta.velocity[0], 7);
    universal_cycle(pop(), hungry);
    EXPECT_EQ(hungry->delta.velocity[0], 4);
}

TEST_F(Universal, TerritoryFamiliarityQuartersWhenFull)
{
    being *local = add_being(SEX_FEMALE, 5000, 7000); // cell 2 + 16 * 3
    // A cell is 2048 units wide and a row has 16 of them: 5000 >> 11 = 2 and 7000 >> 11 = 3, which
    // gives cell 50.
    const uint32_t cell = (5000 >> 11) + 16 * (7000 >> 11);
    local->events.territory[cell].familiarity = 65533;
    local->events.territory[0].familiarity = 101;
    universal_cycle(pop(), local);
    EXPECT_EQ(local->events.territory[cell].familiarity, 65534);
    // Below the limit only the occupied cell changes.
    EXPECT_EQ(local->events.territory[0].familiarity, 101);
    universal_cycle(pop(), local);
    // The next visit would fill the 16-bit counter, so every tested cell is quartered, even one
    // the being is not in. This keeps their proportions: 65535 / 4 = 16383 and 101 / 4 = 25, both
    // rounded down.
    EXPECT_EQ(local->events.territory[cell].familiarity, 16383);
    EXPECT_EQ(local->events.territory[0].familiarity, 25);
}

TEST_F(Universal, MassCountsHeightAndFat)
{
    being *local = add_being(SEX_MALE, 5000, 5000, genes::fifteen);
    local->delta.height = 65535;
    universal_cycle(pop(), local);
    // Energy is read after the cycle, which has already charged for it. With 4999 left, 15 * 4999
    // * 1750 >> 16 = 2002, so the cap of 1750 applies and the mass is 8750. The product fits in 32
    // signed bits for any 16-bit energy.
    const int32_t fat = (15 * static_cast<int32_t>(local->delta.stored_energy) * 1750) >> 16;
    EXPECT_EQ(local->delta.mass, 7000 + (fat < 1750 ? fat : 1750));
}

TEST_F(Universal, SwimmerTurnsTowardHigherLand)
{
    flood(WET_HEIGHT);
    // Land rises toward +y: a swimmer facing +x turns left toward it.
    for (int32_t y = 0; y < 512; y++) {
        for (int32_t x = 0; x < 512; x++) {
            set_tile(x, y, static_cast<uint8_t>(y < 90 ? 60 + y / 2 : 105));
        }
    }
    being *swimmer = add_being(SEX_MALE, 5000, 64 * 40);
    swimmer->delta.direction_facing = 0;
    universal_turn_to_land(land(), swimmer);
    EXPECT_GT(swimmer->delta.direction_facing, 0);
    EXPECT_LT(swimmer->delta.direction_facing, 128);
}

// Moving and its cost on flat land; wrapping at the world edge.
TEST_F(Universal, EnergyPassMovesAndCharges)
{
    struct row {
        genes kind;
        uint16_t x;
        uint8_t speed;
        uint16_t moved_x;
        uint16_t energy_after;
    };
    // Speed 20 along +x: 840 * 20 / 512 = 32 units; q = 128, cost (32 + 4) >> 2 = 9,
    // less (15 * 9) >> 5 = 4 for a stamina gene of 15.
    const row rows[] = {
        {genes::zero, 1000, 20, 1032, 4991},
        {genes::fifteen, 1000, 20, 1032, 4995},
        {genes::zero, 32760, 20, 24, 4991},
        {genes::zero, 1000, 0, 1000, 5000 - 1}, // (0 + 4) >> 2 = 1
    };
    for (const row &r : rows) {
        being *local = add_being(SEX_MALE, r.x, 3000, r.kind);
        local->delta.velocity[0] = r.speed;
        universal_energy_pass(pop(), local, nullptr);
        EXPECT_EQ(local->delta.location[0], r.moved_x);
        EXPECT_EQ(local->delta.location[1], 3000);
        EXPECT_EQ(local->delta.stored_energy, r.energy_after) << "x " << r.x;
        world()->being_count = 0;
    }
}

TEST_F(Universal, SleeperStopsAndPaysOne)
{
    being *sleeper = add_being(SEX_MALE, 1000, 1000);
    // Asleep, the being is halted before it moves: the location stays put and the charge is the
    // standing cost of 1, not that of speed 12.
    sleeper->delta.awake = 0;
    sleeper->delta.velocity[0] = 12;
    universal_energy_pass(pop(), sleeper, nullptr);
    EXPECT_EQ(sleeper->delta.velocity[0], 0);
    EXPECT_EQ(sleeper->delta.location[0], 1000);
    EXPECT_EQ(sleeper->delta.stored_energy, 4999);
}

TEST_F(Universal, HonorDecayFlagFromHonor254)
{
    for (uint8_t honor : {253, 254, 255}) {
        being *local = add_being(SEX_MALE, 1000, 1000);
        local->delta.honor = honor;
        // The flag starts at 0 and is passed by address, so the pass reports through it.
        int32_t flag = 0;
        universal_energy_pass(pop(), local, &flag);
        EXPECT_EQ(flag, honor >= 254 ? 1 : 0) << "honor " << int(honor);
    }
}

TEST_F(Universal, OldAgeOnlyPastTwentyNineYearsAndOnlyAtMidnight)
{
    // The being's next draw is the second word of its pair, so the pair picks the draw.
    const uint32_t today = 12000;
    struct row {
        uint32_t age_days;
        uint16_t time;
        uint16_t draw;
        uint16_t energy_after;
    };
    // A year is 364 days, and the chance grows by one draw value for each year past 29. The loss
    // is 1280 on top of the sleeper's 1. In the last row the unsigned age wraps to a huge number,
    // which must not count as great age.
    const row rows[] = {
        {29 * 364 + 363, 0, 0, 4999}, // 29 years: never
        {30 * 364, 0, 0, 4999 - 1280}, // 30 years: a draw below 1
        {30 * 364, 0, 1, 4999},        {31 * 364, 0, 1, 4999 - 1280}, // 31 years: a draw below 2
        {30 * 364, 1, 0, 4999}, // only at midnight
        {0u - 100u, 0, 0, 4999}, // born after today, as after a file load
    };
    for (const row &r : rows) {
        set_clock(today, r.time);
        being *local = add_being(SEX_FEMALE, 1000, 1000);
        // Sleep keeps the ordinary cost at 1, so any further loss comes from age.
        local->delta.awake = 0;
        local->delta.random_seed = {77, r.draw};
        local->constant.date_of_birth = today - r.age_days;
        universal_energy_pass(pop(), local, nullptr);
        EXPECT_EQ(local->delta.stored_energy, r.energy_after) << "age " << r.age_days << " draw " << r.draw;
        world()->being_count = 0;
    }
}

TEST_F(Universal, VelocityHistoryShifts)
{
    being *local = add_being(SEX_MALE, 1000, 1000);
    local->delta.velocity = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    universal_velocity_pass(pop(), local, nullptr);
    // Slot 0 keeps the current speed and is copied into slot 1, while the oldest value, 0, drops
    // out. A shift that started at the front would spread the 9 over the whole history.
    const std::array<uint8_t, 10> expected{9, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(local->delta.velocity, expected);
}

class Sight : public DayWorld {};

TEST_F(Sight, ReachesExactly2000UnitsAhead)
{
    being *viewer = add_being(SEX_MALE, 10000, 10000);
    viewer->delta.direction_facing = 0;
    const vector2 at_range{12000, 10000};
    const vector2 past_range{12001, 10000};
    const vector2 diagonal{10000 + 1200, 10000 + 1600}; // 2000 units at an angle
    EXPECT_TRUE(being_line_of_sight(land(), viewer, &at_range));
    EXPECT_FALSE(being_line_of_sight(land(), viewer, &past_range));
    EXPECT_TRUE(being_line_of_sight(land(), viewer, &diagonal));
}

TEST_F(Sight, NeverStraightBehind)
{
    being *viewer = add_being(SEX_MALE, 10000, 10000);
    for (uint8_t facing : {0, 64, 128, 192, 37}) {
        viewer->delta.direction_facing = facing;
        vector2 ahead;
        vector_direction(&ahead, facing, 268); // about 100 units
        const vector2 behind{10000 - ahead.x, 10000 - ahead.y};
        const vector2 close_behind{10000 - ahead.x / 50, 10000 - ahead.y / 50};
        EXPECT_FALSE(being_line_of_sight(land(), viewer, &behind)) << int(facing);
        if (close_behind.x != 10000 || close_behind.y != 10000) {
            EXPECT_FALSE(being_line_of_sight(land(), viewer, &close_behind)) << int(facing);
        }
        const vector2 in_front{10000 + ahead.x, 10000 + ahead.y};
        EXPECT_TRUE(being_line_of_sight(land(), viewer, &in_front)) << int(facing);
    }
}

TEST_F(Sight, HighGroundBlocks)
{
    being *viewer = add_being(SEX_MALE, 64 * 100, 64 * 100);
    viewer->delta.direction_facing = 0;
    const vector2 target{64 * 120, 64 * 100};
    EXPECT_TRUE(being_line_of_sight(land(), viewer, &target));
    set_tile(110, 100, 255);
    EXPECT_FALSE(being_line_of_sight(land(), viewer, &target));
}

TEST_F(Sight, NightAndWeatherUseUpTheBudget)
{
    being *viewer = add_being(SEX_MALE, 10000, 10000);
    viewer->delta.direction_facing = 0;
    const vector2 far{11900, 10000};
    const vector2 near{10300, 10000};
    set_clock(40, 100); // clear night: 150 of the budget per tile
    EXPECT_FALSE(being_line_of_sight(land(), viewer, &far));
    EXPECT_TRUE(being_line_of_sight(land(), viewer, &near));
    set_clock(40, 720);
    EXPECT_TRUE(being_line_of_sight(land(), viewer, &far));
}

TEST_F(Sight, SeesAcrossTheWorldEdgeOnlyWhenFacingThatWay)
{
    being *viewer = add_being(SEX_MALE, 100, 5000);
    const vector2 across{32700, 5150}; // (-168, 150) away through the edge at x = 0
    struct row {
        uint8_t facing;
        bool visible;
    };
    // Facing 63 still has the target in front, but octant 1 does not try the -x image.
    const row rows[] = {{128, true}, {64, true}, {63, false}, {0, false}};
    for (const row &r : rows) {
        viewer->delta.direction_facing = r.facing;
        EXPECT_EQ(being_line_of_sight(land(), viewer, &across), r.visible) << int(r.facing);
        EXPECT_FALSE(being_line_of_sight_direct(land(), viewer, &across));
    }
}

// The lists the universal cycle tries: every being whose nearest wrapped
// place is in range, across both edges, none past it, and newborns (a carrier
// may move them) in every list and with none of their own.
TEST_F(Sight, ReachListsHoldEveryoneInRangeAndEveryNewborn)
{
    struct placed {
        int32_t x, y;
        bool newborn;
        bool listed; // in the list of being 0
    };
    const placed others[] = {
        {10000, 10000, false, true}, // the same place
        {12000, 10000, false, true}, // at range
        {12001, 10000, false, false}, // just past it
        {8800, 8400, false, true}, // 2000 units at an angle
        {25000, 25000, true, true}, // far away, but newborn
        {25000, 25100, false, false},
    };
    being *viewer = add_being(SEX_MALE, 10000, 10000);
    for (const placed &o : others) {
        being *b = add_being(SEX_FEMALE, o.x, o.y);
        // Against day 40, a birth on day 39 makes a newborn and a birth on day 0 does not.
        b->constant.date_of_birth = o.newborn ? 39 : 0;
    }
    being *edge = add_being(SEX_MALE, 100, 32700); // near both edges
    being *across = add_being(SEX_FEMALE, 32700, 150);
    (void)viewer;
    (void)edge;
    (void)across;
    const auto all = living();
    // Sized for the whole population, as a list may hold nearly everyone.
    std::vector<uint16_t> list(all.size());
    const uint32_t today = 40;
    const uint32_t found = being_sight_reach_list(all, 0, today, list.data());
    std::vector<uint16_t> expected;
    for (uint32_t i = 0; i < std::size(others); i++) {
        if (others[i].listed) {
            // The viewer holds slot 0, so others[i] sits in slot i + 1. The comparison also
            // requires ascending order and leaves out the viewer itself.
            expected.push_back(static_cast<uint16_t>(i + 1));
        }
    }
    EXPECT_EQ(std::vector<uint16_t>(list.begin(), list.begin() + found), expected);
    const uint16_t edge_slot = static_cast<uint16_t>(std::size(others) + 1);
    const uint32_t edge_found = being_sight_reach_list(all, edge_slot, today, list.data());
    // Slot 5 is the distant newborn. The other being is 168 units away in x and 218 in y once both
    // edges are crossed, about 275 in all.
    const std::vector<uint16_t> through_edges{5, static_cast<uint16_t>(edge_slot + 1)};
    EXPECT_EQ(std::vector<uint16_t>(list.begin(), list.begin() + edge_found), through_edges);
    // For a newborn the result is a marker instead of a count, so callers must test for it before
    // reading the list.
    EXPECT_EQ(being_sight_reach_list(all, 5, today, list.data()), SIGHT_REACH_EVERY);
}

} // namespace

} // namespace universal_test
