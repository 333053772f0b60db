// Land operators: the abundance of each kind of life at a place, computed on
// demand from the heights, the clock and the pressure. A recipe is six
// characters, one per measure (area, height, water, moving sun, total sun,
// salt): '+' adds the measure, '-' adds 256 minus it, '.' leaves it out.
#pragma once

#include <array>
#include <cstdint>

struct land_record;

enum land_biology : int32_t {
    BIOLOGY_AREA = 0,
    BIOLOGY_HEIGHT,
    BIOLOGY_WATER,
    BIOLOGY_MOVING_SUN,
    BIOLOGY_TOTAL_SUN,
    BIOLOGY_SALT,
    BIOLOGY_BUSH,
    BIOLOGY_GRASS,
    BIOLOGY_TREE,
    BIOLOGY_SEAWEED,
    BIOLOGY_ROCKPOOL,
    BIOLOGY_BEACH,
    BIOLOGY_INSECT,
    BIOLOGY_MOUSE,
    BIOLOGY_PARROT,
    BIOLOGY_LIZARD,
    BIOLOGY_EAGLE,
    BIOLOGY_COUNT
};

struct land_operator_entry {
    const char *name; // "moving sun"
    const char *constant; // script constant, "biology_moving_sun"
    int32_t index; // its value
    const char *recipe; // "...+.."
};

inline constexpr std::array<land_operator_entry, BIOLOGY_COUNT> land_operators = {{
    {"area", "biology_area", BIOLOGY_AREA, "+....."},
    {"height", "biology_height", BIOLOGY_HEIGHT, ".+...."},
    {"water", "biology_water", BIOLOGY_WATER, "..+..."},
    {"moving sun", "biology_moving_sun", BIOLOGY_MOVING_SUN, "...+.."},
    {"total sun", "biology_total_sun", BIOLOGY_TOTAL_SUN, "....+."},
    {"salt", "biology_salt", BIOLOGY_SALT, ".....+"},
    {"bush", "biology_bush", BIOLOGY_BUSH, ".-+.+-"},
    {"grass", "biology_grass", BIOLOGY_GRASS, "..+.+-"},
    {"tree", "biology_tree", BIOLOGY_TREE, "-++.+-"},
    {"seaweed", "biology_seaweed", BIOLOGY_SEAWEED, "-++.-+"},
    {"rockpool", "biology_rockpool", BIOLOGY_ROCKPOOL, "+.-.-+"},
    {"beach", "biology_beach", BIOLOGY_BEACH, "+-+-++"},
    {"insect", "biology_insect", BIOLOGY_INSECT, "..+-.-"},
    {"mouse", "biology_mouse", BIOLOGY_MOUSE, "..--.-"},
    {"parrot", "biology_parrot", BIOLOGY_PARROT, "..+++-"},
    {"lizard", "biology_lizard", BIOLOGY_LIZARD, "-+.-.-"},
    {"eagle", "biology_eagle", BIOLOGY_EAGLE, "..+-+-"},
}};

// Recipe text of operator index 0..16, or null outside that range.
const char *land_operator_recipe(int32_t index);
// Value of a recipe at tile (x & 511, y & 511). A recipe shorter than six
// characters (or null) leaves its missing measures out.
int32_t land_operator(const land_record *land, int32_t tile_x, int32_t tile_y, const char *recipe);
// Value at a location (1/64 tile units) blended from the tile's four side
// neighbours; the tile itself is not sampled.
int32_t land_operator_at(const land_record *land, int32_t location_x, int32_t location_y, const char *recipe);
