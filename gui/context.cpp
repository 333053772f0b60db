#include "gui/context.h"

#include <new>

#include "gui/draw.h"
#include "gui/shared.h"
#include "toolkit/error.h"
#include "universe/sim.h"

namespace {

constexpr const char *CONTEXT_UNIT = "gui/context";

} // namespace

gui_context *gui_context_create(Simulation *world)
{
    const bool own = world == nullptr;
    if (own)
        world = sim_create();
    if (world == nullptr)
        return nullptr; // sim_create has said why
    gui_context *context = new (std::nothrow) gui_context{};
    if (context == nullptr || draw_area_make(&context->area) != 0) {
        error_report(&world->errors, "Initialization failed lack of memory", CONTEXT_UNIT, __LINE__);
        if (context != nullptr)
            draw_area_free(&context->area);
        delete context;
        if (own)
            sim_destroy(world);
        return nullptr;
    }
    context->world = world;
    context->owns_world = own;
    context->switches = DRAW_SWITCHES_START;
    context->view = DRAW_VIEW_START;
    context->lanes_wanted = true;
    draw_marks_start(&context->marks, &world->land, &world->errors);
    context->shore = FINE_SHORE_START;
    control_markup_reset(&context->control);
    context->shared = SHARED_STATE_START;
    return context;
}

void gui_context_destroy(gui_context *context)
{
    if (context == nullptr)
        return;
    if (context->owns_world) {
        sim_destroy(context->world);
    } else {
        // The world lives on: it keeps no mark of this context (a land made
        // anew since holds none to undo).
        draw_fine_reset(context);
    }
    draw_area_free(&context->area);
    delete context;
}

Simulation *gui_context_world(const gui_context *context)
{
    return context->world;
}

void gui_context_draw(gui_context *context, int32_t views)
{
    context->world->watch_text_enabled = 1;
    shared_watch_refresh(context);
    draw_views(context, views & DRAW_ALL);
}

const uint8_t *gui_context_pixels(const gui_context *context, int32_t kind, int32_t *width, int32_t *height)
{
    draw_view_size(&context->area, kind, width, height);
    return draw_view_pixels(&context->area, kind);
}
