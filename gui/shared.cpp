/*
 * Keeps the input state that the windows share and turns it into actions on the simulation. The
 * key and mouse calls only record into layer; shared_cycle applies the record when it runs for the
 * window it came from, so a held key acts again with each such cycle. The Control window's cycle
 * also advances the simulation and refreshes the watch text. Cycles do nothing until shared_init
 * has set the state up, nor after shared_close. shared_draw is separate: it draws the views and
 * returns the pixels of one.
 */
#include "gui/shared.h"

#include <cstdint>

#include "entity/being.h"
#include "gui/draw.h"
#include "gui/name_grid.h"
#include "gui/shared_state.h"
#include "script/interpret.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/watch.h"

namespace {

constexpr const char *SHARED_UNIT = "gui/shared";
// 67108863 * 60 = 4026531780 still fits 32 bits. A larger count of seconds loses its high bits
// here instead of overflowing the product.
constexpr uint32_t SECONDS_MASK = 0x3FFFFFF;
constexpr uint32_t TICKS_PER_SECOND = 60;
constexpr uint32_t NAME_SIZE = 4096;

shared_state layer = SHARED_STATE_START;

being *selected()
{
    Simulation *group = sim_group();
    // With no beings left nobody counts as selected, whatever the pointer still holds.
    return group->being_count > 0 ? group->selected : nullptr;
}

void selected_turn(int32_t amount)
{
    being *local = selected();
    if (local != nullptr)
        being_turn(local, amount);
}

void selected_store(being *local, int32_t x, int32_t y)
{
    // The mask wraps a step past one edge round to the other, for negative values too.
    const location_pair pair = {static_cast<uint16_t>(x & LOCATION_MASK), static_cast<uint16_t>(y & LOCATION_MASK)};
    being_set_location(local, &pair);
}

// Map arrows move by 100 location units; terrain arrows step along the facing.
void selected_nudge(uint8_t kind, int32_t amount)
{
    being *local = selected();
    if (local == nullptr)
        return;
    int32_t x = being_location_x(local);
    int32_t y = being_location_y(local);
    if (kind == WINDOW_MAP) {
        // On the map amount is a direction code: 3 gives x - 600 + 500, so 100 left, 2 gives 100
        // right, 1 gives y - 100 and 0 gives y + 100.
        if (amount >= 2)
            x = x - amount * 200 + 500;
        else
            y = y - amount * 200 + 100;
    } else {
        vector2 facing;
        // With amount 32 the step is a sixteenth of this vector, truncated toward zero; -32 steps
        // backward.
        vector_direction(&facing, being_facing(local), 32);
        x += amount * facing.x / 512;
        y += amount * facing.y / 512;
    }
    selected_store(local, x, y);
}

void selected_place(int32_t tile_x, int32_t tile_y)
{
    being *local = selected();
    if (local == nullptr)
        return;
    // A tile is 64 location units wide. Clamping first keeps the mask in selected_store from
    // wrapping an outside tile to the far edge.
    auto limit = [](int32_t v) { return v < 0 ? 0 : (v > LOCATION_MASK ? LOCATION_MASK : v); };
    selected_store(local, limit(tile_x * 64), limit(tile_y * 64));
}

} // namespace

void shared_watch_refresh()
{
    Simulation *group = sim_group();
    if (group->watch_text_enabled == 0 || group->selected == nullptr)
        return;
    char name[NAME_SIZE];
    selected_name_text(group, name, sizeof name);
    // The flag spans the clearing and the rewriting, while the text is incomplete.
    group->watch_text_busy = 1;
    block_zero(group->watch_text, SIM_WATCH_TEXT_SIZE);
    watch_write(group, name, group->selected, group->watch_text, SIM_WATCH_TEXT_SIZE);
    group->watch_text_busy = 0;
}

