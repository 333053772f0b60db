#include "gui/shared.h"

#include <cstdint>

#include "entity/being.h"
#include "gui/context.h"
#include "gui/draw.h"
#include "gui/name_grid.h"
#include "gui/shared_state.h"
#include "script/interpret.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/history.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/watch.h"

namespace {

constexpr const char *SHARED_UNIT = "gui/shared";
// 67108863 * 60 = 4026531780 still fits 32 bits. A larger count of seconds loses its high bits
// here instead of overflowing the product.
constexpr uint32_t SECONDS_MASK = 0x3FFFFFF;
constexpr uint32_t TICKS_PER_SECOND = 60;
constexpr uint32_t NAME_SIZE = 4096;

being *selected(const gui_context *context)
{
    const Simulation *group = context->world;
    return group->being_count > 0 ? group->selected : nullptr;
}

void selected_turn(gui_context *context, int32_t amount)
{
    being *local = selected(context);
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
void selected_nudge(gui_context *context, uint8_t kind, int32_t amount)
{
    being *local = selected(context);
    if (local == nullptr)
        return;
    int32_t x = being_location_x(local);
    int32_t y = being_location_y(local);
    if (kind == WINDOW_MAP) {
        if (amount >= 2)
            x = x - amount * 200 + 500;
        else
            y = y - amount * 200 + 100;
    } else {
        vector2 facing;
        vector_direction(&facing, being_facing(local), 32);
        x += amount * facing.x / 512;
        y += amount * facing.y / 512;
    }
    selected_store(local, x, y);
}

void selected_place(gui_context *context, int32_t tile_x, int32_t tile_y)
{
    being *local = selected(context);
    if (local == nullptr)
        return;
    auto limit = [](int32_t v) { return v < 0 ? 0 : (v > LOCATION_MASK ? LOCATION_MASK : v); };
    selected_store(local, limit(tile_x * 64), limit(tile_y * 64));
}

} // namespace

void shared_watch_refresh(gui_context *context)
{
    Simulation *group = context->world;
    if (group->watch_text_enabled == 0)
        return;
    group->watch_text_busy = 1;
    context->shared.described = group->selected;
    block_zero(group->watch_text, SIM_WATCH_TEXT_SIZE);
    // With no being watched the text stays empty: it must not go on describing
    // (and offering the names of) a being that is gone.
    if (group->selected != nullptr && group->being_count > 0) {
        char name[NAME_SIZE];
        selected_name_text(group, name, sizeof name);
        watch_write(group, name, group->selected, group->watch_text, SIM_WATCH_TEXT_SIZE);
    }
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

// No view is wider or higher than DRAW_SIDE_LIMIT, so a position past this
// acts as one at it does, and what the actions and the name grid work out
// from it cannot overflow.
constexpr int32_t MOUSE_LIMIT = 1 << 24;

int32_t mouse_clamp(int32_t v)
{
    return v < -MOUSE_LIMIT ? -MOUSE_LIMIT : (v > MOUSE_LIMIT ? MOUSE_LIMIT : v);
}

void mouse_action(gui_context *context, uint8_t kind, int32_t x, int32_t y, uint8_t option)
{
    if (kind == WINDOW_MAP) {
        if (option != 0)
            selected_place(context, x, y);
        else if (selected(context) != nullptr)
            being_select_nearest(context->world, x, y);
        return;
    }
    if (kind == WINDOW_TERRAIN) {
        draw_about_set(context, 0);
        const int32_t w = context->area.width;
        const int32_t h = context->area.height;
        if (option != 0) {
            if (w / 4 < x && x < 3 * w / 4) {
                if (y < h / 4)
                    draw_brain_tilt_add(context, 1);
                else if (y < 3 * h / 4)
                    draw_brain_tilt_add(context, -1);
            }
        } else {
            selected_turn(context, x - (w >> 1) <= 0 ? -1 : 1);
        }
        return;
    }
    // The control view acts on release only (shared_cycle hands it the releases).
    if (kind == WINDOW_CONTROL)
        name_grid_hit(&context->names, context->world, x, y);
}

void press_keep(shared_state *layer, const shared_press &press)
{
    if (layer->press_count < SHARED_PRESSES)
        layer->presses[static_cast<size_t>(layer->press_count++)] = press;
}

// What was let go since the last paint of window kind, in order: a press that
// no paint acted on acts once now, and every release in the control view
// clicks there. Leaves the presses of the other windows.
void presses_run(gui_context *context, uint8_t kind)
{
    shared_state *layer = &context->shared;
    int32_t kept = 0;
    for (int32_t i = 0; i < layer->press_count; i++) {
        const shared_press press = layer->presses[static_cast<size_t>(i)];
        if (press.window != kind) {
            layer->presses[static_cast<size_t>(kept++)] = press;
            continue;
        }
        if (press.key != 0) {
            if (press.acted == 0 && (kind == WINDOW_MAP || kind == WINDOW_TERRAIN))
                shared_key_action(context, kind, press.key);
        } else if (press.acted == 0 || kind == WINDOW_CONTROL) {
            mouse_action(context, kind, press.x, press.y, press.option);
        }
    }
    layer->press_count = kept;
}

} // namespace

void shared_key_action(gui_context *context, uint8_t kind, uint16_t key)
{
    Simulation *group = context->world;
    if (selected(context) == nullptr)
        return;
    switch (key) {
    case KEY_CONTROL_FLAG + KEY_LEFT: selected_turn(context, -1); return;
    case KEY_CONTROL_FLAG + KEY_RIGHT: selected_turn(context, 1); return;
    case KEY_CONTROL_FLAG + KEY_UP: selection_next(group); return;
    case KEY_CONTROL_FLAG + KEY_DOWN: selection_previous(group); return;
    default: break;
    }
    if (kind == WINDOW_MAP) {
        switch (key) {
        case KEY_LEFT: selected_nudge(context, kind, 3); return;
        case KEY_RIGHT: selected_nudge(context, kind, 2); return;
        case KEY_UP: selected_nudge(context, kind, 1); return;
        case KEY_DOWN: selected_nudge(context, kind, 0); return;
        default: return;
        }
    }
    if (kind == WINDOW_TERRAIN) {
        switch (key) {
        case KEY_LEFT: selected_turn(context, -1); return;
        case KEY_RIGHT: selected_turn(context, 1); return;
        case KEY_UP: selected_nudge(context, kind, 32); return;
        case KEY_DOWN: selected_nudge(context, kind, -32); return;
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

int32_t shared_init(gui_context *context, uint8_t kind, uint32_t seed)
{
    shared_state *layer = &context->shared;
    layer->key_held = 0;
    layer->mouse_held = 0;
    layer->press_count = 0;
    if (kind == WINDOW_CONTROL) {
        Simulation *group = context->world;
        error_report(&group->errors, nullptr, SHARED_UNIT, __LINE__);
        draw_clear_erase_list(&context->marks);
        if (sim_init(group, MODE_START, seed) != 0)
            return error_report(&group->errors, "Initialization failed", SHARED_UNIT, __LINE__);
        group->watch_text_enabled = 1;
    }
    layer->initialised = 1;
    return kind;
}

int32_t shared_cycle(gui_context *context, uint32_t seconds, uint8_t kind)
{
    shared_state *layer = &context->shared;
    if (layer->initialised == 0)
        return 0;
    Simulation *group = context->world;
    const uint32_t ticks = (seconds & SECONDS_MASK) * TICKS_PER_SECOND;
    presses_run(context, kind);
    // A held button acts on every paint of its window; in the control view only its release does.
    if (layer->mouse_held != 0 && layer->mouse_window == kind) {
        if (kind != WINDOW_CONTROL)
            mouse_action(context, kind, layer->mouse_x, layer->mouse_y, layer->mouse_option);
        layer->mouse_acted = 1;
    }
    if (layer->key_held != 0 && layer->key_window == kind && (kind == WINDOW_MAP || kind == WINDOW_TERRAIN)) {
        shared_key_action(context, kind, layer->key);
        layer->key_acted = 1;
    }
    if (kind != WINDOW_CONTROL)
        return 0;
    // The last step of a paint: what is left belongs to a window that has no step.
    layer->press_count = 0;
    sim_set_real_time(group, ticks);
    const uint32_t cycles = shared_pace_cycles(context);
    for (uint32_t i = 0; i < cycles; i++)
        sim_cycle(group);
    if (cycles > 0) {
        shared_watch_refresh(context);
    } else if (group->selected != layer->described) {
        // Paused (or between two cycles of a slow speed), the text of the
        // watched being stays as it was, but another being watched is
        // described at once: a name clicked shows its being.
        shared_watch_refresh(context);
    }
    const script_trace *trace = &group->script.trace;
    if (layer->trace_armed != 0 && script_trace_buffer(trace) != nullptr &&
        script_trace_phase_now(trace) != SCRIPT_TRACE_ON) {
        layer->trace_armed = 0;
        return SHARED_TRACE_READY;
    }
    return 0;
}

uint8_t *shared_draw(gui_context *context, uint8_t index, int32_t width, int32_t height)
{
    if (context->shared.initialised == 0)
        return nullptr;
    if (index == WINDOW_TERRAIN)
        draw_set_size(&context->area, width, height);
    draw_views(context, DRAW_ALL);
    switch (index) {
    case WINDOW_MAP: return draw_view_pixels(&context->area, DRAW_KIND_MAP);
    case WINDOW_TERRAIN: return draw_view_pixels(&context->area, DRAW_KIND_TERRAIN);
    case WINDOW_CONTROL: return draw_view_pixels(&context->area, DRAW_KIND_CONTROL);
    default: return nullptr;
    }
}

void shared_key_down(gui_context *context, uint16_t key, uint8_t kind)
{
    shared_state *layer = &context->shared;
    // A held key repeats its press: it still acts once a paint.
    if (layer->key_held != 0 && layer->key == key && layer->key_window == kind)
        return;
    // Another key taken over a held one that no paint has acted on yet: the first still acts once.
    if (layer->key_held != 0 && layer->key_acted == 0)
        press_keep(layer, {layer->key_window, 0, layer->key, 0, 0, 0});
    layer->key = key;
    layer->key_window = kind;
    layer->key_held = 1;
    layer->key_acted = 0;
}

void shared_key_up(gui_context *context)
{
    shared_state *layer = &context->shared;
    if (layer->key_held != 0 && layer->key_acted == 0)
        press_keep(layer, {layer->key_window, 0, layer->key, 0, 0, 0});
    layer->key_held = 0;
}

void shared_mouse_option(gui_context *context, uint8_t flag)
{
    context->shared.mouse_option = flag;
}

void shared_mouse(gui_context *context, double x, double y, int32_t kind)
{
    shared_state *layer = &context->shared;
    if (layer->mouse_held == 0)
        layer->mouse_acted = 0; // a press; later calls until the release are moves
    layer->mouse_held = 1;
    layer->mouse_window = static_cast<uint8_t>(kind);
    if (kind == WINDOW_MAP) {
        // The map is drawn unscrolled, one pixel per tile, so the tile is the one under the pointer.
        layer->mouse_x = mouse_truncate(x) & 0x1FF;
        layer->mouse_y = mouse_truncate(y) & 0x1FF;
    } else {
        layer->mouse_x = mouse_clamp(mouse_truncate(x));
        layer->mouse_y = mouse_clamp(mouse_truncate(y));
    }
}

void shared_mouse_up(gui_context *context)
{
    shared_state *layer = &context->shared;
    // Every release reaches the control view; elsewhere only a press no paint acted on.
    if (layer->mouse_held != 0 && (layer->mouse_window == WINDOW_CONTROL || layer->mouse_acted == 0))
        press_keep(layer,
                   {layer->mouse_window, layer->mouse_option, 0, layer->mouse_x, layer->mouse_y, layer->mouse_acted});
    layer->mouse_held = 0;
}

void shared_close(gui_context *context)
{
    // A recording's last rows are made durable before the program ends.
    history_record_stop(context->world);
    if (context->world->interpreter != nullptr)
        sim_script_free(context->world);
    context->shared.initialised = 0;
}

int32_t shared_paused(const gui_context *context)
{
    return context->shared.paused;
}
