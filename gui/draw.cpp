#include "gui/draw.h"

#include <chrono>

#include "gui/brain_view.h"
#include "gui/context.h"
#include "gui/control.h"
#include "gui/fine.h"
#include "gui/map.h"
#include "gui/panel.h"
#include "gui/terrain.h"
#include "universe/sim.h"

namespace {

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

void draw_views(gui_context *context, int32_t flags)
{
    draw_profile &profile = context->profile;
    profile = {};
    if (context->area.block == nullptr)
        return;
    const draw_switches &on = context->switches;
    profile_clock::time_point mark = profile_clock::now();
    if (context->world->initialising != 0) {
        if ((flags & DRAW_TERRAIN) != 0 && context->view.about != 0)
            draw_about_text(context);
        profile_stage(&profile.overlays, &mark);
        return;
    }
    const bool map = (flags & DRAW_MAP) != 0;
    const bool terrain = (flags & DRAW_TERRAIN) != 0;
    if ((flags & DRAW_CONTROL) != 0) {
        draw_control(context, context->area.width, context->area.height);
        profile_stage(&profile.control, &mark);
    }
    if (map) {
        draw_map(context);
        profile_stage(&profile.map, &mark);
    }
    // The friends and enemies go into the fine heights with the frame's other
    // marks, so all of them are made (or found unchanged) in one go; the map's
    // and the fine heights' marks never meet, so the order between them is free.
    if (terrain) {
        draw_fine_frame(context, on.lists != 0);
        profile_stage(&profile.fine, &mark);
    }
    if (on.lists != 0 && map) {
        draw_lists(context, DRAW_MAP);
        profile_stage(&profile.map, &mark);
    }
    if (terrain) {
        draw_landscape(context);
        profile_stage(&profile.terrain, &mark);
        if (on.brain != 0)
            draw_brain(context);
        if (on.braincode != 0)
            draw_braincode(context);
        draw_panel(context);
        draw_error_log(context);
        draw_frame_rate(context);
        profile_stage(&profile.overlays, &mark);
    }
    if (map && on.weather != 0) {
        draw_map_weather(context);
        profile_stage(&profile.weather, &mark);
    }
    if (terrain && context->view.about != 0) {
        draw_about_text(context);
        profile_stage(&profile.overlays, &mark);
    }
}

const draw_profile *draw_profile_get(const gui_context *context)
{
    return &context->profile;
}

int32_t draw_toggle_weather(gui_context *context)
{
    return flip(&context->switches.weather);
}

int32_t draw_toggle_brain(gui_context *context)
{
    return flip(&context->switches.brain);
}

int32_t draw_toggle_follow(gui_context *context)
{
    return flip(&context->switches.follow);
}

int32_t draw_toggle_braincode(gui_context *context)
{
    return flip(&context->switches.braincode);
}

int32_t draw_toggle_lists(gui_context *context)
{
    return flip(&context->switches.lists);
}

int32_t draw_toggle_territory(gui_context *context)
{
    return flip(&context->switches.territory);
}

int32_t draw_toggle_tides(gui_context *context)
{
    return flip(&context->switches.tides);
}

void draw_about_set(gui_context *context, int32_t on)
{
    context->view.about = on != 0 ? 1 : 0;
}

void draw_brain_tilt_add(gui_context *context, int32_t amount)
{
    context->view.tilt = static_cast<uint8_t>(context->view.tilt + amount);
}
