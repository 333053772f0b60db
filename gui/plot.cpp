#include "gui/plot.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "gui/area.h"
#include "gui/font.h"
#include "gui/palette.h"
#include "gui/png.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "toolkit/math.h"
#include "universe/history.h"
#include "universe/sim.h"

namespace {

constexpr const char *PLOT_UNIT = "gui/plot";

// Picked from the palette's ramp: a dark green, a pale grey, a sea teal.
constexpr uint8_t COLOUR_TEXT = DRAW_BLACK;
constexpr uint8_t COLOUR_BACK = DRAW_WHITE;
constexpr uint8_t COLOUR_GRID = 222;
constexpr uint8_t COLOUR_POPULATION = 165;
constexpr uint8_t COLOUR_BIRTHS = DRAW_BLUE;
constexpr uint8_t COLOUR_DEATHS = DRAW_RED;
constexpr uint8_t COLOUR_ENERGY = 120;

constexpr int32_t LEFT = 88;
constexpr int32_t RIGHT = 32;
constexpr int32_t TOP = 64;
constexpr int32_t BOTTOM = 56;
constexpr int32_t GAP = 36;
constexpr int32_t PANELS = 3;
constexpr int32_t PANEL_HEIGHT = (PLOT_HEIGHT - TOP - BOTTOM - (PANELS - 1) * GAP) / PANELS;
constexpr int32_t PLOT_RIGHT = PLOT_WIDTH - RIGHT;
constexpr int32_t GLYPH_HEIGHT = 9;
constexpr size_t LABEL_SIZE = 64;
constexpr uint32_t MAX_SERIES = 2;

// Each point of a walk becomes a pen x pen block at origin + scale * point.
struct brush {
    draw_target target;
    int32_t origin_x;
    int32_t origin_y;
    int32_t scale;
    int32_t pen;
};

uint8_t brush_plot(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *context)
{
    brush *b = static_cast<brush *>(context);
    for (int32_t dy = 0; dy < b->pen; dy++)
        for (int32_t dx = 0; dx < b->pen; dx++)
            draw_plot_solid(b->origin_x + b->scale * x + dx, b->origin_y + b->scale * y + dy, step_x, step_y,
                            &b->target);
    return 0;
}

struct canvas {
    std::vector<uint8_t> *pixels;

    draw_target target(uint8_t colour) const { return {pixels->data(), PLOT_WIDTH, PLOT_HEIGHT, colour}; }

    void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour, int32_t thickness = 1) const
    {
        brush b{target(colour), 0, 0, 1, thickness};
        const line_walker walker{brush_plot, &b};
        line_walk_between(x1, y1, x2, y2, &walker);
    }

    void dotted(int32_t x1, int32_t y, int32_t x2, uint8_t colour) const
    {
        draw_target t = target(colour);
        const line_walker walker{draw_plot_dotted, &t};
        line_walk_between(x1, y, x2, y, &walker);
    }

    // Text with its top left corner at (x, y), each font pixel scale x scale.
    void text(const char *words, int32_t x, int32_t y, uint8_t colour, int32_t scale = 1) const
    {
        brush b{target(colour), x, y, scale, scale};
        const line_walker walker{brush_plot, &b};
        draw_text(words, 0, 0, &walker);
    }

    void text_right(const char *words, int32_t right, int32_t y, uint8_t colour) const
    {
        text(words, right - FONT_CELL_WIDTH * static_cast<int32_t>(std::strlen(words)) + 2, y, colour);
    }

    void text_centre(const char *words, int32_t centre, int32_t y, uint8_t colour) const
    {
        text(words, centre - FONT_CELL_WIDTH * static_cast<int32_t>(std::strlen(words)) / 2, y, colour);
    }
};

// One line of a panel: its values per row, its colour and its legend.
struct series {
    std::vector<uint32_t> values;
    uint8_t colour;
    const char *name;
};

// The smallest of 1, 2 and 5 times a power of ten that fits the top into five steps.
uint32_t nice_step(uint32_t top)
{
    uint32_t power = 1;
    for (;;) {
        for (uint32_t m : {1u, 2u, 5u}) {
            const uint64_t step = uint64_t{m} * power;
            if (step * 5 >= top)
                return static_cast<uint32_t>(step);
        }
        if (power > UINT32_MAX / 10)
            return UINT32_MAX;
        power *= 10;
    }
}

