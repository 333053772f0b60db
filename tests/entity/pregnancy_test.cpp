#include "support/land.h"
#include "entity/pregnancy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "day_world.h"
#include "entity/being.h"
#include "entity/social.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace pregnancy_test {

namespace {

// The fixture sets this back to zero for each test; a test that loops over several worlds must do
// so itself.
int32_t births_reported = 0;
void count_birth(being *, being *)
{
    births_reported++;
}

class Pregnancy : public DayWorld {
  protected:
    void SetUp() override
    {
        DayWorld::SetUp();
        births_reported = 0;
        world()->birth_report = count_birth;
    }

    // Mother in slot 0 and father in slot 1, conceived on day 40.
    being *pregnant_mother()
    {
        being *mother = add_being(SEX_FEMALE, 5000, 5000);
        being *father = add_being(SEX_MALE, 5200, 5000);
        set_clock(40, 720);
        being_conceive(pop(), living(), mother, father);
        return mother;
    }

    // The caller gives the state, so one mother can be stepped awake, asleep or swimming on the
    // same day. The result is the extra mass she carries.
    uint16_t step_on(uint32_t date, being *local, uint8_t state = BEING_STATE_AWAKE)
    {
        set_clock(date, 720);
        return pregnancy_step(pop(), local, state);
    }

