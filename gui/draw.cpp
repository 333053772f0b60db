#include "gui/draw.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "gui/brain_view.h"
#include "gui/control.h"
#include "gui/fine.h"
#include "gui/map.h"
#include "gui/panel.h"
#include "gui/terrain.h"
#include "land/land.h"
#include "toolkit/error.h"
#include "universe/sim.h"

namespace {

constexpr const char *DRAW_UNIT = "gui/draw";

struct draw_state {
    uint8_t *area;
    int32_t width;
    int32_t height;
    draw_switches switches;
    int32_t centre_x;
    int32_t centre_y;
    int32_t about;
    uint8_t spin;
    uint8_t tilt;
};

constexpr draw_state STATE_START = {
    nullptr, DRAW_START_SIZE, DRAW_START_SIZE, {1, 1, 1, 0, 0, 0, 0}, DRAW_MAP_SIZE / 2, DRAW_MAP_SIZE / 2, 0, 0, 118,
};
draw_state state = STATE_START;

// The erase list: which colour byte of the fine heights was marked, what it
// held and what the mark wrote.
std::array<uint32_t, DRAW_ERASE_LIMIT> erase_cell;
std::array<uint8_t, DRAW_ERASE_LIMIT> erase_value;
std::array<uint8_t, DRAW_ERASE_LIMIT> erase_colour;
uint32_t erase_count = 0;

// The marks of the frame being gathered, not yet in the fine heights.
std::array<uint32_t, DRAW_ERASE_LIMIT> pending_cell;
std::array<uint8_t, DRAW_ERASE_LIMIT> pending_colour;
uint32_t pending_count = 0;

// Grows whenever the drawing changes a fine colour byte or meets a new land.
uint32_t fine_version = 0;
// Grows at every notice that something else wrote the fine heights.
uint32_t fine_outside = 0;

uint32_t fine_cell(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(y & LAND_FINE_MASK) * LAND_FINE_MAP + static_cast<uint32_t>(x & LAND_FINE_MASK);
}

// Writes one mark and keeps it on the erase list; false when the list is full.
bool erase_push(uint32_t cell, uint8_t colour, uint8_t *fine)
{
    if (erase_count >= DRAW_ERASE_LIMIT)
        return false;
    uint8_t *byte = fine + static_cast<size_t>(cell) * 2 + 1;
    erase_cell[erase_count] = cell;
    erase_value[erase_count] = *byte;
    erase_colour[erase_count] = colour;
    erase_count++;
    *byte = colour;
    return true;
}

draw_profile profile{};

using profile_clock = std::chrono::steady_clock;

// Adds the time since *mark to *stage and moves the mark on.
void profile_stage(double *stage, profile_clock::time_point *mark)
{
    const profile_clock::time_point now = profile_clock::now();
    *stage += std::chrono::duration<double, std::milli>(now - *mark).count();
    *mark = now;
}

int32_t flip(int32_t *value)
{
    *value = *value != 0 ? 0 : 1;
    return *value;
}

} // namespace

void draw_views(int32_t flags)
{
    profile = {};
    if (state.area == nullptr)
        return;
    const draw_switches &on = state.switches;
    profile_clock::time_point mark = profile_clock::now();
    if (sim_initialising() != 0) {
        if ((flags & DRAW_TERRAIN) != 0 && state.about != 0)
            draw_about_text();
        profile_stage(&profile.overlays, &mark);
        return;
    }
    const bool map = (flags & DRAW_MAP) != 0;
    const bool terrain = (flags & DRAW_TERRAIN) != 0;
    if ((flags & DRAW_CONTROL) != 0) {
        draw_control(sim_group(), state.width, state.height);
        profile_stage(&profile.control, &mark);
    }
    if (map) {
        draw_map();
        profile_stage(&profile.map, &mark);
    }
    // The friends and enemies go into the fine heights with the frame's other
    // marks, so all of them are made (or found unchanged) in one go; the map's
    // and the fine heights' marks never meet, so the order between them is free.
    if (terrain) {
        draw_fine_frame(on.lists != 0);
        profile_stage(&profile.fine, &mark);
    }
    if (on.lists != 0 && map) {
        draw_lists(DRAW_MAP);
        profile_stage(&profile.map, &mark);
    }
    if (terrain) {
        draw_landscape();
        profile_stage(&profile.terrain, &mark);
        if (on.brain != 0)
            draw_brain();
        if (on.braincode != 0)
            draw_braincode();
        draw_panel();
        draw_error_log();
        draw_frame_rate();
        profile_stage(&profile.overlays, &mark);
    }
    if (map && on.weather != 0) {
        draw_map_weather();
        profile_stage(&profile.weather, &mark);
    }
    if (terrain && state.about != 0) {
        draw_about_text();
        profile_stage(&profile.overlays, &mark);
    }
}

const draw_profile *draw_profile_get()
{
    return &profile;
}

void draw_set_area(void *block)
{
    state.area = static_cast<uint8_t *>(block);
}

int32_t draw_set_size(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > DRAW_SIDE_LIMIT || height > DRAW_SIDE_LIMIT ||
        static_cast<int64_t>(width) * height > static_cast<int64_t>(DRAW_VIEW_BYTES))
        return -1;
    state.width = width;
    state.height = height;
    return 0;
}

int32_t draw_width()
{
    return state.width;
}

int32_t draw_height()
{
    return state.height;
}

