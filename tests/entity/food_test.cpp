#include <gtest/gtest.h>

#include <memory>

#include "support/land.h"
#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/food.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace food_test {

namespace {

constexpr uint32_t ALL_ZERO_GENES = 0; // every base A: every food gene 0
constexpr uint32_t ALL_FULL_GENES = 0xFFFFFFFFu; // every base G: every food gene 15

std::unique_ptr<being> make_being(uint32_t genes)
{
    auto local = std::make_unique<being>();
    local->constant.genetics = {genes | SEX_MALE, genes, genes, genes};
    local->constant.first_name = 7;
    local->constant.family_name = {3, 4};
    local->delta.awake = AWAKE_FULLY;
    local->delta.stored_energy = 1000;
    local->delta.location = {6400, 6400};
    for (episodic_entry &entry : local->events.episodic)
        entry.affect = AFFECT_NEUTRAL;
    return local;
}

// A flat island of one height at midnight, so the moving sun plays no part.
void flat_island(land_record *land, uint8_t height)
{
    land_clear(land, 1, 30);
    land->heights.fill(height);
    land_set_time(land, 0);
    land_tide(land);
}

int32_t count_events(const being &local, uint8_t kind)
{
    int32_t count = 0;
    for (const episodic_entry &entry : local.events.episodic)
        count += entry.event == kind;
    return count;
}

} // namespace

TEST(Food, KindTexts)
{
    EXPECT_STREQ(food_kind_text(FOOD_VEGETABLE), "vegetation");
    EXPECT_STREQ(food_kind_text(FOOD_FRUIT), "fruit");
    EXPECT_STREQ(food_kind_text(FOOD_SHELLFISH), "shellfish");
    EXPECT_STREQ(food_kind_text(FOOD_SEAWEED), "seaweed");
    EXPECT_STREQ(food_kind_text(FOOD_BIRD_EGGS), "bird eggs");
    EXPECT_STREQ(food_kind_text(FOOD_LIZARD_EGGS), "lizard eggs");
    EXPECT_STREQ(food_kind_text(6), "");
}

TEST(Food, EnergyFromGenesAndTheCap)
{
    struct energy_case {
        uint32_t genes;
        int32_t base;
        uint8_t kind;
        int32_t energy;
    };
    // Full genes: the sum is 5 * 15 + 1 = 76, so a kind's factor is 15 * 16 / 76 + 1 = 4.
    const energy_case cases[] = {
        {ALL_ZERO_GENES, 300, FOOD_SHELLFISH, 37}, // no genes: base >> 3
        {ALL_ZERO_GENES, 1000, FOOD_LIZARD_EGGS, 125},
        {ALL_ZERO_GENES, 30, FOOD_SEAWEED, 3},
        {ALL_FULL_GENES, 300, FOOD_SHELLFISH, 150},
        {ALL_FULL_GENES, 50, FOOD_VEGETABLE, 25},
        {ALL_FULL_GENES, 1000, FOOD_LIZARD_EGGS, 320}, // 500 before the cap
        {ALL_FULL_GENES, 800, FOOD_BIRD_EGGS, 320},
        {ALL_FULL_GENES, 0, FOOD_FRUIT, 0},
        {ALL_FULL_GENES, 300, 6, 0}, // no such kind
    };
    for (const energy_case &c : cases) {
        auto local = make_being(c.genes);
        EXPECT_EQ(food_energy(local.get(), c.base, c.kind), c.energy)
            << "genes " << c.genes << " base " << c.base << " kind " << int(c.kind);
    }
}

