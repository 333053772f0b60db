#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "support/land.h"
#include "toolkit/error.h"
#include "entity/being.h"
#include "entity/brain.h"
#include "entity/immune.h"
#include "entity/population.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace immune_test {

namespace {

immune_record seeded(uint16_t first, uint16_t second)
{
    immune_record immune;
    std::memset(&immune, 0, sizeof(immune));
    immune_init(&immune, random_seed{first, second});
    return immune;
}

// Every antigen slot carries the same pathogen, so each contact's pick finds it.
void infect_all(immune_record &immune, uint8_t shape, uint8_t count)
{
    immune.shape_antigen.fill(shape);
    immune.antigens.fill(count);
}

int antigen_total(const immune_record &immune)
{
    return std::accumulate(immune.antigens.begin(), immune.antigens.end(), 0);
}

} // namespace

TEST(Immune, InitDrawsShapesFromTheSeedWithNoCounts)
{
    const immune_record immune = seeded(0x1234, 0xABCD);
    random_seed expected = {0x1234, 0xABCD};
    random_next3(expected);
    EXPECT_EQ(immune.shape_antigen[0], static_cast<uint8_t>(expected[0]));
    EXPECT_EQ(immune.shape_antigen[1], static_cast<uint8_t>(expected[1]));
    for (int i = 0; i < 11; i++)
        random_next3(expected);
    EXPECT_EQ(immune.shape_antibody[14], static_cast<uint8_t>(expected[0]));
    EXPECT_EQ(immune.shape_antibody[15], static_cast<uint8_t>(expected[1]));
    EXPECT_EQ(immune.random_seed, expected);
    EXPECT_EQ(antigen_total(immune), 0);
    EXPECT_TRUE(std::all_of(immune.antibodies.begin(), immune.antibodies.end(), [](uint8_t v) { return v == 0; }));

    const immune_record again = seeded(0x1234, 0xABCD);
    EXPECT_EQ(std::memcmp(&immune, &again, sizeof(immune)), 0);
}

TEST(Immune, NoPathogensNoCost)
{
    immune_record immune = seeded(3, 5);
    for (int cycle = 0; cycle < 20000; cycle++)
        ASSERT_EQ(immune_response(&immune, 4, 65535), 0) << cycle;
    EXPECT_EQ(antigen_total(immune), 0);
}

TEST(Immune, GoodRecognitionClearsByStrengthAndRaisesTheAntibody)
{
    struct strength_case {
        int32_t strength;
        uint8_t count;
        uint8_t after;
    };
    const strength_case cases[] = {{4, 3, 0}, {1, 3, 2}, {2, 2, 0}, {3, 200, 197}};
    for (const strength_case &c : cases) {
        immune_record immune = seeded(77, 99);
        infect_all(immune, 0x5A, c.count);
        // Every antibody matches all eight bits; a mutation still leaves seven.
        immune.shape_antibody.fill(0x5A);
        immune_response(&immune, c.strength, 3840);
        int changed = 0;
        for (uint8_t count : immune.antigens) {
            if (count != c.count) {
                EXPECT_EQ(count, c.after);
                changed++;
            }
        }
        EXPECT_EQ(changed, 1) << c.strength << " " << int(c.count);
        // The best kind is the first (all equal) and also the weakest, so it alone rises.
        EXPECT_GE(immune.antibodies[0], 16);
        EXPECT_TRUE(
            std::all_of(immune.antibodies.begin() + 1, immune.antibodies.end(), [](uint8_t v) { return v == 0; }));
    }
}

TEST(Immune, GoodRecognitionBreedsAVariantInTheWeakestKind)
{
    immune_record immune = seeded(11, 13);
    infect_all(immune, 0xF0, 9);
    immune.shape_antibody.fill(0x0F); // no equal bit
    immune.shape_antibody[5] = 0xF0; // the one that recognises
    immune.antibodies.fill(40);
    immune.antibodies[9] = 2; // the weakest
    immune_response(&immune, 1, 3840);
    EXPECT_EQ(immune.antibodies[9], 1);
    EXPECT_EQ(std::popcount(static_cast<uint8_t>(immune.shape_antibody[9] ^ 0xF0)), 1);
    EXPECT_GE(immune.antibodies[5], 40 + 7);
}

