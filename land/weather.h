// Weather: a pressure field over the tiles (kept in the land record, which
// every operation takes) that
// diffuses around a source term made from the terrain and drifts with a
// slowly turning wind. Pressure decides the weather class of a place.
#pragma once

#include <cstdint>

#include "land/land.h"
#include "toolkit/math.h"

enum weather_kind : int32_t {
    WEATHER_UNREADABLE = -1, // pressure exactly -1
    WEATHER_CLEAR_DAY = 0,
    WEATHER_CLOUDY_DAY = 1,
    WEATHER_RAINY_DAY = 2,
    WEATHER_CLEAR_NIGHT = 3,
    WEATHER_CLOUDY_NIGHT = 4,
    WEATHER_RAINY_NIGHT = 5,
    WEATHER_DAWN_DUSK = 6,
};
constexpr int32_t WEATHER_CLOUD = 2048; // pressure above this is cloud
constexpr int32_t WEATHER_RAIN = 6144; // pressure above this is rain

// Wind, pressure and source for a freshly generated land (draws on the
// weather seed and one triple draw on the land genetics).
void weather_init(land_record *land);
// The part of the set-up that follows from the heights alone: pressure
// 4 x height and the source term with its bounds. No draws.
void weather_source_build(land_record *land);
// One step: diffusion, then wind and drift.
void weather_cycle(land_record *land);
// The two halves of a step, each leaving its result in the pressure map.
void weather_diffuse(land_record *land);
void weather_drift(land_record *land);

// The step in the form a parallel cycle splits by rows; weather_cycle is
// diffuse_rows (all), diffuse_finish, wind, drift_rows (all). Rows of one
// half may be done in any grouping and order.
struct weather_rows_sum {
    int64_t sum; // of the rows' new pressures
    int32_t lowest;
    int32_t highest;
};
// Diffusion of rows first .. end - 1 from the pressure map into the work map.
void weather_diffuse_rows(land_record *land, int32_t first, int32_t end, weather_rows_sum *sum);
// The average and extremes of a diffusion from the sums of all its rows.
void weather_diffuse_finish(land_record *land, const weather_rows_sum *sums, uint32_t count);
// The wind's draws and turn, and what the drift of this step uses.
void weather_wind(land_record *land);
// Drift of rows first .. end - 1 from the work map back into the pressure map.
void weather_drift_rows(land_record *land, int32_t first, int32_t end);
// The step as the cycle runs it: the wind turns first, then chunks of rows
// are diffused and drifted each in one go, then the finish, then every
// chunk settles (any grouping and order of the chunks gives the same step).
// The same step as weather_cycle.
// Chunks a step is cut into for parts parts (a multiple of parts, at most WEATHER_CHUNKS_MAX).
uint32_t weather_chunks(uint32_t parts);
// The wind's draws and turn; keeps the dissipation the diffusion uses.
void weather_step_begin(land_record *land);
// Chunk chunk of chunks: its rows diffused and drifted, the diffusion's sums into sum.
void weather_step_chunk(land_record *land, uint32_t chunk, uint32_t chunks, weather_rows_sum *sum);
// After every chunk: the diffusion's average and extremes from the sums of all chunks.
void weather_step_finish(land_record *land, const weather_rows_sum *sums, uint32_t chunks);
// After the finish, chunk chunk of chunks: its rows held back put in place, and damped
// with the rest of its rows when the diffusion ran out of bounds.
void weather_step_settle(land_record *land, uint32_t chunk, uint32_t chunks);
// Pressure of tile (x & 511, y & 511).
int32_t weather_pressure(const land_record *land, int32_t x, int32_t y);
// out = (p(x, y) - p(x - 1, y), p(x, y) - p(x, y - 1)) for a tile; nothing on null.
void weather_gradient(const land_record *land, const vector2 *tile, vector2 *out);
// Class at a location (1/64 tile units), a weather_kind.
int32_t weather_class(const land_record *land, int32_t location_x, int32_t location_y);
// The same class rule on a given pressure and minute of the day.
int32_t weather_class_of(int32_t pressure, uint16_t time);