// Minutes between the ticks of the day axis: at most eight of them.
uint64_t time_step(uint64_t span)
{
    constexpr std::array<uint64_t, 14> steps = {60,   120,   180,   360,   720,    1440,   2880,
                                                7200, 14400, 28800, 72000, 144000, 524160, 5241600};
    for (uint64_t step : steps)
        if (span / step <= 8)
            return step;
    return steps.back() * ((span / steps.back()) / 8 + 1);
}

uint64_t minute_of(const history_row &row)
{
    return uint64_t{row.date} * TIME_DAY_MINUTES + row.time;
}

// Minutes first to first + span across the panels. Rows outside that (a
// history the simulation never wrote, out of order) stand at the panel's
// edge, so no line is drawn, nor walked, outside it.
struct axis_x {
    uint64_t first;
    uint64_t span;
    int32_t at(uint64_t minute) const
    {
        if (minute <= first)
            return LEFT;
        const uint64_t after = minute - first;
        if (after >= span)
            return PLOT_RIGHT;
        // after < span, so the product stays far below 2^64 for any span of 32-bit days.
        return LEFT + static_cast<int32_t>(after * uint64_t(PLOT_RIGHT - LEFT) / span);
    }
};

void draw_panel(const canvas &c, int32_t top, const axis_x &x, const history_row *rows, uint32_t count,
                const std::array<series, MAX_SERIES> &lines, uint32_t used)
{
    const int32_t bottom = top + PANEL_HEIGHT;
    uint32_t highest = 0;
    for (uint32_t s = 0; s < used; s++)
        for (uint32_t v : lines[s].values)
            highest = v > highest ? v : highest;
    const uint32_t step = nice_step(highest == 0 ? 1 : highest);
    const uint64_t ceiling = (uint64_t{highest} + step - 1) / step * step;
    const uint64_t range = ceiling == 0 ? step : ceiling;
    auto y_of = [&](uint32_t v) { return bottom - static_cast<int32_t>(uint64_t{v} * PANEL_HEIGHT / range); };

    char label[LABEL_SIZE];
    for (uint64_t v = 0; v <= range; v += step) {
        const int32_t y = y_of(static_cast<uint32_t>(v));
        if (v > 0)
            c.dotted(LEFT + 1, y, PLOT_RIGHT, COLOUR_GRID);
        c.line(LEFT - 5, y, LEFT - 1, y, COLOUR_TEXT);
        std::snprintf(label, sizeof label, "%llu", static_cast<unsigned long long>(v));
        c.text_right(label, LEFT - 10, y - GLYPH_HEIGHT / 2, COLOUR_TEXT);
    }
    for (uint32_t s = 0; s < used; s++) {
        const series &line = lines[s];
        for (uint32_t i = 1; i < count; i++)
            c.line(x.at(minute_of(rows[i - 1])), y_of(line.values[i - 1]), x.at(minute_of(rows[i])),
                   y_of(line.values[i]), line.colour, 2);
    }
    c.line(LEFT, top, LEFT, bottom, COLOUR_TEXT);
    c.line(LEFT, bottom, PLOT_RIGHT, bottom, COLOUR_TEXT);
    // The legend above the panel, each name after a short stroke of its colour.
    int32_t legend = LEFT;
    for (uint32_t s = 0; s < used; s++) {
        c.line(legend, top - 12, legend + 20, top - 12, lines[s].colour, 3);
        c.text(lines[s].name, legend + 28, top - 16, COLOUR_TEXT);
        legend += 28 + FONT_CELL_WIDTH * static_cast<int32_t>(std::strlen(lines[s].name)) + 32;
    }
}

