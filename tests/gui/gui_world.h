// A generated world driven through the shared layer, as a shell drives it:
// each test makes a context with a world of its own, freed when the test
// ends, and helpers read pixels and set up beings and land for one idea.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/being.h"
#include "gui/context.h"
#include "gui/draw.h"
#include "gui/shared.h"
#include "gui/shared_state.h"
#include "land/land.h"
#include "script/interpret.h"
#include "support/reaper.h"
#include "toolkit/error.h"
#include "toolkit/math.h"
#include "universe/sim.h"

namespace gui_world {

constexpr int32_t SIDE = 512;

// The contexts of the running test not yet freed.
inline std::vector<gui_context *> &contexts_open()
{
    static std::vector<gui_context *> open;
    return open;
}

// Frees a context of the running test now (a test that makes one a case);
// what is left is freed when the test ends.
inline void finish(gui_context *ui)
{
    std::vector<gui_context *> &open = contexts_open();
    const auto found = std::find(open.begin(), open.end(), ui);
    if (found == open.end())
        return;
    open.erase(found);
    gui_context_destroy(ui);
}

// A context with a world of its own, every state at its start value, freed
// when the test ends; nothing initialised yet.
inline gui_context *fresh()
{
    gui_context *ui = gui_context_create(nullptr);
    if (ui == nullptr) {
        ADD_FAILURE() << "no memory for a context";
        std::abort();
    }
    contexts_open().push_back(ui);
    support::made_by_this_test().emplace_back([ui] { finish(ui); });
    error_console_set(&ui->world->errors, false);
    return ui;
}

// The three windows initialised in order and the first cycle run.
inline gui_context *start(uint32_t seed = 42)
{
    gui_context *ui = fresh();
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        shared_init(ui, kind, seed);
    shared_cycle(ui, 1000, WINDOW_CONTROL);
    return ui;
}

// One paint as a shell makes it.
inline void paint(gui_context *ui, uint32_t seconds = 1000, int32_t width = SIDE, int32_t height = SIDE)
{
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        shared_cycle(ui, seconds, kind);
    for (uint8_t index = 0; index < WINDOW_COUNT; index++)
        shared_draw(ui, index, width, height);
}

inline uint8_t *map(const gui_context *ui)
{
    return draw_view_pixels(&ui->area, DRAW_KIND_MAP);
}

inline uint8_t *terrain(const gui_context *ui)
{
    return draw_view_pixels(&ui->area, DRAW_KIND_TERRAIN);
}

inline uint8_t *control(const gui_context *ui)
{
    return draw_view_pixels(&ui->area, DRAW_KIND_CONTROL);
}

inline uint8_t map_at(const gui_context *ui, int32_t x, int32_t y)
{
    return map(ui)[y * DRAW_MAP_SIZE + x];
}

inline uint32_t view_hash(const gui_context *ui, int32_t kind)
{
    int32_t width = 0;
    int32_t height = 0;
    draw_view_size(&ui->area, kind, &width, &height);
    return hash_bytes(draw_view_pixels(&ui->area, kind), static_cast<uint32_t>(width * height));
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
inline void flat_land(gui_context *ui, uint8_t height)
{
    land_record *land = &ui->world->land;
    land->heights.fill(height);
    land->fine_heights.fill(height);
    draw_fine_changed(&ui->marks);
}

} // namespace gui_world
