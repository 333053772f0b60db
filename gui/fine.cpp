#include "gui/fine.h"

#include "entity/being.h"
#include "gui/context.h"
#include "gui/map.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/pool.h"
#include "universe/sim.h"
#include "universe/watch.h"

namespace {

constexpr int32_t TERRITORY_FINE = 256; // fine cells between two territory lines

// A line walker's target in the fine heights: the marks and the colour they write.
struct fine_pen {
    fine_marks *marks;
    uint8_t colour;
};

void fine_point(int32_t x, int32_t y, uint8_t colour, void *marks)
{
    draw_fine_mark(static_cast<fine_marks *>(marks), x, y, colour);
}

void pending_point(int32_t x, int32_t y, uint8_t colour, void *marks)
{
    draw_fine_pending_add(static_cast<fine_marks *>(marks), x, y, colour);
}

uint8_t pending_plot(int32_t x, int32_t y, int32_t, int32_t, void *target)
{
    const fine_pen *pen = static_cast<const fine_pen *>(target);
    draw_fine_pending_add(pen->marks, x, y, pen->colour);
    return 0;
}

void map_point(int32_t x, int32_t y, uint8_t colour, void *context)
{
    uint8_t *pixels = static_cast<uint8_t *>(context);
    pixels[(y & (DRAW_MAP_SIZE - 1)) * DRAW_MAP_SIZE + (x & (DRAW_MAP_SIZE - 1))] = colour;
}

// The shore words of a tide's recolouring, in parts: each word's cells are its own.
constexpr uint32_t FINE_SHORE_PARTS = 32;

struct fine_shore_job {
    uint8_t ramp[MAP_RAMP_SIZE];
    uint8_t *fine;
    const uint32_t *shore;
};

void fine_shore_part(void *context, uint32_t part, uint32_t parts)
{
    const auto *job = static_cast<const fine_shore_job *>(context);
    const int32_t first = static_cast<int32_t>(static_cast<uint64_t>(LAND_SHORE_WORDS) * part / parts);
    const int32_t end = static_cast<int32_t>(static_cast<uint64_t>(LAND_SHORE_WORDS) * (part + 1) / parts);
    const uint8_t *ramp = job->ramp;
    for (int32_t word = first; word < end; word++) {
        uint32_t bits = job->shore[word];
        uint8_t *cells = job->fine + static_cast<size_t>(word) * 64;
        if (bits == 0xFFFFFFFFu) {
            // Inside the band every cell is shore: no bits to find.
            for (int32_t bit = 0; bit < 32; bit++) {
                const uint32_t band = static_cast<uint32_t>(cells[bit * 2]) - 106u;
                if (band < MAP_RAMP_SIZE)
                    cells[bit * 2 + 1] = ramp[band];
            }
            continue;
        }
        while (bits != 0) {
            const int32_t bit = __builtin_ctz(bits);
            bits &= bits - 1;
            const uint32_t band = static_cast<uint32_t>(cells[bit * 2]) - 106u;
            if (band < MAP_RAMP_SIZE)
                cells[bit * 2 + 1] = ramp[band];
        }
    }
}

// A new tide recolours the whole 4096 x 4096 shore: on the world's pool, as
// the desktop program would otherwise spend a tenth of its frames here.
void fine_shore_colour(Simulation *group, int32_t tide)
{
    fine_shore_job job;
    draw_tide_ramp(tide, job.ramp);
    job.fine = group->land.fine_heights.data();
    job.shore = group->land.shore_bits.data();
    pool_run(group->workers, fine_shore_part, &job, FINE_SHORE_PARTS);
}

// Recolours the shore for the new tide, unless the daylight-tides toggle keeps it.
void fine_tide_shade(void *data)
{
    gui_context *context = static_cast<gui_context *>(data);
    context->shore.last_tide = land_tide_level(&context->world->land);
    if (context->switches.tides == 0)
        fine_shore_colour(context->world, context->shore.last_tide);
    draw_fine_changed(&context->marks);
}

void fine_same_land(gui_context *context)
{
    const land_record *land = &context->world->land;
    fine_shore &shore = context->shore;
    const random_seed now = land->genetics;
    const uint32_t refine = land_refine_count(land);
    if (shore.marked_known && now == shore.marked_genetics && refine == shore.marked_refine)
        return;
    draw_clear_erase_list(&context->marks);
    shore.last_tide = -1;
    shore.marked_genetics = now;
    shore.marked_refine = refine;
    shore.marked_known = true;
}

// The territory lines and every being, as marks through point (and plot for lines).
void fine_gather(gui_context *context, draw_point point, line_walk_callback plot)
{
    fine_pen white = {&context->marks, DRAW_WHITE};
    const line_walker walker = {plot, &white};
    if (context->switches.territory != 0) {
        for (int32_t at = TERRITORY_FINE - 1; at < LAND_FINE_MAP; at += TERRITORY_FINE) {
            line_walk(at, 0, 0, LAND_FINE_MAP, &walker);
            line_walk(0, at, LAND_FINE_MAP, 0, &walker);
        }
    }
    const Simulation *group = context->world;
    const being *watched = group->selected;
    for (uint32_t i = 0; i < group->being_count; i++) {
        const being *local = &group->beings[i];
        const int32_t x = (being_location_x(local) >> 3) & LAND_FINE_MASK;
        const int32_t y = (being_location_y(local) >> 3) & LAND_FINE_MASK;
        const bool is_watched = local == watched;
        draw_being_marks(local, x, y, draw_being_colour(&group->land, watched, local), is_watched, is_watched ? 4 : 3,
                         group->real_time, point, &context->marks);
    }
}

// The friends in 252, then the enemies in 0, through point (with target) at their
// tiles on the map or their cells in the fine heights.
void lists_gather(Simulation *group, bool map, draw_point point, void *target)
{
    const int32_t lists[2] = {WATCH_LIST_FRIENDS, WATCH_LIST_ENEMIES};
    const uint8_t colours[2] = {DRAW_WHITE, DRAW_BLACK};
    for (int32_t l = 0; l < 2; l++) {
        const uint32_t count = watch_list_count(group, lists[l]);
        for (uint32_t k = 0; k < count; k++) {
            const being *local = watch_list_being(group, lists[l], k);
            if (local == nullptr)
                continue;
            const bool is_watched = local == group->selected;
            const int32_t base = is_watched ? 4 : 3;
            if (map)
                draw_being_marks(local, being_location_x(local) >> 6, being_location_y(local) >> 6, colours[l],
                                 is_watched, base, group->real_time, point, target);
            else
                draw_being_marks(local, (being_location_x(local) >> 3) & LAND_FINE_MASK,
                                 (being_location_y(local) >> 3) & LAND_FINE_MASK, colours[l], is_watched, base,
                                 group->real_time, point, target);
        }
    }
}

} // namespace

void draw_fine_reset(gui_context *context)
{
    fine_same_land(context);
    draw_erase_marks(&context->marks);
    context->shore.last_tide = -1;
    context->shore.marked_known = false;
}

int32_t draw_last_tide(const gui_context *context)
{
    return context->shore.last_tide;
}

bool draw_fine_frame(gui_context *context, bool lists)
{
    fine_same_land(context);
    fine_gather(context, pending_point, pending_plot);
    if (lists)
        lists_gather(context->world, false, pending_point, &context->marks);
    const bool reshade = land_tide_level(&context->world->land) != context->shore.last_tide;
    return draw_fine_pending_commit(&context->marks, reshade, fine_tide_shade, context);
}

void draw_fine_marks(gui_context *context)
{
    draw_fine_frame(context, false);
}

void draw_lists(gui_context *context, int32_t target)
{
    if (target == DRAW_MAP) {
        uint8_t *pixels = draw_view_pixels(&context->area, DRAW_KIND_MAP);
        if (pixels != nullptr)
            lists_gather(context->world, true, map_point, pixels);
        return;
    }
    lists_gather(context->world, false, fine_point, &context->marks);
}
