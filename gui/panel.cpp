#include "gui/panel.h"

#include <array>
#include <cstdio>

#include "entity/being.h"
#include "gui/context.h"
#include "gui/icons.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/error.h"
#include "universe/sim.h"
#include "universe/transfer.h"

#ifndef QUILLMOOR_COPYRIGHT_TEXT
#define QUILLMOOR_COPYRIGHT_TEXT "Copyright Quillmoor developers"
#endif
// The one version of the project and the day of the build, both set by the build.
#ifndef QUILLMOOR_VERSION_TEXT
#error "QUILLMOOR_VERSION_TEXT is a setting of the build"
#endif
#ifndef QUILLMOOR_BUILD_DATE_TEXT
#error "QUILLMOOR_BUILD_DATE_TEXT is a setting of the build"
#endif

namespace {

constexpr int32_t ICON_X = 60;
constexpr int32_t ICON_Y = 8;

struct about_line {
    const char *text;
    int32_t x;
    int32_t y;
};

// The date of the build as saved simulations carry it ("Jul  4 2024"):
// made once, by the first drawing of any thread, and never changed.
const char *about_date()
{
    static const std::array<char, 32> text = [] {
        std::array<char, 32> made{};
        simulation_build_date_text(QUILLMOOR_BUILD_DATE_TEXT, made.data(), made.size());
        return made;
    }();
    return text.data();
}

std::array<about_line, ABOUT_LINES> about_lines()
{
    return {{
        {"Quillmoor " QUILLMOOR_VERSION_TEXT, 23, 99},
        {about_date(), 23, 127},
        {"An artificial life simulation", 63, 155},
        {"of apes on a generated island", 63, 169},
        {QUILLMOOR_COPYRIGHT_TEXT, 23, 197},
        {"Licence: free to use, copy", 23, 211},
        {"and change, with this notice", 23, 239},
        {"kept; it comes with no warranty.", 23, 253},
    }};
}

// The three line styles of the instruments.
struct pens {
    // The walkers hold the addresses of these targets, so a pens must stay where pens_make filled
    // it: the walkers of a copy would still point into the first one.
    draw_target black_target;
    draw_target white_target;
    line_walker black;
    line_walker dotted;
    line_walker solid;
};

void pens_make(const draw_area *area, pens *p)
{
    p->black_target = draw_target_of(area, DRAW_KIND_TERRAIN, DRAW_BLACK);
    p->white_target = draw_target_of(area, DRAW_KIND_TERRAIN, DRAW_WHITE);
    p->black = {draw_plot_solid, &p->black_target};
    p->dotted = {draw_plot_dotted, &p->white_target};
    p->solid = {draw_plot_solid, &p->white_target};
}

void frame(const line_walker *dotted, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    line_walk_between(left, top, right, top, dotted);
    line_walk_between(right, top, right, bottom, dotted);
    line_walk_between(right, bottom, left, bottom, dotted);
    line_walk_between(left, bottom, left, top, dotted);
}

// count ticks a turn apart by i * 256 / count (not a rounded step: twelve do not divide 256).
void ticks(const line_walker *solid, int32_t count, int32_t cx, int32_t cy)
{
    for (int32_t i = 0; i < count; i++) {
        vector2 v;
        // A full turn is 256, so of twelve ticks number 1 lies at 21, number 2 at 42 and number 3
        // at 64.
        vector_direction(&v, i * 256 / count, 320);
        // Starts a fifth of the vector away from the centre and runs a further seventeenth
        // outward.
        line_walk(v.x / 5 + cx, v.y / 5 + cy, v.x / 17, v.y / 17, solid);
    }
}

// A hand along direction with direction 0 pointing up.
void hand(const line_walker *solid, int32_t x, int32_t y, int32_t direction, int32_t divisor)
{
    vector2 v;
    vector_direction(&v, direction, divisor);
    vector_rotate(&v);
    line_walk_vector(x, y, &v, solid);
}

void clock_face(const pens &p)
{
    // Rows and columns 6 to 44 are the inside of the frame at 5 and 45, so the landscape does not
    // show through the clock.
    for (int32_t i = 1; i <= 39; i++)
        line_walk(6, 5 + i, 38, 0, &p.black);
    frame(&p.dotted, 5, 5, 45, 45);
    ticks(&p.solid, 12, 25, 25);
}

void clock_hands(const pens &p, const land_record *land)
{
    const uint32_t date = land_date(land);
    const uint32_t time = land_time(land);
    hand(&p.solid, 17, 25, static_cast<int32_t>((date * 64u) / 91u), 5440);
    hand(&p.solid, 33, 25, static_cast<int32_t>((date * 64u) / 7u), 5440);
    hand(&p.solid, 25, 25, static_cast<int32_t>((time * 64u) / 180u), 2688);
    hand(&p.solid, 25, 25, static_cast<int32_t>((time * 64u) / 15u), 2016);
}

void weather_picture(const pens &p, const land_record *land, const being *watched)
{
    const int32_t x = watched != nullptr ? being_location_x(watched) : 0;
    const int32_t y = watched != nullptr ? being_location_y(watched) : 0;
    const uint32_t *rows = icon_rows(weather_class(land, x, y));
    if (rows == nullptr)
        return;
    draw_target target = p.white_target;
    for (int32_t r = 0; r < ICON_SIZE; r++)
        for (int32_t i = 0; i < ICON_SIZE; i++)
            if (((rows[r] >> (31 - i)) & 1u) != 0)
                draw_plot_solid(ICON_X + i, ICON_Y + r, 0, 0, &target);
}

// Needs a non-null watched, which draw_panel checks. Positions count back from the view's width w,
// so the group keeps to the right edge.
void right_instruments(const pens &p, const being *watched, int32_t w)
{
    for (int32_t i = 1; i <= 39; i++) {
        line_walk(w - 45, 5 + i, 38, 0, &p.black);
        line_walk(w - 81, 5 + i, 6, 0, &p.black);
        line_walk(w - 63, 5 + i, 6, 0, &p.black);
    }
    frame(&p.dotted, w - 46, 5, w - 6, 45);
    frame(&p.dotted, w - 82, 5, w - 74, 45);
    frame(&p.dotted, w - 64, 5, w - 56, 45);
    ticks(&p.solid, 8, w - 26, 25);
    // Scale marks on both sides of the energy bar, at 20, 30 and 10 pixels above its base.
    line_walk(w - 65, 25, 1, 0, &p.solid);
    line_walk(w - 56, 25, 1, 0, &p.solid);
    line_walk(w - 66, 15, 2, 0, &p.solid);
    line_walk(w - 56, 15, 2, 0, &p.solid);
    line_walk(w - 66, 35, 2, 0, &p.solid);
    line_walk(w - 56, 35, 2, 0, &p.solid);

    // Genome: one stroke for T or C, two for G, none for A.
    const genome &genetics = being_genetics(watched);
    for (int32_t word = 0; word < 4; word++) {
        const int32_t y = 8 + 10 * word;
        for (int32_t k = 0; k < 16; k++) {
            // Sixteen two-bit values a word, the lowest bits leftmost and 4 pixels apart: a word
            // ending in binary 1101 begins with one stroke, then a double one.
            const uint32_t f = (genetics[static_cast<size_t>(word)] >> (2 * k)) & 3u;
            const int32_t x = w - 178 + 4 * k;
            if (f != 0)
                line_walk(x, y, 0, 7, &p.solid);
            if (f == 3)
                line_walk(x + 1, y, 0, 7, &p.solid);
        }
    }

    line_walk(w - 105, 20, 5, 11, &p.solid);
    line_walk(w - 100, 31, 5, -11, &p.solid);
    line_walk(w - 95, 20, -10, 0, &p.solid);
    if (being_female(watched) != 0) {
        line_walk(w - 100, 30, 0, 6, &p.solid);
        line_walk(w - 102, 33, 4, 0, &p.solid);
    } else {
        line_walk(w - 95, 20, 4, -4, &p.solid);
        line_walk(w - 91, 16, -2, 0, &p.solid);
        line_walk(w - 91, 16, 0, 2, &p.solid);
    }

    vector2 needle;
    vector_direction(&needle, being_facing(watched), 2016);
    // The needle skips the vector_rotate that hand uses to make direction 0 point up.
    line_walk_vector(w - 26, 25, &needle, &p.solid);
    const int32_t speed = being_speed(watched);
    // The mark sits speed pixels above the base at 45; a speed of 0 would only draw over the
    // frame.
    if (speed != 0)
        line_walk(w - 81, 45 - speed, 6, 0, &p.solid);
    const int32_t energy = being_energy(watched);
    // Below 128 the shift gives 0, which is the base itself. Energy 2560 gives 20, level with the
    // middle mark at 25.
    if (energy > 127)
        line_walk(w - 63, 45 - (energy >> 7), 6, 0, &p.solid);
}

void text_line(const draw_area *area, const char *text, int32_t x, int32_t y, uint8_t colour)
{
    draw_target target = draw_target_of(area, DRAW_KIND_TERRAIN, colour);
    if (target.pixels == nullptr)
        return;
    const line_walker walker = {draw_plot_solid, &target};
    draw_text_within(text, x, y, &walker, target.width, target.height);
}

} // namespace

