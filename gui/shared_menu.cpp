// The menu and file commands of the shared layer. The file commands go
// through the command operations, so the menu and the console share one
// implementation of opening, loading a script and saving.
#include "gui/shared.h"

#include <string_view>

#include "entity/being.h"
#include "gui/draw.h"
#include "gui/shared_state.h"
#include "land/land.h"
#include "toolkit/error.h"
#include "universe/command.h"
#include "universe/sim.h"

namespace {

constexpr const char *SHARED_MENU_UNIT = "gui/shared";
constexpr int32_t DROWN_HEIGHT = 160;

int32_t toggle_pause()
{
    shared_state *state = shared_state_get();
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

// The commands report their failures but return 0 either way; what tells
// success is the closing line they write ("... open" or "... saved").
const char *file_line_ending = nullptr;
bool file_done = false;

void file_output(const char *text)
{
    if (text == nullptr || file_line_ending == nullptr)
        return;
    const std::string_view line(text);
    const std::string_view ending(file_line_ending);
    if (line.size() >= ending.size() && line.substr(line.size() - ending.size()) == ending)
        file_done = true;
}

bool file_command(command_operation operation, const char *name, const char *ending)
{
    file_line_ending = ending;
    file_done = false;
    operation(sim_group(), name, file_output);
    file_line_ending = nullptr;
    return file_done;
}

} // namespace

int32_t shared_menu(int32_t code)
{
    Simulation *group = sim_group();
    switch (code) {
    case MENU_PAUSE: return toggle_pause();
    case MENU_WEATHER: return draw_toggle_weather();
    case MENU_BRAIN: return draw_toggle_brain();
    case MENU_BRAINCODE: return draw_toggle_braincode();
    case MENU_TIDES: return draw_toggle_tides();
    case MENU_TERRITORY: return draw_toggle_territory();
    case MENU_PREVIOUS: shared_key_action(WINDOW_MAP, KEY_CONTROL_FLAG + KEY_DOWN); return 0;
    case MENU_NEXT: shared_key_action(WINDOW_MAP, KEY_CONTROL_FLAG + KEY_UP); return 0;
    case MENU_CLEAR_ERRORS: error_report(nullptr, SHARED_MENU_UNIT, __LINE__); return 0;
    case MENU_DROWN: drown_low_lying(group); return 0;
    case MENU_CULL: cull(group); return 0;
    case MENU_FOLLOW: return draw_toggle_follow();
    case MENU_LISTS: return draw_toggle_lists();
    default: return -1;
    }
}

void shared_new(uint32_t seed)
{
    shared_state *state = shared_state_get();
    if (state->new_in_progress != 0)
        return;
    state->new_in_progress = 1;
    error_report(nullptr, SHARED_MENU_UNIT, __LINE__);
    draw_clear_erase_list();
    void *block = sim_init(MODE_NEW, seed, SIM_DRAW_SIZE);
    sim_group()->watch_text_enabled = 1;
    if (block != nullptr) {
        draw_set_area(block);
        // The new island and its beings at once, as the console's reset makes
        // them: paused or not, the views show them and the keys move them. The
        // next cycle would have made the very same world before its minute.
        sim_initialise_pending();
    }
    shared_watch_refresh();
    state->new_in_progress = 0;
}

int32_t shared_open(const char *name, int32_t script)
{
    shared_state_get()->paused = 1;
    const bool loaded = file_command(script != 0 ? command_script : command_open, name, " open\n");
    // Paused, no cycle rewrites the watch text: the Control view describes the loaded world's being now.
    if (loaded)
        shared_watch_refresh();
    return loaded ? 1 : 0;
}

int32_t shared_save(const char *name)
{
    shared_state_get()->paused = 1;
    return file_command(command_save, name, " saved\n") ? 0 : -1;
}

void shared_about(const char *platform)
{
    (void)platform;
    draw_about_set(1);
}
