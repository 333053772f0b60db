// A generated world driven through the shared layer, as a shell drives it,
// with helpers to read pixels and to set up beings and land for one idea.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "entity/being.h"
#include "gui/draw.h"
#include "gui/shared.h"
#include "gui/shared_state.h"
#include "land/land.h"
#include "script/interpret.h"
#include "toolkit/error.h"
#include "toolkit/math.h"
#include "universe/sim.h"

namespace gui_world {

constexpr int32_t SIDE = 512;

// The three windows initialised in order and the first cycle run, with the
// layer and the drawing at their start values.
inline Simulation *start(uint32_t seed = 42)
{
    *shared_state_get() = SHARED_STATE_START;
    draw_state_reset();
    script_trace_reset();
    error_console_set(false);
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        shared_init(kind, seed);
    shared_cycle(1000, WINDOW_CONTROL);
    return sim_group();
}

// One paint as a shell makes it.
inline void paint(uint32_t seconds = 1000, int32_t width = SIDE, int32_t height = SIDE)
{
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        shared_cycle(seconds, kind);
    for (uint8_t index = 0; index < WINDOW_COUNT; index++)
        shared_draw(index, width, height);
}

inline uint8_t *map()
{
    return draw_view_pixels(DRAW_KIND_MAP);
}

inline uint8_t *terrain()
{
    return draw_view_pixels(DRAW_KIND_TERRAIN);
}

inline uint8_t *control()
{
    return draw_view_pixels(DRAW_KIND_CONTROL);
}

inline uint8_t map_at(int32_t x, int32_t y)
{
    return map()[y * DRAW_MAP_SIZE + x];
}

inline uint32_t view_hash(int32_t kind)
{
    const uint32_t size =
        kind == DRAW_KIND_MAP ? DRAW_MAP_SIZE * DRAW_MAP_SIZE : static_cast<uint32_t>(draw_width() * draw_height());
    return hash_bytes(draw_view_pixels(kind), size);
}

inline void place(being *local, int32_t x, int32_t y)
{
    const location_pair pair = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    being_set_location(local, &pair);
}

inline std::string name_of(const being *local)
{
    char text[128];
    being_name_text(local, text, sizeof text);
    return text;
}

// Sets the whole island to one height (heights, fine heights and their colour copies).
inline void flat_land(uint8_t height)
{
    land_record *land = land_get();
    land->heights.fill(height);
    land->fine_heights.fill(height);
    draw_fine_changed();
}

} // namespace gui_world
