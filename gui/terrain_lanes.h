// One band of the landscape's columns, as the march fills it: the record the
// plain band march and the eight-lane one share, so either can fill a band.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t TERRAIN_BAND = 64; // columns marching together
constexpr int32_t TERRAIN_STEPS = 4; // steps each column takes before the band moves on
// Steps ahead of a round whose cells are asked for early: the march is
// otherwise held up by every line of cells it meets for the first time.
constexpr int32_t TERRAIN_AHEAD = 16;
// Bytes before each column's row 0: the writes for rows above the view land there.
constexpr size_t TERRAIN_COLUMN_GUARD = 8;

struct terrain_band {
    const uint8_t *fine; // the fine heights; the eight-lane march reads 2 bytes past the last pair
    uint8_t *columns; // TERRAIN_BAND columns, column i at i * column_bytes, its row 0 after the guard
    size_t column_bytes; // the guard and the rows of one column
    int32_t count; // columns in this band, 1..TERRAIN_BAND
    int32_t height; // rows of the view
    uint32_t start_x; // the band's first ray after the skipped steps (8 fraction bits, viewer folded in)
    uint32_t start_y;
    int32_t dx; // the backward direction: rays step by -2 d, columns by (d.y, -d.x)
    int32_t dy;
    int32_t k; // the eye height less the skipped steps
};

// Fills column i (row by row from the bottom) for every i < count, each row
// the colour of the first step whose cell rises to it; bytes of the columns
// past count and in the guards may change. Built for AVX2: call it only
// where the machine has AVX2.
void terrain_band_lanes(const terrain_band *band);