TEST(Food, GeneValuesFollowTheGenome)
{
    auto none = make_being(ALL_ZERO_GENES);
    auto full = make_being(ALL_FULL_GENES);
    for (int32_t gene = 0; gene < FOOD_GENES; ++gene) {
        EXPECT_EQ(food_gene_value(none.get(), static_cast<food_gene>(gene)), 0);
        EXPECT_EQ(food_gene_value(full.get(), static_cast<food_gene>(gene)), 15);
    }
    // Base 1 (bits 2-3 of word 0) is G, so address 0 reads 3. Field f(3, 8) = 1 moves only the
    // vegetation gene's high address to 1, whose base is A; the second balance gene borrows the
    // vegetation gene's low address, which stays 0.
    auto one = make_being(ALL_ZERO_GENES);
    one->constant.genetics[0] |= 3u << 2;
    one->constant.genetics[3] |= 1u << 8;
    EXPECT_EQ(food_gene_value(one.get(), FOOD_GENE_VEGETATION), 3);
    EXPECT_EQ(food_gene_value(one.get(), FOOD_GENE_BALANCE_SECOND), 15);
    EXPECT_EQ(food_gene_value(one.get(), FOOD_GENE_FRUIT), 15);
}

TEST(Food, LowLandAndHighLandMeetBetween138And139)
{
    land_record *land = support::new_land();
    auto local = make_being(ALL_ZERO_GENES);
    uint8_t kind = 99;

    // At 138 the shore plants: seaweed 101 beats rockpool 81 and the mixed beach 66.
    flat_island(land, 138);
    EXPECT_EQ(food_at_location(land, 6400, 6400, 138, local.get(), &kind), 30 >> 3);
    EXPECT_EQ(kind, FOOD_SEAWEED);

    // At 139 the land plants: the bush (137) beats the mixed grass (126) and the tree (129).
    flat_island(land, 139);
    EXPECT_EQ(food_at_location(land, 6400, 6400, 139, local.get(), &kind), 100 >> 3);
    EXPECT_EQ(kind, FOOD_VEGETABLE);

    // The tile height alone picks the side: the same land read as low land has no shore life.
    kind = 99;
    EXPECT_EQ(food_at_location(land, 6400, 6400, 138, local.get(), &kind), 0);
    EXPECT_EQ(kind, FOOD_VEGETABLE);
}

TEST(Food, DeepLowLandHasNoFood)
{
    land_record *land = support::new_land();
    auto local = make_being(ALL_FULL_GENES);
    flat_island(land, 100);
    uint8_t kind = 99;
    EXPECT_EQ(food_at_location(land, 6400, 6400, 100, local.get(), &kind), 0);
    EXPECT_EQ(kind, FOOD_VEGETABLE);
}

TEST(Food, VegetationValues)
{
    land_record *land = support::new_land();
    flat_island(land, 150);
    int32_t grass = 0, tree = 0, bush = 0;
    food_vegetation_values(land, 6400, 6400, &grass, &tree, &bush);
    // Grass 93 + 40 = 133 mixed with tree 132 and bush 118 + 14 = 132.
    EXPECT_EQ(tree, 132);
    EXPECT_EQ(bush, 132);
    EXPECT_EQ(grass, 133 + 13 - 5 - 4);
    food_vegetation_values(land, 6400, 6400, nullptr, nullptr, nullptr);
}

TEST(Food, ChewingATwigGivesNothingButAMemory)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    auto local = make_being(ALL_FULL_GENES);
    local->changes.inventory[BODY_RIGHT_HAND] = INVENTORY_TWIG;
    food_eat_carried(pop, local.get(), INVENTORY_TWIG, BODY_RIGHT_HAND);
    EXPECT_EQ(local->delta.stored_energy, 1000);
    EXPECT_EQ(local->changes.inventory[BODY_RIGHT_HAND], INVENTORY_TWIG);
    ASSERT_EQ(count_events(*local, EVENT_CHEW), 1);
    const episodic_entry &memory = local->events.episodic[0];
    EXPECT_EQ(memory.event, EVENT_CHEW);
    EXPECT_EQ(memory.arg, INVENTORY_TWIG + 1); // + 1: the right hand
    EXPECT_EQ(memory.affect, AFFECT_NEUTRAL + AFFECT_NEUTRAL);
}

