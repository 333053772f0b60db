// Inside the world file units: the sections in their order, and the length
// each body may decode to, so a damaged length is refused before anything is
// allocated for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "land/land.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/world.h"
#include "universe/world_being.h"

enum world_section_index : uint32_t {
    WORLD_LAND = 0,
    WORLD_WEATHER,
    WORLD_BEINGS,
    WORLD_SIM,
    WORLD_SCRIPT,
    WORLD_HISTORY,
    WORLD_SETTINGS,
};

// Sections of a file of format 1, which ends with the history.
constexpr uint32_t WORLD_SECTIONS_V1 = 6;

// Live beings at most: a birth never fills the last slot.
constexpr uint32_t WORLD_BEINGS_MAX = BEING_MAX - 1;

// Generation seed, land seed, date, time.
constexpr size_t WORLD_LAND_BYTES = 4 + 4 + 4 + 2;
// Three pressure figures, the weather seed, wind, aim and dissipation, then the map.
constexpr size_t WORLD_WEATHER_SCALARS = 3 * 4 + 4 + 5 * 4;
constexpr size_t WORLD_WEATHER_BYTES = WORLD_WEATHER_SCALARS + size_t{LAND_TILES} * 4;
// Selection; recent deaths (ten places, count, next); six statistics; the
// end-of-population flag; the birth and death tallies.
constexpr size_t WORLD_SIM_BYTES = 4 + (SIM_RECENT_DEATHS * 4 + 4) + 6 * 4 + 4 + 2 * 8;
// The logging interval, the watch kind, the event output; from format 3 on
// the start seed and whether the world has one.
constexpr size_t WORLD_SETTINGS_BYTES_V2 = 3 * 4;
constexpr size_t WORLD_SETTINGS_BYTES = 5 * 4;

// The event output as the settings section holds it.
constexpr uint32_t WORLD_EVENTS_OFF = 0;
constexpr uint32_t WORLD_EVENTS_ALL = 1;
constexpr uint32_t WORLD_EVENTS_SOCIAL = 2;

struct world_section_kind {
    std::array<char, 4> tag;
    uint32_t flags;
    size_t shortest; // decoded bytes at least
    size_t longest; // and at most
};

constexpr std::array<world_section_kind, WORLD_SECTIONS> WORLD_SECTION_KINDS = {{
    {{'L', 'A', 'N', 'D'}, 0, WORLD_LAND_BYTES, WORLD_LAND_BYTES},
    {{'W', 'T', 'H', 'R'}, WORLD_FLAG_COMPRESSED, WORLD_WEATHER_BYTES, WORLD_WEATHER_BYTES},
    {{'B', 'E', 'N', 'G'}, WORLD_FLAG_COMPRESSED, 4, 4 + size_t{WORLD_BEINGS_MAX} * WORLD_BEING_BYTES},
    {{'S', 'I', 'M', 'U'}, 0, WORLD_SIM_BYTES, WORLD_SIM_BYTES},
    {{'S', 'C', 'R', 'P'}, 0, 4, 4 + size_t{WORLD_SCRIPT_MAX}},
    {{'H', 'I', 'S', 'T'}, WORLD_FLAG_COMPRESSED, 20, 20 + size_t{HISTORY_MAX_ROWS} * HISTORY_ROW_BYTES},
    {{'S', 'E', 'T', 'S'}, 0, WORLD_SETTINGS_BYTES_V2, WORLD_SETTINGS_BYTES},
}};
