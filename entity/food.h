// Food and eating: what the land offers a being at its place (high land and
// low land each have their own three plants or animals), how much energy a
// being's genes let it take from a portion, and eating what it carries.
#pragma once

#include <cstdint>

#include "entity/being.h"

struct land_record;
struct population;

enum food_kind : uint8_t {
    FOOD_VEGETABLE = 0,
    FOOD_FRUIT = 1,
    FOOD_SHELLFISH = 2,
    FOOD_SEAWEED = 3,
    FOOD_BIRD_EGGS = 4,
    FOOD_LIZARD_EGGS = 5,
};
constexpr uint8_t FOOD_KINDS = 6;

constexpr int32_t FOOD_ENERGY_MAX = 320; // most energy one portion gives
constexpr int32_t FOOD_HIGH_LAND = 139; // tile height from which high-land food grows

// Portion sizes (before the genes scale them).
constexpr int32_t FOOD_BASE_GRASS = 50;
constexpr int32_t FOOD_BASE_FRUIT = 100;
constexpr int32_t FOOD_BASE_SEAWEED = 30;
constexpr int32_t FOOD_BASE_SHELLFISH = 300;

// Inventory item bits that can be put in the mouth (the twig is chewed, not eaten).
constexpr uint16_t FOOD_CHEWABLE_ITEMS = INVENTORY_LIZARD_EGGS | INVENTORY_BIRD_EGGS | INVENTORY_FISH |
                                         INVENTORY_GRASS | INVENTORY_NUT_CRACKED | INVENTORY_TWIG;

enum food_gene : int32_t {
    FOOD_GENE_VEGETATION = 0,
    FOOD_GENE_FRUIT,
    FOOD_GENE_SHELLFISH,
    FOOD_GENE_SEAWEED_EGGS, // seaweed, bird eggs and lizard eggs
    FOOD_GENE_BALANCE_FIRST,
    FOOD_GENE_BALANCE_SECOND,
    FOOD_GENES
};

// "vegetation", "fruit", "shellfish", "seaweed", "bird eggs", "lizard eggs"; "" for any other kind.
const char *food_kind_text(uint8_t kind);

// Gene value 0..15 of one of the six food genes.
uint8_t food_gene_value(const being *local, food_gene gene);

// Energy 0..320 the being gains from the land at location (x, y) (1/64 tile)
// whose tile height is z; the food kind goes to *kind (may be null).
// Low land (z <= 138) with nothing to eat gives 0 and kind 0.
int32_t food_at_location(const land_record *land, int32_t x, int32_t y, int32_t z, being *local, uint8_t *kind);

// Energy 0..320 the being gains from a portion of base units of a kind
// (0 for a kind above 5). Tells the being's immune system about the food first.
int32_t food_energy(being *local, int32_t base, uint8_t kind);

// The mixed grass value, the tree value and the bush value (+14) at a location;
// any out pointer may be null.
void food_vegetation_values(const land_record *land, int32_t x, int32_t y, int32_t *grass, int32_t *tree,
                            int32_t *bush);

// Eats what the given inventory slot (0..7) holds (item = its bits); when those
// bits hold nothing chewable, the left hand (slot 4) is used instead. Food adds
// energy and empties the slot; a twig is only chewed and stays.
void food_eat_carried(const population &pop, being *local, uint16_t item, int32_t slot);
