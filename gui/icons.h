// The seven 32 x 32 one-bit weather pictures of the Terrain view, one per
// weather class: sun, sun with a cloud, rain cloud, starry night, night
// cloud, night rain cloud, rising sun.
#pragma once

#include <cstdint>

constexpr int32_t ICON_SIZE = 32;
constexpr int32_t ICON_COUNT = 7;

// The 32 rows of the picture of weather class 0-6, the leftmost pixel in the
// most significant bit; null for any other class (-1 draws no picture).
const uint32_t *icon_rows(int32_t weather);
