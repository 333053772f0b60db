// Weather: a pressure field over the tiles (kept in the land record) that
// diffuses around a source term made from the terrain and drifts with a
// slowly turning wind. Pressure decides the weather class of a place.
#pragma once

#include <cstdint>

#include "toolkit/math.h"

enum weather_kind : int32_t {
    WEATHER_UNREADABLE = -1,  // pressure exactly -1
    WEATHER_CLEAR_DAY = 0,
    WEATHER_CLOUDY_DAY = 1,
    WEATHER_RAINY_DAY = 2,
    WEATHER_CLEAR_NIGHT = 3,
    WEATHER_CLOUDY_NIGHT = 4,
    WEATHER_RAINY_NIGHT = 5,
    WEATHER_DAWN_DUSK = 6,
};
constexpr int32_t WEATHER_CLOUD = 2048;  // pressure above this is cloud
constexpr int32_t WEATHER_RAIN = 6144;   // pressure above this is rain

// Wind, pressure and source for a freshly generated land (draws on the
// weather seed and one triple draw on the land genetics).
void weather_init();
// The part of the set-up that follows from the heights alone: pressure
// 4 x height and the source term with its bounds. No draws.
void weather_source_build();
// One step: diffusion, then wind and drift.
void weather_cycle();
// The two halves of a step, in the order weather_cycle runs them.
void weather_diffuse();
void weather_drift();
// Pressure of tile (x & 511, y & 511).
int32_t weather_pressure(int32_t x, int32_t y);
// out = (p(x, y) - p(x - 1, y), p(x, y) - p(x, y - 1)) for a tile; nothing on null.
void weather_gradient(const vector2 *tile, vector2 *out);
// Class at a location (1/64 tile units), a weather_kind.
int32_t weather_class(int32_t location_x, int32_t location_y);
// The same class rule on a given pressure and minute of the day.
int32_t weather_class_of(int32_t pressure, uint16_t time);
