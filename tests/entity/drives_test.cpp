#include <gtest/gtest.h>

#include <memory>

#include "support/land.h"
#include "entity/being.h"
#include "entity/drives.h"
#include "entity/episodic.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"
#include "test_population.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace drives_test {

namespace {

// Large enough that TODAY - 400, the oldest birth date used here, does not wrap below zero.
constexpr uint32_t TODAY = 1000;
constexpr uint32_t NO_MATE_SEEKING = 0; // mate-seeking base is A
constexpr uint32_t MATE_SEEKING = 0xFFFFFFFFu; // mate-seeking base is G

void set_clock(land_record *land)
{
    land_clear(land, 1, TODAY);
    land_set_time(land, 720);
}

std::unique_ptr<being> make_being(uint32_t genes, uint16_t first, uint8_t family0, uint8_t family1)
{
    auto local = std::make_unique<being>();
    // The sex goes into the lowest bits of word 0; the other bases all take the same value, so
    // each gene is at one end of its range.
    local->constant.genetics = {genes | SEX_MALE, genes, genes, genes};
    local->constant.first_name = first;
    local->constant.family_name = {family0, family1};
    local->constant.date_of_birth = TODAY; // too young for the sex drive unless a test says otherwise
    local->delta.awake = AWAKE_FULLY;
    // Well above the hunger edge of 1280, so hunger falls and does not pull the sex drive down
    // unless a test lowers the energy.
    local->delta.stored_energy = 3000;
    local->delta.crowding = 1;
    local->delta.location = {5000, 5000};
    // Neutral is not zero: an entry left at 0 would stand for a strongly bad feeling.
    for (episodic_entry &entry : local->events.episodic)
        entry.affect = AFFECT_NEUTRAL;
    return local;
}

void alone(const population &pop, being *local)
{
    drives_update(pop, local, std::span<const being>(local, 1));
}

} // namespace

TEST(Drives, HungerAtTheEnergyEdge)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    set_clock(land);
    struct hunger_case {
        uint16_t energy;
        uint8_t hunger, sex;
    };
    const hunger_case cases[] = {{1279, 11, 19}, {1280, 9, 20}, {0, 11, 19}};
    for (const hunger_case &c : cases) {
        auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
        local->delta.stored_energy = c.energy;
        local->changes.drives = {10, 0, 0, 20};
        alone(pop, local.get());
        EXPECT_EQ(local->changes.drives[DRIVE_HUNGER], c.hunger) << "energy " << c.energy;
        EXPECT_EQ(local->changes.drives[DRIVE_SEX], c.sex) << "energy " << c.energy;
    }
    // Saturation at both ends.
    auto full = make_being(NO_MATE_SEEKING, 1, 1, 1);
    full->delta.stored_energy = 100;
    full->changes.drives = {255, 0, 0, 0};
    alone(pop, full.get());
    EXPECT_EQ(full->changes.drives[DRIVE_HUNGER], 255);
    EXPECT_EQ(full->changes.drives[DRIVE_SEX], 0);
}

TEST(Drives, ALoneBeingGrowsSocialAndKeepsCrowdingOne)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    set_clock(land);
    auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
    for (int cycle = 1; cycle <= 5; ++cycle) {
        alone(pop, local.get());
        EXPECT_EQ(local->changes.drives[DRIVE_SOCIAL], cycle);
        EXPECT_EQ(local->delta.crowding, 1);
    }
}

