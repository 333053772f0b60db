// The map's two passes over every pixel, built for AVX2: call them only
// while draw_lanes_on. They give the pixels of the plain loops in map.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t MAP_LANES_RAMP = 48; // heights low .. low + 47 show through the table

// pixels[i] = ramp[heights[i] - low] for heights low .. low + 47, else heights[i] (count any).
void map_shade_lanes(const uint8_t *heights, uint8_t *pixels, size_t count, int32_t low, const uint8_t *ramp);
// One row of a map side pixels wide: from pixel (odd ? 1 : 0), every other
// one whose pressure is above limit becomes colour.
void map_weather_lanes(const int32_t *pressure, uint8_t *pixels, int32_t side, bool odd, int32_t limit, uint8_t colour);