// Weak recognition makes a new antibody kind only with energy to spare.
TEST(Immune, WeakRecognitionGrowsThePathogenAndNeedsEnergyForNewKinds)
{
    for (int32_t energy : {0, 65535}) {
        immune_record immune = seeded(21, 34);
        infect_all(immune, 0x00, 1);
        immune.shape_antibody.fill(0xFF); // at most one equal bit after a mutation
        const auto shapes = immune.shape_antibody;
        for (int cycle = 0; cycle < 50; cycle++)
            immune_response(&immune, 4, energy);
        if (energy == 0) {
            // Nothing recognises it: every round one infected slot grows by one.
            EXPECT_EQ(antigen_total(immune), 8 + 50);
            EXPECT_EQ(immune.shape_antibody, shapes);
        } else {
            EXPECT_NE(immune.shape_antibody, shapes);
        }
    }
}

TEST(Immune, IllnessCostsTheSquareOfTheLargestShape)
{
    for (int32_t energy : {0, 1, 3840}) {
        immune_record immune = seeded(5, 8);
        infect_all(immune, 0xE0, 255);
        immune.shape_antibody.fill(0x1F);
        int paid = 0;
        for (int cycle = 0; cycle < 5000; cycle++) {
            const int32_t cost = immune_response(&immune, 1, energy);
            const int32_t largest = *std::max_element(immune.shape_antigen.begin(), immune.shape_antigen.end());
            if (cost != 0) {
                ASSERT_EQ(cost, (largest * largest) >> 11);
                paid++;
            }
        }
        if (energy == 0) {
            EXPECT_EQ(paid, 0);
        } else {
            EXPECT_GT(paid, 0) << energy;
        }
    }
}

// A pathogen passes only through contacts whose mode is its route.
TEST(Immune, ContactPassesOnlyOnTheRoute)
{
    struct route_case {
        uint8_t shape;
        int32_t mode;
        bool passes;
    };
    const route_case cases[] = {
        {0x83, IMMUNE_CONTACT_GROOM, true}, {0x83, IMMUNE_CONTACT_MEET, false},  {0x83, IMMUNE_CONTACT_MATE, false},
        {0x80, IMMUNE_CONTACT_MEET, true},  {0x80, IMMUNE_CONTACT_GROOM, false}, {0x82, IMMUNE_CONTACT_MATE, true},
        {0x82, IMMUNE_CONTACT_MEET, false},
    };
    for (const route_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << int(c.shape) << " mode " << c.mode);
        immune_record source = seeded(100, 200);
        infect_all(source, c.shape, 50);
        immune_record destination = seeded(300, 400);
        destination.shape_antigen.fill(0x11);
        const immune_record untouched = destination;
        for (int contact = 0; contact < 3000; contact++)
            immune_contact(&source, &destination, c.mode);
        const auto slot = std::find(destination.shape_antigen.begin(), destination.shape_antigen.end(), c.shape);
        if (c.passes) {
            ASSERT_NE(slot, destination.shape_antigen.end());
            // Once the shape sits in a slot, later passes infect that slot.
            EXPECT_GT(destination.antigens[static_cast<size_t>(slot - destination.shape_antigen.begin())], 0);
        } else {
            EXPECT_EQ(std::memcmp(&destination, &untouched, sizeof(destination)), 0);
        }
    }
}

TEST(Immune, ContactBreedsSpontaneousPathogensOfTheMode)
{
    immune_record source = seeded(9, 10);
    immune_record destination = seeded(11, 12);
    for (int contact = 0; contact < 5000 && antigen_total(source) == 0; contact++)
        immune_contact(&source, &destination, IMMUNE_CONTACT_GROOM);
    ASSERT_GT(antigen_total(source), 0);
    for (size_t j = 0; j < IMMUNE_ANTIGENS; j++) {
        if (source.antigens[j] != 0) {
            EXPECT_EQ(source.shape_antigen[j] & 7, IMMUNE_CONTACT_GROOM);
        }
    }
}

