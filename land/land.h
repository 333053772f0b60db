// The island: one record holding the land seed, the 512 x 512 tile heights,
// the weather state, the clock, the tide and the 4096 x 4096 fine heights
// with their shore bits. Each world owns one and hands it to every operation
// here. Tile reads wrap both coordinates modulo 512 (the island is a torus).
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/math.h"

constexpr int32_t LAND_MAP = 512; // tiles per side
constexpr int32_t LAND_MAP_MASK = LAND_MAP - 1;
constexpr int32_t LAND_TILES = LAND_MAP * LAND_MAP;
constexpr int32_t LAND_FINE_MAP = 4096; // fine cells per side (8 per tile)
constexpr int32_t LAND_FINE_MASK = LAND_FINE_MAP - 1;
constexpr int32_t LAND_FINE_CELLS = LAND_FINE_MAP * LAND_FINE_MAP;
constexpr int32_t LAND_SHORE_WORDS = LAND_FINE_CELLS / 32;
constexpr uint8_t LAND_SHORE_LOW = 106; // fine heights 106..150 are shore
constexpr uint8_t LAND_SHORE_HIGH = 150;

constexpr uint32_t WEATHER_CHUNKS_MAX = 64; // the most chunks a weather step is cut into
constexpr int32_t WEATHER_KEPT = 4; // rows a chunk keeps back until every chunk is done

// What one weather step fixes before its rows run, and the rows each chunk
// holds back meanwhile: working state of the step, never saved.
struct weather_step_work {
    double share_x; // the wind's share of a source, east-west
    double share_y;
    uint32_t form; // east 4, south 2, damped 1
    int32_t weight; // of the diffusion
    int32_t average;
    std::array<int32_t, WEATHER_CHUNKS_MAX * WEATHER_KEPT * LAND_MAP> kept_rows;
};

// Pressure field over the tiles; every field zero after land_clear.
struct weather_state {
    std::array<int32_t, LAND_TILES> pressure; // cell (x, y) at y * 512 + x
    std::array<int32_t, LAND_TILES> pressure_work; // next pressure while a step runs
    std::array<uint16_t, LAND_TILES> pressure_source; // fixed source term from the heights
    uint16_t source_highest;
    uint16_t source_lowest;
    int32_t pressure_highest; // of the last diffusion
    int32_t pressure_lowest;
    int32_t pressure_average; // sum of the last diffusion's values >> 9
    random_seed seed; // the weather's own draws
    int32_t wind_x;
    int32_t wind_y;
    int32_t wind_aim_x; // -96..97
    int32_t wind_aim_y;
    int32_t wind_dissipation; // 0..3
    weather_step_work step;
};

struct land_record {
    random_seed genetics; // the land seed
    std::array<uint8_t, LAND_TILES> heights; // cell (x, y) at y * 512 + x
    std::array<uint8_t, LAND_TILES> heights_work; // smoothing buffer; equals heights after generation
    weather_state weather;
    uint32_t date; // days
    uint16_t time; // minute of the day, 0..1439
    uint8_t tide_level; // 118..138
    // Two bytes per fine cell (X, Y) at (Y * 4096 + X) * 2: the height, then a
    // copy the drawing may recolour.
    std::array<uint8_t, LAND_FINE_CELLS * 2> fine_heights;
    // Bit i (word i / 32, bit i % 32) set when fine cell i is shore.
    std::array<uint32_t, LAND_SHORE_WORDS> shore_bits;
    // The genetics the heights now in the record grew from: generation
    // advances genetics, so the island can only be grown again from this copy.
    random_seed generated_from;
    // Fine heights made so far, so a reader can tell a land made again from the same seed.
    uint32_t refine_count;
};

// Sets genetics from four draws on the caller's pair (the pair advances).
void land_seed(land_record *land, random_seed &seed);
// Zeroes the record except genetics and the refine count; heights become
// 128. kind != 0 sets time 300 and date start_date, kind 0 leaves both at 0.
void land_clear(land_record *land, int32_t kind, uint32_t start_date);
// Builds the heights from genetics, advancing genetics by 5460 draws.
void land_generate(land_record *land);
// The genetics the last land_generate started from: the same heights grow
// from it again.
const random_seed &land_generation_seed(const land_record *land);
// Builds the fine heights and the shore bits from the heights.
void land_refine(land_record *land);
// Grows by one at every land_refine: the fine heights and their colours were made anew.
uint32_t land_refine_count(const land_record *land);

// Height 0..255 of tile (x & 511, y & 511).
inline uint8_t land_height(const land_record *land, int32_t x, int32_t y)
{
    return land->heights[(y & LAND_MAP_MASK) * LAND_MAP + (x & LAND_MAP_MASK)];
}
// The same for a vector of tile coordinates; 0 for null.
uint8_t land_height_vector(const land_record *land, const vector2 *tile);
// For a location (1/64 tile): out = (h - height(tx + 1, ty), h - height(tx, ty + 1))
// with h the height of its tile, written to *height when not null.
// Nothing when out or location is null.
void land_gradient(const land_record *land, vector2 *out, int32_t *height, const vector2 *location);
// 512.
int32_t land_map_size();

// True when fine cell (X & 4095, Y & 4095) is shore.
bool land_shore(const land_record *land, int32_t fine_x, int32_t fine_y);
// The clock and the tide are reached through land/time.h.