void draw_panel(gui_context *context)
{
    pens p;
    pens_make(&context->area, &p);
    if (p.white_target.pixels == nullptr)
        return;
    const Simulation *group = context->world;
    const being *watched = group->selected;
    clock_face(p);
    clock_hands(p, &group->land);
    weather_picture(p, &group->land, watched);
    if (watched != nullptr)
        right_instruments(p, watched, p.white_target.width);
}

void draw_error_log(gui_context *context)
{
    const error_log *log = &context->world->errors;
    const int32_t count = error_log_count(log);
    if (count == 0)
        return;
    for (int32_t i = 0; i < count; i++)
        text_line(&context->area, error_log_line(log, i), 40, 62 + 14 * i, DRAW_WHITE);
    if (count >= ERROR_LOG_LINES - 1)
        text_line(&context->area, error_log_line(log, ERROR_LOG_LINES - 1), 40, 62 + 14 * (ERROR_LOG_LINES - 1),
                  DRAW_WHITE);
}

void draw_frame_rate(gui_context *context)
{
    uint32_t being_cycles = 0;
    uint32_t cycles = 0;
    sim_statistics(context->world, &being_cycles, &cycles);
    if (cycles == 0)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%7u F/S", static_cast<unsigned>(cycles));
    text_line(&context->area, text, context->area.width / 2 - 60, 8, DRAW_WHITE);
}

const char *draw_about_line(int32_t line, int32_t *x, int32_t *y)
{
    if (line < 0 || line >= ABOUT_LINES)
        return nullptr;
    const about_line a = about_lines()[static_cast<size_t>(line)];
    if (x != nullptr)
        *x = a.x;
    if (y != nullptr)
        *y = a.y;
    return a.text;
}

void draw_about_text(gui_context *context)
{
    for (const about_line &a : about_lines()) {
        text_line(&context->area, a.text, a.x + 1, a.y + 1, DRAW_BLACK);
        text_line(&context->area, a.text, a.x, a.y, DRAW_WHITE);
    }
}