uint8_t *draw_view_pixels(int32_t kind)
{
    if (state.area == nullptr)
        return nullptr;
    switch (kind) {
    case DRAW_KIND_MAP: return state.area + DRAW_MAP_OFFSET;
    case DRAW_KIND_TERRAIN: return state.area + DRAW_TERRAIN_OFFSET;
    case DRAW_KIND_CONTROL: return state.area + DRAW_CONTROL_OFFSET;
    default: return nullptr;
    }
}

draw_target draw_target_of(int32_t kind, uint8_t colour)
{
    if (kind == DRAW_KIND_MAP)
        return {draw_view_pixels(kind), DRAW_MAP_SIZE, DRAW_MAP_SIZE, colour};
    return {draw_view_pixels(kind), state.width, state.height, colour};
}

void draw_state_reset()
{
    draw_fine_reset();
    draw_fine_changed();
    draw_landscape_forget();
    uint8_t *area = state.area;
    state = STATE_START;
    state.area = area;
}

void draw_clear_erase_list()
{
    erase_count = 0;
    pending_count = 0;
    fine_version++;
}

uint32_t draw_erase_count()
{
    return erase_count;
}

int32_t draw_toggle_weather()
{
    return flip(&state.switches.weather);
}

int32_t draw_toggle_brain()
{
    return flip(&state.switches.brain);
}

int32_t draw_toggle_follow()
{
    return flip(&state.switches.follow);
}

int32_t draw_toggle_braincode()
{
    return flip(&state.switches.braincode);
}

int32_t draw_toggle_lists()
{
    return flip(&state.switches.lists);
}

int32_t draw_toggle_territory()
{
    return flip(&state.switches.territory);
}

int32_t draw_toggle_tides()
{
    return flip(&state.switches.tides);
}

const draw_switches *draw_switches_get()
{
    return &state.switches;
}

int32_t draw_view_centre_x()
{
    return state.centre_x;
}

int32_t draw_view_centre_y()
{
    return state.centre_y;
}

void draw_view_centre_set(int32_t x, int32_t y)
{
    state.centre_x = x;
    state.centre_y = y;
}

void draw_about_set(int32_t on)
{
    state.about = on != 0 ? 1 : 0;
}

int32_t draw_about()
{
    return state.about;
}

uint8_t draw_brain_spin()
{
    return state.spin;
}

void draw_brain_spin_advance()
{
    state.spin = static_cast<uint8_t>(state.spin + 2);
}

uint8_t draw_brain_tilt()
{
    return state.tilt;
}

void draw_brain_tilt_add(int32_t amount)
{
    state.tilt = static_cast<uint8_t>(state.tilt + amount);
}

uint8_t draw_plot_solid(int32_t x, int32_t y, int32_t, int32_t, void *target)
{
    const draw_target *t = static_cast<const draw_target *>(target);
    // Unsigned compares drop negative points too; a point past the right edge must not wrap into the next row.
    if (static_cast<uint32_t>(x) < static_cast<uint32_t>(t->width) &&
        static_cast<uint32_t>(y) < static_cast<uint32_t>(t->height))
        t->pixels[static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x)] = t->colour;
    return 0;
}

uint8_t draw_plot_dotted(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *target)
{
    if (((x + y) & 1) != 0)
        draw_plot_solid(x, y, step_x, step_y, target);
    return 0;
}

void draw_fine_mark(int32_t x, int32_t y, uint8_t colour)
{
    if (!erase_push(fine_cell(x, y), colour, sim_group()->land.fine_heights.data())) {
        error_report("Erase count outside limit", DRAW_UNIT, __LINE__);
        return;
    }
    fine_version++;
}

void draw_fine_pending_add(int32_t x, int32_t y, uint8_t colour)
{
    // The list these marks will replace is emptied first, so the same limit holds here.
    if (pending_count >= DRAW_ERASE_LIMIT) {
        error_report("Erase count outside limit", DRAW_UNIT, __LINE__);
        return;
    }
    pending_cell[pending_count] = fine_cell(x, y);
    pending_colour[pending_count] = colour;
    pending_count++;
}

bool draw_fine_pending_commit(bool reshade, void (*shade)())
{
    const uint32_t count = pending_count;
    pending_count = 0;
    if (!reshade && count == erase_count &&
        std::equal(pending_cell.begin(), pending_cell.begin() + count, erase_cell.begin()) &&
        std::equal(pending_colour.begin(), pending_colour.begin() + count, erase_colour.begin()))
        return false; // undoing the marks and making them again would leave every byte as it is
    draw_erase_marks();
    if (reshade && shade != nullptr)
        shade();
    uint8_t *fine = sim_group()->land.fine_heights.data();
    for (uint32_t i = 0; i < count; i++)
        erase_push(pending_cell[i], pending_colour[i], fine);
    fine_version++;
    return true;
}

uint32_t draw_fine_version()
{
    return fine_version;
}

void draw_fine_changed()
{
    fine_version++;
    fine_outside++;
}

uint32_t draw_fine_outside_changes()
{
    return fine_outside;
}

uint8_t draw_plot_fine(int32_t x, int32_t y, int32_t, int32_t, void *colour)
{
    draw_fine_mark(x, y, *static_cast<const uint8_t *>(colour));
    return 0;
}

void draw_erase_marks()
{
    uint8_t *fine = sim_group()->land.fine_heights.data();
    if (erase_count > 0)
        fine_version++;
    while (erase_count > 0) {
        erase_count--;
        fine[static_cast<size_t>(erase_cell[erase_count]) * 2 + 1] = erase_value[erase_count];
    }
}
