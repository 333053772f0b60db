// The clickable names of the Control view: which name number lies under each
// character cell, and the letters of every name, so that a click on a cell
// selects the being of that name.
#pragma once

#include <array>
#include <cstdint>

struct Simulation;

constexpr int32_t NAME_GRID_COLUMNS = 255;
constexpr int32_t NAME_GRID_ROWS = 145;
constexpr int32_t NAME_GRID_CELLS = NAME_GRID_COLUMNS * NAME_GRID_ROWS;
constexpr int32_t NAME_GRID_LETTERS = 10200;
constexpr int32_t NAME_GRID_NAMES = 256;

struct name_grid {
    std::array<uint8_t, NAME_GRID_CELLS> cells; // name number of each cell, 0 for none
    int32_t columns; // cells a row
    std::array<char, NAME_GRID_LETTERS> letters; // every name's letters, each ended by a NUL
    std::array<int32_t, NAME_GRID_NAMES> starts; // where name n + 1 starts in letters
    uint8_t current; // the name being recorded
    int32_t position; // the next letter's place
};

// Empties the grid for a view of height pixels with columns cells a row (width is not used).
void name_grid_reset(name_grid *grid, int32_t width, int32_t height, int32_t columns);
// Records character ch of name number n (1-255) drawn with its cell at pixel (x, y).
void name_grid_put(name_grid *grid, int32_t x, int32_t y, uint8_t n, char ch);
// Selects the being of group whose name lies under pixel (x, y), if any.
void name_grid_hit(const name_grid *grid, Simulation *group, int32_t x, int32_t y);

// The name number under pixel (x, y) (0 for none), and the letters of name n (null for none).
uint8_t name_grid_number(const name_grid *grid, int32_t x, int32_t y);
const char *name_grid_name(const name_grid *grid, uint8_t n);