TEST(Drives, CrowdingFollowsTheNeighboursThroughThePass)
{
    land_record *land = support::new_land();
    set_clock(land);
    auto owned = std::make_unique<test_population>(); // far too big for the stack
    test_population &group = *owned;
    group.land = land;
    group.being_count = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        group.beings[i] = *make_being(NO_MATE_SEEKING, static_cast<uint16_t>(i + 1), 1, 1);
    }
    // Three stand within 2 units (squared distance below 4); the fourth is 2 units off.
    group.beings[1].delta.location = {5001, 5001};
    group.beings[2].delta.location = {4999, 5000};
    group.beings[3].delta.location = {5002, 5000};
    group.being_count = 4;
    being *local = &group.beings[0];
    EXPECT_EQ(drives_crowding_count(local, std::span<const being>(group.beings.data(), 4)), 3u);

    local->changes.drives[DRIVE_SOCIAL] = 10;
    drives_pass(group.view(), local, nullptr);
    EXPECT_EQ(local->changes.drives[DRIVE_SOCIAL], 9); // 3 > 1: too many
    EXPECT_EQ(local->delta.crowding, 2);
    drives_pass(group.view(), local, nullptr);
    EXPECT_EQ(local->changes.drives[DRIVE_SOCIAL], 8);
    EXPECT_EQ(local->delta.crowding, 3);
    drives_pass(group.view(), local, nullptr); // 3 <= 3: content now
    EXPECT_EQ(local->changes.drives[DRIVE_SOCIAL], 9);
    EXPECT_EQ(local->delta.crowding, 3);

    // Left alone again, the preference falls back one step a cycle to 1.
    group.being_count = 1;
    drives_pass(group.view(), local, nullptr);
    EXPECT_EQ(local->delta.crowding, 2);
    drives_pass(group.view(), local, nullptr);
    EXPECT_EQ(local->delta.crowding, 1);
    drives_pass(group.view(), local, nullptr);
    EXPECT_EQ(local->delta.crowding, 1);
}

TEST(Drives, FatigueFromSpeedAndSwimming)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    set_clock(land);
    struct fatigue_case {
        uint8_t speed;
        uint16_t state;
        uint8_t fatigue, sex;
    };
    const fatigue_case cases[] = {
        {9, BEING_STATE_AWAKE | BEING_STATE_SWIMMING, 12, 19},
        {9, BEING_STATE_AWAKE, 11, 19},
        {8, BEING_STATE_AWAKE | BEING_STATE_SWIMMING, 9, 20},
        {0, BEING_STATE_AWAKE, 9, 20},
    };
    for (const fatigue_case &c : cases) {
        auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
        local->delta.velocity[0] = c.speed;
        local->delta.macro_state = c.state;
        local->changes.drives = {0, 0, 10, 20};
        alone(pop, local.get());
        EXPECT_EQ(local->changes.drives[DRIVE_FATIGUE], c.fatigue) << "speed " << int(c.speed);
        EXPECT_EQ(local->changes.drives[DRIVE_SEX], c.sex) << "speed " << int(c.speed);
    }
}

TEST(Drives, SexDriveStartsAfterDayThirty)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    set_clock(land);
    struct age_case {
        uint32_t age;
        uint8_t awake;
        uint8_t sex;
    };
    const age_case cases[] = {
        {30, AWAKE_FULLY, 50},  {31, AWAKE_FULLY, 51},  {31, AWAKE_NIGHT, 51},
        {31, AWAKE_ASLEEP, 49}, {30, AWAKE_ASLEEP, 50},
    };
    for (const age_case &c : cases) {
        auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
        local->constant.date_of_birth = TODAY - c.age;
        local->delta.awake = c.awake;
        local->changes.drives[DRIVE_SEX] = 50;
        alone(pop, local.get());
        EXPECT_EQ(local->changes.drives[DRIVE_SEX], c.sex) << "age " << c.age << " awake " << int(c.awake);
    }
    // Born after today (a file loaded onto a fresh clock): still a child.
    auto unborn = make_being(NO_MATE_SEEKING, 1, 1, 1);
    unborn->constant.date_of_birth = TODAY + 5;
    unborn->changes.drives[DRIVE_SEX] = 50;
    alone(pop, unborn.get());
    EXPECT_EQ(unborn->changes.drives[DRIVE_SEX], 50);
}

TEST(Drives, PregnancyDampsTheSexDrive)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    set_clock(land);
    auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
    local->constant.date_of_birth = TODAY - 400;
    local->changes.date_of_conception = TODAY - 3;
    local->changes.drives[DRIVE_SEX] = 40;
    alone(pop, local.get());
    EXPECT_EQ(local->changes.drives[DRIVE_SEX], 40); // +1 awake, -1 pregnant
    local->changes.drives[DRIVE_SEX] = 14;
    alone(pop, local.get());
    EXPECT_EQ(local->changes.drives[DRIVE_SEX], 15); // 15 < 16: no damping
}