    static uint8_t relationship_of(const being *owner, const being *other)
    {
        const int32_t index = social_find_being(owner, other);
        return index < 0 ? 0 : owner->events.social[index].relationship;
    }
};

TEST_F(Pregnancy, ConceptionOnDayFortyTimeline)
{
    being *mother = pregnant_mother();
    EXPECT_EQ(mother->changes.date_of_conception, 40u);
    EXPECT_EQ(step_on(40, mother), 0);
    EXPECT_EQ(step_on(41, mother), 100);
    EXPECT_EQ(world()->being_count, 2u);

    EXPECT_EQ(step_on(42, mother), 0); // the birth
    ASSERT_EQ(world()->being_count, 3u);
    EXPECT_EQ(births_reported, 1);
    being *child = &world()->beings[2];
    EXPECT_EQ(child->constant.date_of_birth, 42u);
    EXPECT_EQ(child->delta.location, mother->delta.location);

    // Day 42 comes up again after the birth, so this also shows that a second step that day
    // carries the child and does not bear another. The child is moved away before each step, so
    // equal locations prove that the step put it back on the mother.
    for (uint32_t day : {42u, 43u}) {
        child->delta.location = {9000, 9000};
        EXPECT_EQ(step_on(day, mother), child->delta.mass) << "day " << day;
        EXPECT_EQ(child->delta.location, mother->delta.location);
        EXPECT_TRUE(mother->changes.inventory[BODY_BACK] & INVENTORY_CHILD);
    }
    // Two days after the birth, 44 - 42, carrying ends: the child stays where it was put and the
    // flag leaves the mother's back.
    child->delta.location = {9000, 9000};
    EXPECT_EQ(step_on(44, mother), 0);
    EXPECT_EQ(child->delta.location[0], 9000);
    EXPECT_FALSE(mother->changes.inventory[BODY_BACK] & INVENTORY_CHILD);

    // Once the newborn is three days old, the kept date must not bring a twin.
    for (uint32_t day : {45u, 46u}) {
        step_on(day, mother);
        EXPECT_EQ(mother->changes.date_of_conception, 40u);
    }
    EXPECT_EQ(world()->being_count, 3u);
    EXPECT_EQ(births_reported, 1);
    // Day 47 is seven days after conception, the first on which the date is cleared.
    step_on(47, mother);
    EXPECT_EQ(mother->changes.date_of_conception, 0u);
}

TEST_F(Pregnancy, NoBirthWhenSwimmingOrAsleep)
{
    being *mother = pregnant_mother();
    // Swimming while awake and not being awake each hold the birth back alone. The pregnancy
    // survives both, as the plain step on the same day then gives birth.
    step_on(42, mother, BEING_STATE_AWAKE | BEING_STATE_SWIMMING);
    step_on(42, mother, 0);
    EXPECT_EQ(world()->being_count, 2u);
    step_on(42, mother);
    EXPECT_EQ(world()->being_count, 3u);
}

TEST_F(Pregnancy, ConceptionDatedAfterTodayAddsNoMass)
{
    being *mother = pregnant_mother();
    // In unsigned days 0 - 40 would wrap to a huge age, so a date ahead of today must give neither
    // mass nor a lapse.
    EXPECT_EQ(step_on(0, mother), 0); // a loaded file restarts the clock at day 0
    EXPECT_EQ(mother->changes.date_of_conception, 40u);
}

TEST_F(Pregnancy, AnotherNewbornHoldsBackTheBirthUntilThePregnancyLapses)
{
    being *mother = pregnant_mother();
    being *stranger_child = add_being(SEX_MALE, 7000, 7000);
    for (uint32_t day = 42; day <= 47; day++) {
        // Moving the birth date along keeps the stranger two days old on each day of the loop, day
        // 47 included. The count of 3 is mother, father and stranger.
        stranger_child->constant.date_of_birth = day - 2;
        step_on(day, mother);
        EXPECT_EQ(world()->being_count, 3u) << "day " << day;
    }
    EXPECT_EQ(mother->changes.date_of_conception, 0u);
    EXPECT_EQ(births_reported, 0);
}

// Held back through day c + 6 only: the cycle that clears the date still
// knows the conception and gives birth once; the next cycle does not.
TEST_F(Pregnancy, BirthStillOnTheDayThePregnancyLapses)
{
    being *mother = pregnant_mother();
    const genome fetal = mother->changes.fetal_genetics;
    being *stranger_child = add_being(SEX_MALE, 7000, 7000);
    for (uint32_t day = 42; day <= 46; day++) {
        stranger_child->constant.date_of_birth = day - 2;
        step_on(day, mother);
    }
    ASSERT_EQ(world()->being_count, 3u);
    stranger_child->constant.date_of_birth = 44; // three days old on day 47
    step_on(47, mother);
    EXPECT_EQ(mother->changes.date_of_conception, 0u);
    ASSERT_EQ(world()->being_count, 4u);
    EXPECT_EQ(births_reported, 1);
    EXPECT_EQ(world()->beings[3].constant.date_of_birth, 47u);
    EXPECT_EQ(world()->beings[3].constant.genetics, fetal);
    // By day 50 the child is three days old and holds nothing back, so an unchanged count shows
    // that the conception is really gone.
    step_on(50, mother);
    EXPECT_EQ(world()->being_count, 4u);
}

// The container decides whether a child fits; without room the mother keeps
// the unborn child and nothing is reported.
TEST_F(Pregnancy, BirthOnlyWhereTheContainerHasRoom)
{
    for (uint32_t room : {3u, 2u}) {
        // Emptying the world puts the next parents in slots 0 and 1 again. They take two places,
        // so a room of 3 leaves one for the child and a room of 2 leaves none.
        world()->being_count = 0;
        world()->room = room;
        being *mother = pregnant_mother();
        const genome unborn = mother->changes.fetal_genetics;
        step_on(42, mother);
        EXPECT_EQ(world()->being_count, room == 3 ? 3u : 2u) << "room " << room;
        EXPECT_EQ(births_reported, room == 3 ? 1 : 0) << "room " << room;
        EXPECT_EQ(mother->changes.fetal_genetics == unborn, room == 2) << "room " << room;
        births_reported = 0;
    }
}

TEST_F(Pregnancy, SucklingTakesTwoEnergyFromAWellFedMother)
{
    // marks means that the child flag moves from the mother's back to her front, feeds that energy
    // and antibodies pass to the infant as well. A mother below 1280 energy is marked but gives
    // nothing.
    struct row {
        uint16_t mother_energy;
        int32_t dx;
        int32_t dy;
        uint8_t state;
        bool marks;
        bool feeds;
    };
    const row rows[] = {
        {1280, 565, 27, BEING_STATE_AWAKE | BEING_STATE_HUNGRY, true, true}, // 319954
        {1279, 565, 27, BEING_STATE_AWAKE | BEING_STATE_HUNGRY, true, false},
        {1280, 400, 400, BEING_STATE_AWAKE | BEING_STATE_HUNGRY, false, false}, // 320000
        {1280, 565, 27, BEING_STATE_AWAKE, false, false}, // not hungry
    };
    for (const row &r : rows) {
        world()->being_count = 0;
        set_clock(50, 720);
        being *mother = add_being(SEX_FEMALE, 5000, 5000);
        being *infant = add_being(SEX_MALE, 5000 + r.dx, 5000 + r.dy);
        infant->constant.date_of_birth = 40; // 10 days old
        mother->delta.stored_energy = r.mother_energy;
        mother->changes.inventory[BODY_BACK] = INVENTORY_CHILD;
        mother->changes.inventory[BODY_FRONT] = INVENTORY_GROOMED;
        mother->immune_system.antibodies.fill(9);
        infant->delta.stored_energy = 1000;
        pregnancy_step(pop(), infant, r.state);

        vector2 toward;
        being_location_delta(mother, infant, &toward);
        // The infant turns to its mother in all four rows, even when it is out of reach or not
        // hungry.
        EXPECT_EQ(infant->delta.direction_facing, vector_to_direction(&toward));
        EXPECT_EQ(mother->changes.inventory[BODY_FRONT], r.marks ? INVENTORY_CHILD : INVENTORY_GROOMED);
        EXPECT_EQ(mother->changes.inventory[BODY_BACK], r.marks ? 0 : INVENTORY_CHILD);
        EXPECT_EQ(mother->delta.stored_energy, r.feeds ? r.mother_energy - 2 : r.mother_energy);
        EXPECT_EQ(infant->delta.stored_energy, r.feeds ? 1002 : 1000);
        EXPECT_EQ(infant->immune_system.antibodies[0], r.feeds ? 9 : 0);
    }
}

TEST_F(Pregnancy, InfantOlderThanFourteenDaysDoesNotSuckle)
{
    // 54 - 40 makes the infant exactly 14 days old, which is already too old. It is awake, hungry
    // and only 100 away, so age alone keeps it from turning or feeding.
    set_clock(54, 720);
    being *mother = add_being(SEX_FEMALE, 5000, 5000);
    being *infant = add_being(SEX_MALE, 5100, 5000);
    infant->constant.date_of_birth = 40;
    pregnancy_step(pop(), infant, BEING_STATE_AWAKE | BEING_STATE_HUNGRY);
    EXPECT_EQ(mother->delta.stored_energy, 5000);
    EXPECT_EQ(infant->delta.direction_facing, 0);
}

TEST_F(Pregnancy, NewbornJoinsItsFamilyGraphs)
{
    being *grandmother = add_being(SEX_FEMALE, 6000, 6000);
    being *grandfather = add_being(SEX_MALE, 6100, 6000); // the father's father
    being *mother = add_being(SEX_FEMALE, 5000, 5000);
    being *father = add_being(SEX_MALE, 5100, 5000);
    being *sister = add_being(SEX_FEMALE, 5200, 5000);
    ASSERT_GE(social_set_relationship(land(), mother, grandmother, RELATIONSHIP_MOTHER), 1);
    ASSERT_GE(social_set_relationship(land(), father, grandfather, RELATIONSHIP_FATHER), 1);
    ASSERT_GE(social_set_relationship(land(), mother, sister, RELATIONSHIP_DAUGHTER), 1);
    set_clock(40, 720);
    being_conceive(pop(), living(), mother, father);
    step_on(42, mother);
    ASSERT_EQ(world()->being_count, 6u);
    being *child = &world()->beings[5];
    const uint8_t male = being_female(child) ? 0 : 1;

    EXPECT_EQ(relationship_of(child, mother), RELATIONSHIP_MOTHER);
    EXPECT_EQ(relationship_of(child, father), RELATIONSHIP_FATHER);
    EXPECT_EQ(relationship_of(child, grandmother), RELATIONSHIP_MATERNAL_GRANDMOTHER);
    EXPECT_EQ(relationship_of(child, grandfather), RELATIONSHIP_PATERNAL_GRANDFATHER);
    EXPECT_EQ(relationship_of(child, sister), RELATIONSHIP_SISTER);
    EXPECT_EQ(relationship_of(mother, child), RELATIONSHIP_DAUGHTER + male);
    EXPECT_EQ(relationship_of(father, child), RELATIONSHIP_DAUGHTER + male);
    EXPECT_EQ(relationship_of(grandmother, child), RELATIONSHIP_GRANDDAUGHTER + male);
    EXPECT_EQ(relationship_of(grandfather, child), RELATIONSHIP_GRANDDAUGHTER + male);
    EXPECT_EQ(relationship_of(sister, child), RELATIONSHIP_SISTER + male);
}

TEST_F(Pregnancy, BirthLineNamesTheFatherFromTheMothersRecord)
{
    being *mother = add_being(SEX_FEMALE, 5000, 5000);
    being *father = add_being(SEX_MALE, 5100, 5000);
    father->constant.first_name = 0;
    father->constant.family_name = {0, 0};
    being_conceive(pop(), living(), mother, father);
    EXPECT_EQ(mother->changes.father_name[0], 512);
    EXPECT_EQ(mother->changes.father_name[1], 0);
    father->constant.first_name = 9; // the line reads the mother's codes, not the father
    being *child = add_being(SEX_MALE, 5000, 5000);

    char child_name[64];
    char mother_name[64];
    being_name_text(child, child_name, sizeof child_name);
    being_name_text(mother, mother_name, sizeof mother_name);
    testing::internal::CaptureStdout();
    birth_printout(child, mother);
    death_printout(child);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, std::string("*** Born: ") + child_name + " (Mother: " + mother_name +
                           " Father: Aaron Abbott-Abbott)\n*** Dead: " + child_name + "\n");
}

} // namespace

} // namespace pregnancy_test
