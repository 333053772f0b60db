// The Map view: the island from above, one pixel per tile, with the shore
// band following the tide, the territory grid, recent deaths, the beings and
// the weather; and the being marks that the fine heights reuse.
#pragma once

#include <cstdint>

struct being;
struct gui_context;
struct land_record;

constexpr int32_t MAP_RAMP_SIZE = 45; // heights 106 .. 150

// Heights, shore ramp, territory grid, recent deaths and the beings into the
// map pixels, on the world's pool; the view centre follows the watched being.
void draw_map(gui_context *context);
// Cloud and rain dots over the map (drawn after the terrain view).
void draw_map_weather(gui_context *context);
// The 45 shown values of heights 106 .. 150 at tide level tide (118 .. 138):
// the tide level itself shows as 128.
void draw_tide_ramp(int32_t tide, uint8_t ramp[MAP_RAMP_SIZE]);

// Puts one point of a being mark at (x, y); the target wraps the coordinates.
using draw_point = void (*)(int32_t x, int32_t y, uint8_t colour, void *context);
// A being's marks around (x, y): the 3 x 3 block in colour, the square outline
// when outline is set, and when it is speaking the speech mark of 252 on the
// side it faces, of length base + ((clock >> 4) & 3).
void draw_being_marks(const being *local, int32_t x, int32_t y, uint8_t colour, bool outline, int32_t base,
                      uint32_t clock, draw_point point, void *context);
// 255 when the watched being sees local across land, else 254 (also with no watched being).
uint8_t draw_being_colour(const land_record *land, const being *watched, const being *local);