void draw_time_axis(const canvas &c, const axis_x &x, int32_t bottom)
{
    const uint64_t step = time_step(x.span);
    char label[LABEL_SIZE];
    for (uint64_t tick = (x.first + step - 1) / step * step; tick <= x.first + x.span; tick += step) {
        const int32_t at = x.at(tick);
        c.line(at, bottom + 1, at, bottom + 5, COLOUR_TEXT);
        const uint32_t day = static_cast<uint32_t>(tick / TIME_DAY_MINUTES);
        const uint32_t minute = static_cast<uint32_t>(tick % TIME_DAY_MINUTES);
        if (step % TIME_DAY_MINUTES == 0)
            std::snprintf(label, sizeof label, "%u", day);
        else
            std::snprintf(label, sizeof label, "%u %02u:%02u", day, minute / 60, minute % 60);
        c.text_centre(label, at, bottom + 10, COLOUR_TEXT);
    }
    c.text_centre("DAY", (LEFT + PLOT_RIGHT) / 2, bottom + 30, COLOUR_TEXT);
}

} // namespace

int32_t plot_draw(const history_row *rows, uint32_t count, std::vector<uint8_t> *pixels)
{
    if (rows == nullptr || count < 2 || pixels == nullptr)
        return -1;
    pixels->assign(static_cast<size_t>(PLOT_WIDTH) * PLOT_HEIGHT, COLOUR_BACK);
    const canvas c{pixels};
    const uint64_t first = minute_of(rows[0]);
    const uint64_t last = minute_of(rows[count - 1]);
    const axis_x x{first, last > first ? last - first : 1};

    std::array<series, MAX_SERIES> population{};
    std::array<series, MAX_SERIES> events{};
    std::array<series, MAX_SERIES> energy{};
    population[0] = {{}, COLOUR_POPULATION, "POPULATION"};
    events[0] = {{}, COLOUR_BIRTHS, "BIRTHS SO FAR"};
    events[1] = {{}, COLOUR_DEATHS, "DEATHS SO FAR"};
    energy[0] = {{}, COLOUR_ENERGY, "MEAN ENERGY"};
    uint32_t births = 0;
    uint32_t deaths = 0;
    for (uint32_t i = 0; i < count; i++) {
        // The first row's events came before the history began.
        if (i > 0) {
            births += rows[i].births;
            deaths += rows[i].deaths;
        }
        population[0].values.push_back(rows[i].population);
        events[0].values.push_back(births);
        events[1].values.push_back(deaths);
        energy[0].values.push_back(rows[i].energy_mean / 100);
    }

    char title[LABEL_SIZE * 2];
    c.text("POPULATION HISTORY", LEFT, 14, COLOUR_TEXT, 2);
    std::snprintf(title, sizeof title, "DAY %u %02u:%02u TO DAY %u %02u:%02u, %u ROWS", rows[0].date,
                  rows[0].time / 60 % 100, rows[0].time % 60, rows[count - 1].date, rows[count - 1].time / 60 % 100,
                  rows[count - 1].time % 60, count);
    c.text_right(title, PLOT_RIGHT, 20, COLOUR_TEXT);

    int32_t top = TOP;
    draw_panel(c, top, x, rows, count, population, 1);
    top += PANEL_HEIGHT + GAP;
    draw_panel(c, top, x, rows, count, events, 2);
    top += PANEL_HEIGHT + GAP;
    draw_panel(c, top, x, rows, count, energy, 1);
    draw_time_axis(c, x, top + PANEL_HEIGHT);
    return 0;
}

int32_t command_plot(Simulation *group, const char *argument, command_output output)
{
    error_log *log = &group->errors;
    if (argument == nullptr || argument[0] == 0) {
        error_report(log, "A plot needs a file name: plot FILE.png", PLOT_UNIT, __LINE__);
        return 0;
    }
    const uint32_t count = history_count(group);
    if (count < 2) {
        error_report(log, "Nothing to plot yet: the history has fewer than two rows; run the world first", PLOT_UNIT,
                     __LINE__);
        return 0;
    }
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> png;
    if (plot_draw(history_rows(group), count, &pixels) != 0 ||
        png_encode(log, pixels.data(), PLOT_WIDTH, PLOT_HEIGHT, PLOT_WIDTH, &png) != 0 ||
        png_write_file(log, argument, png) != 0)
        return 0;
    command_write_format(output, "Plot of %u rows written to %s", count, argument);
    return 0;
}
