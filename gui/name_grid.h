// The clickable names of the Control view: which name number lies under each
// character cell, and the letters of every name, so that a click on a cell
// selects the being of that name.
#pragma once

#include <cstdint>

constexpr int32_t NAME_GRID_COLUMNS = 255;
constexpr int32_t NAME_GRID_ROWS = 145;
constexpr int32_t NAME_GRID_CELLS = NAME_GRID_COLUMNS * NAME_GRID_ROWS;
constexpr int32_t NAME_GRID_LETTERS = 10200;
constexpr int32_t NAME_GRID_NAMES = 256;

// Empties the grid for a view of height pixels with columns cells a row (width is not used).
void name_grid_reset(int32_t width, int32_t height, int32_t columns);
// Records character ch of name number n (1-255) drawn with its cell at pixel (x, y).
void name_grid_put(int32_t x, int32_t y, uint8_t n, char ch);
// Selects the being whose name lies under pixel (x, y), if any.
void name_grid_hit(int32_t x, int32_t y);

// For tests: the name number under pixel (x, y) (0 for none), and the letters of name n.
uint8_t name_grid_number(int32_t x, int32_t y);
const char *name_grid_name(uint8_t n);