namespace {

// Truncates toward zero like a cast, but a position no int can hold (or not a
// number) is held at the nearest end instead of being undefined.
int32_t mouse_truncate(double v)
{
    // Only a NaN differs from itself.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void mouse_action(uint8_t kind, int32_t x, int32_t y, uint8_t option)
{
    if (kind == WINDOW_MAP) {
        // With the option set the selected being moves to the tile; otherwise the selection itself
        // changes, and only if somebody is selected already.
        if (option != 0)
            selected_place(x, y);
        else if (selected() != nullptr)
            being_select_nearest(sim_group(), x, y);
        return;
    }
    if (kind == WINDOW_TERRAIN) {
        draw_about_set(0);
        const int32_t w = draw_width();
        const int32_t h = draw_height();
        if (option != 0) {
            // The outer quarters of the width do nothing. Between them the top quarter of the
            // height tilts by 1, the middle half by -1, and the bottom quarter not at all.
            if (w / 4 < x && x < 3 * w / 4) {
                if (y < h / 4)
                    draw_brain_tilt_add(1);
                else if (y < 3 * h / 4)
                    draw_brain_tilt_add(-1);
            }
        } else {
            // The centre column counts as the left side and turns by -1.
            selected_turn(x - (w >> 1) <= 0 ? -1 : 1);
        }
        return;
    }
    // The control view acts on release only, with the last position recorded.
    if (layer.mouse_held == 0 && layer.control_held_before != 0)
        name_grid_hit(x, y);
    // Kept for the next cycle: one cycle must see the button down and a later one see it up before
    // a name is hit.
    layer.control_held_before = layer.mouse_held;
}

} // namespace

// Hands out the live state, not a copy, so a change made through the pointer affects the next
// cycle.
shared_state *shared_state_get()
{
    return &layer;
}

void shared_key_action(uint8_t kind, uint16_t key)
{
    Simulation *group = sim_group();
    if (selected() == nullptr)
        return;
    // Control with an arrow means the same in each window, so it is tested before the window's own
    // keys.
    switch (key) {
    case KEY_CONTROL_FLAG + KEY_LEFT: selected_turn(-1); return;
    case KEY_CONTROL_FLAG + KEY_RIGHT: selected_turn(1); return;
    case KEY_CONTROL_FLAG + KEY_UP: selection_next(group); return;
    case KEY_CONTROL_FLAG + KEY_DOWN: selection_previous(group); return;
    default: break;
    }
    if (kind == WINDOW_MAP) {
        switch (key) {
        case KEY_LEFT: selected_nudge(kind, 3); return;
        case KEY_RIGHT: selected_nudge(kind, 2); return;
        case KEY_UP: selected_nudge(kind, 1); return;
        case KEY_DOWN: selected_nudge(kind, 0); return;
        default: return;
        }
    }
    if (kind == WINDOW_TERRAIN) {
        switch (key) {
        case KEY_LEFT: selected_turn(-1); return;
        case KEY_RIGHT: selected_turn(1); return;
        case KEY_UP: selected_nudge(kind, 32); return;
        case KEY_DOWN: selected_nudge(kind, -32); return;
        default: return;
        }
    }
}

void shared_init_geometry(shared_geometry *out)
{
    if (out == nullptr)
        return;
    *out = {WINDOW_COUNT, DRAW_START_SIZE, DRAW_START_SIZE, 1};
}

int32_t shared_init(uint8_t kind, uint32_t seed)
{
    layer.key_held = 0;
    layer.mouse_held = 0;
    if (kind == WINDOW_CONTROL) {
        error_report(nullptr, SHARED_UNIT, __LINE__);
        draw_clear_erase_list();
        void *block = sim_init(MODE_START, seed, SIM_DRAW_SIZE);
        sim_group()->watch_text_enabled = 1;
        draw_set_area(block);
        if (block == nullptr) {
            error_report("Initialization failed lack of memory", SHARED_UNIT, __LINE__);
            return -1;
        }
    }
    // A lack of memory returns before this line, so a failed first start leaves shared_cycle idle.
    layer.initialised = 1;
    return kind;
}

int32_t shared_cycle(uint32_t seconds, uint8_t kind)
{
    if (layer.initialised == 0)
        return 0;
    const uint32_t ticks = (seconds & SECONDS_MASK) * TICKS_PER_SECOND;
    // The Control view is served with the button up as well, because mouse_action has to see the
    // release.
    if (layer.mouse_window == kind && (kind == WINDOW_CONTROL || layer.mouse_held != 0))
        mouse_action(kind, layer.mouse_x, layer.mouse_y, layer.mouse_option);
    if (layer.key_held != 0 && layer.key_window == kind && (kind == WINDOW_MAP || kind == WINDOW_TERRAIN))
        shared_key_action(kind, layer.key);
    if (kind != WINDOW_CONTROL)
        return 0;
    sim_set_real_time(ticks);
    // While paused, input and real time are still taken in; only the world and its watch text
    // stand still.
    if (layer.paused == 0) {
        sim_cycle();
        shared_watch_refresh();
    }
    // Disarmed as it is reported, so one arming gives one SHARED_TRACE_READY.
    if (layer.trace_armed != 0 && script_trace_buffer() != nullptr && script_trace_phase_now() != SCRIPT_TRACE_ON) {
        layer.trace_armed = 0;
        return SHARED_TRACE_READY;
    }
    return 0;
}

uint8_t *shared_draw(uint8_t index, int32_t width, int32_t height)
{
    // Only the Terrain view takes the given size, and it must be set before the views are drawn.
    if (index == WINDOW_TERRAIN)
        draw_set_size(width, height);
    draw_views(DRAW_ALL);
    switch (index) {
    case WINDOW_MAP: return draw_view_pixels(DRAW_KIND_MAP);
    case WINDOW_TERRAIN: return draw_view_pixels(DRAW_KIND_TERRAIN);
    case WINDOW_CONTROL: return draw_view_pixels(DRAW_KIND_CONTROL);
    default: return nullptr;
    }
}

void shared_key_down(uint16_t key, uint8_t kind)
{
    layer.key = key;
    layer.key_window = kind;
    layer.key_held = 1;
}

// Takes no key, so any release ends the one recorded.
void shared_key_up()
{
    layer.key_held = 0;
}

void shared_mouse_option(uint8_t flag)
{
    layer.mouse_option = flag;
}

void shared_mouse(double x, double y, int32_t kind)
{
    layer.mouse_held = 1;
    layer.mouse_window = static_cast<uint8_t>(kind);
    if (kind == WINDOW_MAP) {
        // The map is drawn unscrolled, one pixel per tile, so the tile is the one under the pointer.
        layer.mouse_x = mouse_truncate(x) & 0x1FF;
        // The mask wraps to 0 to 511: 600 becomes 88 and -1 becomes 511.
        layer.mouse_y = mouse_truncate(y) & 0x1FF;
    } else {
        layer.mouse_x = mouse_truncate(x);
        layer.mouse_y = mouse_truncate(y);
    }
}

void shared_mouse_up()
{
    // Window and position stay recorded, since the Control view acts on them after the release.
    layer.mouse_held = 0;
}

void shared_close()
{
    sim_close();
    // Takes back the block that shared_init gave the drawing, now that the simulation is closed.
    draw_set_area(nullptr);
    layer.initialised = 0;
}

int32_t shared_paused()
{
    return layer.paused;
}
