// The menu and file commands of the shared layer. The file commands go
// through the command operations, so the menu and the console share one
// implementation of opening, loading a script and saving.
#include "gui/shared.h"

#include "entity/being.h"
#include "gui/context.h"
#include "gui/draw.h"
#include "gui/shared_state.h"
#include "land/land.h"
#include "toolkit/error.h"
#include "universe/command.h"
#include "universe/sim.h"

namespace {

constexpr const char *SHARED_MENU_UNIT = "gui/shared";
constexpr int32_t DROWN_HEIGHT = 160;

int32_t toggle_pause(gui_context *context)
{
    shared_state *state = &context->shared;
    state->paused = state->paused != 0 ? 0 : 1;
    return state->paused;
}

// The beings only lose their energy here; the next cycle removes them.
void drown_low_lying(Simulation *group)
{
    for (uint32_t i = 0; i < group->being_count; i++) {
        being *local = &group->beings[i];
        if (land_height(&group->land, being_location_x(local) >> 6, being_location_y(local) >> 6) < DROWN_HEIGHT)
            being_kill(local);
    }
}

void cull(Simulation *group)
{
    for (uint32_t i = group->being_count / 4; i < group->being_count; i++)
        being_kill(&group->beings[i]);
}

} // namespace

bool shared_file_command(gui_context *context, command_operation operation, const char *name)
{
    Simulation *group = context->world;
    // What the commands write for the console (the file named and opened,
    // "Simulation stopped") has no place in a window: only what they did counts.
    const command_output quiet = [](const char *) {};
    const bool named = name != nullptr && name[0] != 0;
    // A command that finds another file operation under way only says so.
    const bool free = command_state_get(group)->file_in_use == 0;
    const uint32_t reports = error_report_total(&group->errors);
    const int32_t result = operation(group, name, quiet);
    return named && free && result == 0 && error_report_total(&group->errors) == reports;
}

int32_t shared_menu(gui_context *context, int32_t code)
{
    Simulation *group = context->world;
    switch (code) {
    case MENU_PAUSE: return toggle_pause(context);
    case MENU_WEATHER: return draw_toggle_weather(context);
    case MENU_BRAIN: return draw_toggle_brain(context);
    case MENU_BRAINCODE: return draw_toggle_braincode(context);
    case MENU_TIDES: return draw_toggle_tides(context);
    case MENU_TERRITORY: return draw_toggle_territory(context);
    case MENU_PREVIOUS: shared_key_action(context, WINDOW_MAP, KEY_CONTROL_FLAG + KEY_DOWN); return 0;
    case MENU_NEXT: shared_key_action(context, WINDOW_MAP, KEY_CONTROL_FLAG + KEY_UP); return 0;
    case MENU_CLEAR_ERRORS: error_report(&group->errors, nullptr, SHARED_MENU_UNIT, __LINE__); return 0;
    case MENU_DROWN: drown_low_lying(group); return 0;
    case MENU_CULL: cull(group); return 0;
    case MENU_FOLLOW: return draw_toggle_follow(context);
    case MENU_LISTS: return draw_toggle_lists(context);
    default: return -1;
    }
}

void shared_new(gui_context *context, uint32_t seed)
{
    shared_state *state = &context->shared;
    if (state->new_in_progress != 0)
        return;
    state->new_in_progress = 1;
    Simulation *group = context->world;
    error_report(&group->errors, nullptr, SHARED_MENU_UNIT, __LINE__);
    draw_clear_erase_list(&context->marks);
    sim_init(group, MODE_NEW, seed);
    group->watch_text_enabled = 1;
    // The new island and its beings at once, as the console's reset makes
    // them: paused or not, the views show them and the keys move them. The
    // next cycle would have made the very same world before its minute.
    sim_initialise_pending(group);
    shared_watch_refresh(context);
    state->new_in_progress = 0;
}

int32_t shared_open(gui_context *context, const char *name, int32_t script)
{
    context->shared.paused = 1;
    const bool loaded = shared_file_command(context, script != 0 ? command_script : command_open, name);
    // Paused, no cycle rewrites the watch text: the Control view describes the loaded world's being now.
    if (loaded)
        shared_watch_refresh(context);
    return loaded ? 1 : 0;
}

int32_t shared_save(gui_context *context, const char *name)
{
    context->shared.paused = 1;
    return shared_file_command(context, command_save, name) ? 0 : -1;
}

void shared_about(gui_context *context, const char *platform)
{
    (void)platform;
    draw_about_set(context, 1);
}