TEST(Immune, FoodPathogensTakeTheFoodRoute)
{
    for (int32_t kind : {0, 3, 4, 7, 12}) {
        immune_record immune = seeded(static_cast<uint16_t>(kind + 1), 42);
        for (int meal = 0; meal < 200000 && antigen_total(immune) == 0; meal++)
            immune_food_exposure(&immune, kind);
        ASSERT_GT(antigen_total(immune), 0) << kind;
        for (size_t j = 0; j < IMMUNE_ANTIGENS; j++) {
            if (immune.antigens[j] != 0) {
                EXPECT_EQ(immune.shape_antigen[j] & 7, (kind + 4) & 7) << kind;
            }
        }
        EXPECT_LE(*std::max_element(immune.antigens.begin(), immune.antigens.end()), 7);
    }
    // Bird eggs (kind 4) give route 0, which passes at meetings.
    immune_record eater = seeded(1, 2);
    for (int meal = 0; meal < 200000 && antigen_total(eater) == 0; meal++)
        immune_food_exposure(&eater, 4);
    const size_t sick =
        static_cast<size_t>(std::max_element(eater.antigens.begin(), eater.antigens.end()) - eater.antigens.begin());
    infect_all(eater, eater.shape_antigen[sick], eater.antigens[sick]);
    immune_record other = seeded(3, 4);
    other.shape_antigen.fill(0x11);
    for (int contact = 0; contact < 3000; contact++)
        immune_contact(&eater, &other, IMMUNE_CONTACT_MEET);
    EXPECT_NE(std::find(other.shape_antigen.begin(), other.shape_antigen.end(), eater.shape_antigen[sick]),
              other.shape_antigen.end());
}

TEST(Immune, PassAntibodiesCopiesCountsAndShapesOnly)
{
    immune_record mother = seeded(1, 1);
    mother.antibodies.fill(33);
    immune_record child = seeded(2, 2);
    infect_all(child, 0x44, 3);
    const immune_record before = child;
    immune_pass_antibodies(&mother, &child);
    EXPECT_EQ(child.antibodies, mother.antibodies);
    EXPECT_EQ(child.shape_antibody, mother.shape_antibody);
    EXPECT_EQ(child.antigens, before.antigens);
    EXPECT_EQ(child.shape_antigen, before.shape_antigen);
    EXPECT_EQ(child.random_seed, before.random_seed);
}

TEST(Immune, ResponseStrengthFollowsHonor)
{
    const std::pair<uint8_t, int32_t> cases[] = {{0, 1},   {63, 1},  {64, 2},  {127, 2}, {128, 3},
                                                 {191, 3}, {192, 4}, {249, 4}, {250, 2}, {255, 2}};
    auto local = std::make_unique<being>();
    std::memset(local.get(), 0, sizeof(being));
    for (auto [honor, strength] : cases) {
        local->delta.honor = honor;
        EXPECT_EQ(immune_response_strength(local.get()), strength) << int(honor);
    }
}

class ImmunePass : public ::testing::Test {
  protected:
    land_record *land = support::new_land();
    error_log log{};
    population pop{{}, nullptr, land, nullptr, &log};
    void SetUp() override
    {
        local = std::make_unique<being>();
        std::memset(local.get(), 0, sizeof(being));
        immune_init(&local->immune_system, random_seed{6, 7});
        for (uint32_t i = 0; i < BRAINCODE_PROBES; i++)
            local->braindata.brainprobe[i] = {static_cast<uint8_t>(i < 8 ? 0 : 1), 0, 0, 200, 0, 0};
        local->delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_MOVING;
        local->changes.drives[DRIVE_FATIGUE] = 90;
    }
    std::unique_ptr<being> local;
};

TEST_F(ImmunePass, SleepersAreSetAsleepAndProbesRun)
{
    for (uint8_t awake : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        SetUp();
        local->delta.awake = awake;
        local->delta.stored_energy = 3840;
        immune_pass(pop, local.get(), nullptr);
        EXPECT_EQ(local->braindata.brainprobe[3].state, 1);
        EXPECT_EQ(local->delta.stored_energy, 3840); // healthy
        if (awake == 0) {
            EXPECT_EQ(local->delta.macro_state, BEING_STATE_ASLEEP);
            EXPECT_EQ(local->changes.drives[DRIVE_FATIGUE], 0);
        } else {
            EXPECT_EQ(local->delta.macro_state, BEING_STATE_AWAKE | BEING_STATE_MOVING);
            EXPECT_EQ(local->changes.drives[DRIVE_FATIGUE], 90);
        }
    }
}

TEST_F(ImmunePass, IllnessTakesEnergyButNotBelowZero)
{
    infect_all(local->immune_system, 0xFF, 255);
    local->immune_system.shape_antibody.fill(0x00);
    local->delta.awake = 2;
    local->delta.stored_energy = 40;
    int32_t paid = 0;
    for (int cycle = 0; cycle < 3000 && local->delta.stored_energy > 0; cycle++) {
        const uint16_t before = local->delta.stored_energy;
        immune_pass(pop, local.get(), nullptr);
        ASSERT_LE(local->delta.stored_energy, before);
        paid += before - local->delta.stored_energy;
    }
    EXPECT_EQ(local->delta.stored_energy, 0);
    EXPECT_EQ(paid, 40);
}

} // namespace immune_test