class MateGoal : public ::testing::Test {
  protected:
    land_record *land = support::new_land();
    error_log log{};
    population pop{{}, nullptr, land, nullptr, &log};
    void SetUp() override
    {
        set_clock(land);
        local = make_being(MATE_SEEKING, 9, 2, 3);
        local->constant.date_of_birth = TODAY - 400;
        local->changes.drives[DRIVE_SEX] = 100;
    }
    void acquaintance(int32_t index, uint16_t first, uint16_t family, uint8_t attraction)
    {
        social_entry &entry = local->events.social[index];
        entry.first_name = {being_first_name_code(local.get()), first};
        entry.family_name = {being_family_name_code(local.get()), family};
        entry.attraction = attraction;
    }
    int32_t searches() const
    {
        int32_t count = 0;
        for (const episodic_entry &entry : local->events.episodic)
            count += entry.event == EVENT_SEEK_MATE;
        return count;
    }
    std::unique_ptr<being> local;
};

TEST_F(MateGoal, FirstRememberedMatingComesFirst)
{
    acquaintance(2, 0x0201, 0x0505, 200);
    // Two matings remembered: the first one in table order wins.
    episodic_entry &first = local->events.episodic[3];
    first.event = EVENT_MATE;
    first.first_name = {being_first_name_code(local.get()), 0x0311};
    first.family_name = {being_family_name_code(local.get()), 0x0707};
    episodic_entry &second = local->events.episodic[5];
    second = first;
    second.first_name[1] = 0x0312;
    // A mating told about someone else does not count.
    episodic_entry &told = local->events.episodic[1];
    told = first;
    told.first_name[0] = 0x0299;

    alone(pop, local.get());
    EXPECT_EQ(local->changes.drives[DRIVE_SEX], 101);
    EXPECT_EQ(local->delta.goal[0], GOAL_MATE);
    EXPECT_EQ(local->delta.goal[1], 0x0311);
    EXPECT_EQ(local->delta.goal[2], 0x0707);
    EXPECT_EQ(local->delta.goal[3], GOAL_TIMEOUT);
    ASSERT_EQ(searches(), 1);
    for (const episodic_entry &entry : local->events.episodic) {
        if (entry.event != EVENT_SEEK_MATE)
            continue;
        EXPECT_EQ(entry.first_name[0], being_first_name_code(local.get()));
        EXPECT_EQ(entry.first_name[1], 0x0311);
        EXPECT_EQ(entry.family_name[1], 0x0707);
        EXPECT_EQ(entry.affect, AFFECT_NEUTRAL + 600);
    }
}

TEST_F(MateGoal, OtherwiseTheMostAttractiveOfEntriesOneToFive)
{
    acquaintance(1, 0x0201, 0x0101, 20);
    acquaintance(3, 0x0303, 0x0303, 90);
    acquaintance(4, 0x0304, 0x0404, 90); // equal, not greater: the earlier stays
    acquaintance(7, 0x0307, 0x0707, 250); // a stereotype slot is never courted
    alone(pop, local.get());
    EXPECT_EQ(local->delta.goal[0], GOAL_MATE);
    EXPECT_EQ(local->delta.goal[1], 0x0303);
    EXPECT_EQ(local->delta.goal[2], 0x0303);
    EXPECT_EQ(searches(), 1);
}

TEST_F(MateGoal, NoCandidateOrNoWishGivesNoGoal)
{
    acquaintance(2, 0x0201, 0x0101, 0); // no attraction at all
    acquaintance(9, 0x0309, 0x0909, 200);
    alone(pop, local.get());
    EXPECT_EQ(local->delta.goal[0], GOAL_NONE);
    EXPECT_EQ(searches(), 0);

    // Without the mate-seeking bit even an attractive acquaintance is not sought.
    auto calm = make_being(NO_MATE_SEEKING, 9, 2, 3);
    calm->constant.date_of_birth = TODAY - 400;
    calm->changes.drives[DRIVE_SEX] = 120;
    calm->events.social[1].first_name[1] = 0x0201;
    calm->events.social[1].attraction = 200;
    alone(pop, calm.get());
    EXPECT_EQ(calm->delta.goal[0], GOAL_NONE);
    EXPECT_EQ(drives_mate_seeking(calm.get()), 0);
    EXPECT_EQ(drives_mate_seeking(local.get()), 1);
}

