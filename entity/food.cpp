#include "entity/food.h"

#include <array>
#include <cassert>

#include "entity/episodic.h"
#include "entity/immune.h"
#include "entity/population.h"
#include "land/operator.h"

namespace {

// Indexed by food_kind, so the order must follow that enum.
constexpr std::array<const char *, FOOD_KINDS> food_texts = {"vegetation", "fruit",     "shellfish",
                                                             "seaweed",    "bird eggs", "lizard eggs"};

// Indexed by food_gene. The second balance gene's high address is the
// vegetation gene's low one on purpose.
constexpr std::array<gene_address, FOOD_GENES> food_gene_table = {{
    {2, 4, 3, 8, 3, 12, 2, 4},
    {3, 10, 2, 12, 2, 10, 2, 6},
    {3, 2, 3, 6, 3, 6, 2, 2},
    {1, 14, 3, 0, 3, 4, 3, 6},
    {2, 12, 2, 0, 3, 0, 2, 8},
    {3, 12, 2, 4, 3, 6, 2, 14},
}};

// The mix that keeps one plant from dominating a place outright.
int32_t food_mix(int32_t main, int32_t second, int32_t third)
{
    // The low bits of the three values shift main by -14 to +15. For 40, 10 and 20: the sum 70
    // adds 6, the first term takes 0 and the second takes 28 & 7 = 4, giving 42.
    return main + ((main + second + third) & 15) - ((main | (second & third)) & 7) - ((third | (main & second)) & 7);
}

struct item_food {
    uint16_t item;
    int32_t base;
    uint8_t kind;
};

// Checked in this order: the first item found is the one eaten.
constexpr std::array<item_food, 5> item_foods = {{
    {INVENTORY_GRASS, 50, FOOD_VEGETABLE},
    {INVENTORY_FISH, 600, FOOD_SHELLFISH},
    {INVENTORY_NUT_CRACKED, 200, FOOD_VEGETABLE},
    {INVENTORY_BIRD_EGGS, 800, FOOD_BIRD_EGGS},
    {INVENTORY_LIZARD_EGGS, 1000, FOOD_LIZARD_EGGS},
}};

} // namespace

const char *food_kind_text(uint8_t kind)
{
    return kind < FOOD_KINDS ? food_texts[kind] : "";
}

uint8_t food_gene_value(const being *local, food_gene gene)
{
    return genetics_gene_at(being_genetics(local), food_gene_table[gene]);
}

void food_vegetation_values(const land_record *land, int32_t x, int32_t y, int32_t *grass, int32_t *tree, int32_t *bush)
{
    const int32_t g = land_operator_at(land, x, y, land_operators[BIOLOGY_GRASS].recipe) + 40;
    const int32_t t = land_operator_at(land, x, y, land_operators[BIOLOGY_TREE].recipe);
    const int32_t u = land_operator_at(land, x, y, land_operators[BIOLOGY_BUSH].recipe) + 14;
    if (grass)
        *grass = food_mix(g, t, u);
    if (tree)
        *tree = t;
    if (bush)
        *bush = u;
}

int32_t food_at_location(const land_record *land, int32_t x, int32_t y, int32_t z, being *local, uint8_t *kind)
{
    uint8_t food = FOOD_VEGETABLE;
    int32_t base = 0;
    if (z >= FOOD_HIGH_LAND) {
        int32_t grass = 0, tree = 0, bush = 0;
        food_vegetation_values(land, x, y, &grass, &tree, &bush);
        if (grass > bush && grass > tree) {
            base = FOOD_BASE_GRASS;
        } else {
            base = FOOD_BASE_FRUIT;
            food = tree >= bush ? FOOD_FRUIT : FOOD_VEGETABLE;
        }
    } else {
        const int32_t seaweed = land_operator_at(land, x, y, land_operators[BIOLOGY_SEAWEED].recipe);
        const int32_t rockpool = land_operator_at(land, x, y, land_operators[BIOLOGY_ROCKPOOL].recipe);
        const int32_t beach =
            food_mix(land_operator_at(land, x, y, land_operators[BIOLOGY_BEACH].recipe), rockpool, seaweed);
        if (seaweed > rockpool && seaweed > beach) {
            food = FOOD_SEAWEED;
            base = FOOD_BASE_SEAWEED;
        } else if (rockpool > beach) {
            food = FOOD_SHELLFISH;
            base = FOOD_BASE_SHELLFISH;
        }
    }
    if (kind)
        *kind = food;
    return food_energy(local, base, food);
}

// The immune system is told before any early return, so an empty portion or an unknown kind still
// reaches it.
int32_t food_energy(being *local, int32_t base, uint8_t kind)
{
    immune_food_exposure(&local->immune_system, kind);
    const int32_t vegetation = food_gene_value(local, FOOD_GENE_VEGETATION);
    const int32_t fruit = food_gene_value(local, FOOD_GENE_FRUIT);
    const int32_t seaweed_eggs = food_gene_value(local, FOOD_GENE_SEAWEED_EGGS);
    // The shellfish gene is left out of the sum: shellfish eaters are not penalised by it.
    const int32_t sum = vegetation + fruit + seaweed_eggs + food_gene_value(local, FOOD_GENE_BALANCE_FIRST) +
                        food_gene_value(local, FOOD_GENE_BALANCE_SECOND) + 1;
    int32_t gene = 0;
    switch (kind) {
    case FOOD_VEGETABLE: gene = vegetation; break;
    case FOOD_FRUIT: gene = fruit; break;
    case FOOD_SHELLFISH: gene = food_gene_value(local, FOOD_GENE_SHELLFISH); break;
    case FOOD_SEAWEED:
    case FOOD_BIRD_EGGS:
    case FOOD_LIZARD_EGGS: gene = seaweed_eggs; break;
    default: return 0;
    }
    if (base <= 0)
        return 0;
    // The 1 inside sum prevents division by zero, and the 1 added here leaves an eighth of the
    // portion even at gene 0. With all genes at 8, a vegetable portion of 100 gives 128 / 41 = 3,
    // then 4 * 100 / 8 = 50.
    const int32_t energy = (((gene * 16) / sum + 1) * base) >> 3;
    return energy < FOOD_ENERGY_MAX ? energy : FOOD_ENERGY_MAX;
}

void food_eat_carried(const population &pop, being *local, uint16_t item, int32_t slot)
{
    assert(slot >= 0 && slot < static_cast<int32_t>(INVENTORY_SIZE));
    if ((item & FOOD_CHEWABLE_ITEMS) == 0) {
        slot = BODY_LEFT_HAND;
        item = being_carried(local, slot);
    }
    if ((item & FOOD_CHEWABLE_ITEMS) == 0)
        return;
    episodic_self(pop, local, EVENT_CHEW, AFFECT_NEUTRAL,
                  static_cast<uint16_t>(item + (slot == BODY_RIGHT_HAND ? 1 : 0)));
    for (const item_food &food : item_foods) {
        if (item & food.item) {
            being_energy_delta(local, food_energy(local, food.base, food.kind));
            being_drop(local, slot);
            return;
        }
    }
}