TEST(Food, EatingCarriedFood)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    struct carried_case {
        uint16_t item;
        int32_t energy; // full genes: factor 4, so base / 2 up to 320
    };
    const carried_case cases[] = {
        {INVENTORY_GRASS, 25},        {INVENTORY_FISH, 300},
        {INVENTORY_NUT_CRACKED, 100}, {INVENTORY_BIRD_EGGS, 320},
        {INVENTORY_LIZARD_EGGS, 320}, {INVENTORY_GRASS | INVENTORY_LIZARD_EGGS, 25}, // the grass comes first
    };
    for (const carried_case &c : cases) {
        auto local = make_being(ALL_FULL_GENES);
        local->changes.inventory[BODY_LEFT_HAND] = static_cast<uint16_t>(c.item | INVENTORY_GROOMED);
        food_eat_carried(pop, local.get(), c.item, BODY_LEFT_HAND);
        EXPECT_EQ(local->delta.stored_energy, 1000 + c.energy) << "item " << c.item;
        EXPECT_EQ(local->changes.inventory[BODY_LEFT_HAND], INVENTORY_GROOMED) << "marks stay";
        EXPECT_EQ(local->braindata.attention[ATTENTION_BODY], BODY_LEFT_HAND);
        EXPECT_EQ(local->events.episodic[0].arg, c.item);
    }
}

TEST(Food, NothingChewableFallsBackToTheLeftHand)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    auto local = make_being(ALL_ZERO_GENES);
    local->changes.inventory[BODY_RIGHT_HAND] = INVENTORY_ROCK;
    local->changes.inventory[BODY_LEFT_HAND] = INVENTORY_FISH;
    food_eat_carried(pop, local.get(), INVENTORY_ROCK, BODY_RIGHT_HAND);
    EXPECT_EQ(local->delta.stored_energy, 1000 + (600 >> 3));
    EXPECT_EQ(local->changes.inventory[BODY_RIGHT_HAND], INVENTORY_ROCK);
    EXPECT_EQ(local->changes.inventory[BODY_LEFT_HAND], 0);
    EXPECT_EQ(local->events.episodic[0].arg, INVENTORY_FISH); // left hand: no + 1

    // Nothing edible anywhere: no memory, no change.
    auto empty = make_being(ALL_ZERO_GENES);
    empty->changes.inventory[BODY_RIGHT_HAND] = INVENTORY_SPEAR;
    food_eat_carried(pop, empty.get(), INVENTORY_SPEAR, BODY_RIGHT_HAND);
    EXPECT_EQ(empty->delta.stored_energy, 1000);
    EXPECT_EQ(empty->changes.inventory[BODY_RIGHT_HAND], INVENTORY_SPEAR);
    EXPECT_EQ(count_events(*empty, EVENT_CHEW), 0);
}

// A mixed genome gives every food gene its own value, so a wrong field or an
// address read one base off shows up in the table.
TEST(Food, GenesReadTheirOwnAddresses)
{
    auto local = make_being(ALL_ZERO_GENES);
    local->constant.genetics = {0x9C3A51E6u, 0x2D71B48Fu, 0xE4967A3Cu, 0x5B1DC2A9u};
    const struct {
        food_gene gene;
        uint8_t value;
    } cases[] = {
        {FOOD_GENE_VEGETATION, 9},   {FOOD_GENE_FRUIT, 7},         {FOOD_GENE_SHELLFISH, 8},
        {FOOD_GENE_SEAWEED_EGGS, 2}, {FOOD_GENE_BALANCE_FIRST, 5}, {FOOD_GENE_BALANCE_SECOND, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(food_gene_value(local.get(), c.gene), c.value) << "gene " << c.gene;

    // Sum 9 + 7 + 2 + 5 + 4 + 1 = 28 leaves the shellfish gene out.
    EXPECT_EQ(food_energy(local.get(), 300, FOOD_VEGETABLE), (9 * 16 / 28 + 1) * 300 >> 3);
    EXPECT_EQ(food_energy(local.get(), 300, FOOD_SHELLFISH), (8 * 16 / 28 + 1) * 300 >> 3);
    EXPECT_EQ(food_energy(local.get(), 1000, FOOD_BIRD_EGGS), (2 * 16 / 28 + 1) * 1000 >> 3);
}

} // namespace food_test