TEST_F(MateGoal, DroppedWhenTheSexDriveFallsBelow100)
{
    drives_goal_mate(local.get(), 0x0311, 0x0707);
    local->delta.awake = AWAKE_ASLEEP;
    alone(pop, local.get()); // 100 -> 99 asleep
    EXPECT_EQ(local->changes.drives[DRIVE_SEX], 99);
    EXPECT_EQ(local->delta.goal[0], GOAL_NONE);

    // A location goal is not the sex drive's to drop.
    drives_goal_location(local.get(), 10, 20);
    alone(pop, local.get());
    EXPECT_EQ(local->delta.goal[0], GOAL_LOCATION);
}

TEST(Goals, LocationGoalTurnsOnceAndIsGone)
{
    land_record *land = support::new_land();
    set_clock(land);
    auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
    local->delta.direction_facing = 50;
    local->delta.macro_state = BEING_STATE_AWAKE;
    local->braindata.script_overrides = 3;
    drives_goal_location(local.get(), 6000, 5000); // east of the being
    EXPECT_EQ(local->delta.goal[3], GOAL_TIMEOUT);
    drives_goal_follow(local.get());
    EXPECT_EQ(local->delta.direction_facing, 128); // faces from the goal toward the being: west
    EXPECT_EQ(local->delta.goal[0], GOAL_NONE);
    EXPECT_EQ(local->braindata.script_overrides, 2);
    drives_goal_follow(local.get());
    EXPECT_EQ(local->delta.direction_facing, 128);

    // A swimmer (by last cycle's state) keeps its heading, but the goal still goes.
    local->delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_SWIMMING;
    drives_goal_location(local.get(), 5000, 4000);
    drives_goal_follow(local.get());
    EXPECT_EQ(local->delta.direction_facing, 128);
    EXPECT_EQ(local->delta.goal[0], GOAL_NONE);
}

TEST(Goals, MateGoalTimesOut)
{
    land_record *land = support::new_land();
    set_clock(land);
    auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
    drives_goal_mate(local.get(), 0x0301, 0x0202);
    local->delta.goal[3] = 2;
    drives_goal_follow(local.get());
    drives_goal_follow(local.get());
    EXPECT_EQ(local->delta.goal[0], GOAL_MATE);
    EXPECT_EQ(local->delta.goal[3], 0);
    drives_goal_follow(local.get());
    EXPECT_EQ(local->delta.goal[0], GOAL_NONE);
    drives_goal_mate(local.get(), 0x0301, 0x0202);
    drives_goal_clear(local.get());
    EXPECT_EQ(local->delta.goal[0], GOAL_NONE);
}

// The address f(3,10)*4 + f(2,2) is 3 in this genome; the base read there sits at
// bits 8-9 of word 0, and only flipping that base turns the wish off.
TEST(Drives, MateSeekingBitReadsItsOwnBase)
{
    auto local = make_being(NO_MATE_SEEKING, 1, 1, 1);
    // Mixed bases, unlike the uniform genomes above, so that reading a wrong address can show up
    // as a wrong answer.
    local->constant.genetics = {0x9C3A51E6u, 0x2D71B48Fu, 0xE4967A3Cu, 0x5B1DC2A9u};
    EXPECT_EQ(drives_mate_seeking(local.get()), 1);
    local->constant.genetics[0] ^= 1u << 6; // the base before it
    local->constant.genetics[0] ^= 1u << 10; // the base after it
    EXPECT_EQ(drives_mate_seeking(local.get()), 1);
    // The second byte of word 0 is 0x51, whose lowest two bits are 01; the flip makes that base 0.
    local->constant.genetics[0] ^= 1u << 8;
    EXPECT_EQ(drives_mate_seeking(local.get()), 0);
}

} // namespace drives_test
