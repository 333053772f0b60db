#include "gui/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "gui/plot_draw.h"
#include "land/time.h"
#include "universe/history.h"
#include "universe/sim.h"

#ifndef QUILLMOOR_VERSION_TEXT
#error "QUILLMOOR_VERSION_TEXT is a setting of the build"
#endif

// Named, so that in a unit built with its neighbours these names stay its own.
namespace plot_drawing {
namespace {

constexpr double MARGIN_LEFT = 84;
constexpr double MARGIN_RIGHT = 24;
constexpr double MARGIN_TOP = 84;
constexpr double MARGIN_BOTTOM = 52;
constexpr double PANEL_GAP = 40; // holds the legend of the panel below it
constexpr double LINE_WIDTH = 2; // a whole pixel of every column stays the line's own colour at 1:1
constexpr double TITLE_SIZE = 17;
constexpr double TEXT_SIZE = 12;
constexpr double TICK_SIZE = 11;
// A family fontconfig finds on every Debian machine with fonts-dejavu-core,
// and otherwise replaces with the machine's own sans.
constexpr const char *FONT_FAMILY = "DejaVu Sans";
constexpr size_t LABEL_SIZE = 160;
constexpr uint32_t TICKS_MOST = 40;

constexpr uint32_t INK = 0x222222;
constexpr uint32_t MUTED = 0x555555;
constexpr uint32_t GRID = 0xE3E3E3;
constexpr uint32_t FRAME = 0x8C8C8C;
constexpr uint32_t PAPER = 0xFFFFFF;

constexpr std::array<uint32_t, PLOT_PAGES> PAGE_PANELS = {3, 1};
constexpr std::array<const char *, PLOT_PAGES> PAGE_TITLES = {"Population history", "Drives"};

void colour_set(cairo_t *cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

constexpr int32_t ALIGN_LEFT = 0;
constexpr int32_t ALIGN_CENTRE = 1;
constexpr int32_t ALIGN_RIGHT = 2;

// Text on a baseline at y, its start, middle or end at x.
void text_at(cairo_t *cr, const char *text, double x, double y, double size, int32_t align, bool bold, uint32_t rgb)
{
    cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    const double shift = align == ALIGN_LEFT ? 0 : (align == ALIGN_CENTRE ? extents.x_advance / 2 : extents.x_advance);
    colour_set(cr, rgb);
    cairo_move_to(cr, x - shift, y);
    cairo_show_text(cr, text);
}

double text_width(cairo_t *cr, const char *text, double size)
{
    cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    return extents.x_advance;
}

// One line of a panel.
struct series {
    const char *name;
    uint32_t colour;
    std::vector<double> values;
};

struct panel {
    const char *axis; // the value axis's name and unit
    bool whole; // counts: no tick between two whole numbers
    std::array<series, 4> lines;
    uint32_t used;
};

uint64_t minute_of(const history_row &row)
{
    // Widened before the multiplication, since a late date in minutes can pass 32 bits.
    return uint64_t{row.date} * TIME_DAY_MINUTES + row.time;
}

// The panels of a page, with the rows' values.
uint32_t panels_of(const plot_source &source, int32_t page, std::array<panel, PLOT_PANELS_MOST> *out)
{
    std::array<panel, PLOT_PANELS_MOST> &p = *out;
    if (page == PLOT_PAGE_DRIVES) {
        p[0] = {"drive (level 0–255)",
                false,
                {series{"Hunger", PLOT_HUNGER_COLOUR, {}}, series{"Social", PLOT_SOCIAL_COLOUR, {}},
                 series{"Fatigue", PLOT_FATIGUE_COLOUR, {}}, series{"Sex", PLOT_SEX_COLOUR, {}}},
                4};
        for (uint32_t i = 0; i < source.count; i++)
            for (uint32_t d = 0; d < 4; d++)
                p[0].lines[d].values.push_back(source.rows[i].drive_mean[d] / 100.0);
        return 1;
    }
    p[0] = {"population (beings)", true, {series{"Population", PLOT_POPULATION_COLOUR, {}}}, 1};
    p[1] = {"events (beings)",
            true,
            {series{"Births so far", PLOT_BIRTHS_COLOUR, {}}, series{"Deaths so far", PLOT_DEATHS_COLOUR, {}}},
            2};
    p[2] = {"energy (units)", false, {series{"Mean stored energy", PLOT_ENERGY_COLOUR, {}}}, 1};
    double births = 0;
    double deaths = 0;
    for (uint32_t i = 0; i < source.count; i++) {
        const history_row &row = source.rows[i];
        // The first row's events came before the history began.
        if (i > 0) {
            births += row.births;
            deaths += row.deaths;
        }
        p[0].lines[0].values.push_back(row.population);
        p[1].lines[0].values.push_back(births);
        p[1].lines[1].values.push_back(deaths);
        p[2].lines[0].values.push_back(row.energy_mean / 100.0);
    }
    return 3;
}

// The smallest of 1, 2 and 5 times a power of ten near raw.
double nice_step(double raw)
{
    if (!(raw > 0))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double leading = raw / magnitude;
    const double m = leading < 1.5 ? 1 : (leading < 3 ? 2 : (leading < 7 ? 5 : 10));
    return m * magnitude;
}

// A value axis: the values' range widened by a margin, never below zero for
// values that cannot be negative, and the step of about five ticks.
struct value_axis {
    double low;
    double high;
    double step;
};

value_axis value_axis_of(const panel &p)
{
    double least = HUGE_VAL;
    double most = -HUGE_VAL;
    for (uint32_t s = 0; s < p.used; s++)
        for (double v : p.lines[s].values) {
            least = std::min(least, v);
            most = std::max(most, v);
        }
    if (!(least <= most)) {
        least = 0;
        most = 1;
    }
    value_axis axis{};
    const double span = most - least;
    if (span > 0) {
        axis.low = least - span * 0.08;
        axis.high = most + span * 0.08;
    } else {
        // A flat line sits in the middle of a range of its own size.
        const double half = std::max(p.whole ? 1.0 : 0.5, std::fabs(most) * 0.05);
        axis.low = least - half;
        axis.high = most + half;
    }
    if (least >= 0 && axis.low < 0)
        axis.low = 0;
    axis.step = nice_step((axis.high - axis.low) / 5);
    if (p.whole && axis.step < 1)
        axis.step = 1;
    return axis;
}

// The time axis in minutes since day 0, with a margin, and its tick step:
// hours within two days, whole days past that.
struct time_axis {
    double low;
    double high;
    uint64_t step; // minutes
};

time_axis time_axis_of(const plot_source &source)
{
    double least = HUGE_VAL;
    double most = -HUGE_VAL;
    for (uint32_t i = 0; i < source.count; i++) {
        const double m = static_cast<double>(minute_of(source.rows[i]));
        least = std::min(least, m);
        most = std::max(most, m);
    }
    if (!(least <= most))
        least = most = 0;
    const double span = std::max(most - least, 60.0);
    time_axis axis{least - span * 0.02, most + span * 0.02, 0};
    constexpr std::array<uint64_t, 5> hours = {60, 120, 180, 360, 720};
    for (uint64_t step : hours)
        if (span / static_cast<double>(step) <= 8) {
            axis.step = step;
            return axis;
        }
    axis.step = static_cast<uint64_t>(std::max(1.0, nice_step(span / TIME_DAY_MINUTES / 6))) * TIME_DAY_MINUTES;
    return axis;
}

double y_at(const plot_box &box, const value_axis &axis, double v)
{
    return box.y + box.height - (v - axis.low) / (axis.high - axis.low) * box.height;
}

double x_at(const plot_box &box, const time_axis &axis, double minute)
{
    return box.x + (minute - axis.low) / (axis.high - axis.low) * box.width;
}

// "%.Nf" with as many decimals as the step needs, and never "-0".
void value_label(char *text, size_t size, double v, double step)
{
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    if (std::fabs(v) < step * 1e-6)
        v = 0;
    std::snprintf(text, size, "%.*f", decimals, v);
}

// A line through every point; past three points a unit across, each run of
// points in one column of the picture becomes its lowest, highest and last,
// which draws the same and keeps a long history as quick as a short one.
void series_path(cairo_t *cr, const plot_box &box, const time_axis &t, const value_axis &v, const plot_source &source,
                 const std::vector<double> &values)
{
    const bool fold = source.count > static_cast<uint32_t>(3 * std::max(box.width, 1.0));
    double column = 0;
    double column_x = 0;
    double low = 0;
    double high = 0;
    double last = 0;
    bool open = false;
    for (uint32_t i = 0; i < source.count; i++) {
        const double x = x_at(box, t, static_cast<double>(minute_of(source.rows[i])));
        const double y = y_at(box, v, values[i]);
        if (i == 0) {
            cairo_move_to(cr, x, y);
            continue;
        }
        if (!fold) {
            cairo_line_to(cr, x, y);
            continue;
        }
        if (open && std::floor(x) == column) {
            low = std::min(low, y);
            high = std::max(high, y);
            last = y;
            continue;
        }
        if (open) {
            cairo_line_to(cr, column_x, low);
            cairo_line_to(cr, column_x, high);
            cairo_line_to(cr, column_x, last);
        }
        open = true;
        column = std::floor(x);
        column_x = x;
        low = high = last = y;
    }
    if (open) {
        cairo_line_to(cr, column_x, low);
        cairo_line_to(cr, column_x, high);
        cairo_line_to(cr, column_x, last);
    }
}

void draw_legend(cairo_t *cr, const plot_box &box, const panel &p)
{
    double x = box.x;
    const double y = box.y - 10;
    for (uint32_t s = 0; s < p.used; s++) {
        colour_set(cr, p.lines[s].colour);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, x, y - 4);
        cairo_line_to(cr, x + 18, y - 4);
        cairo_stroke(cr);
        text_at(cr, p.lines[s].name, x + 24, y, TEXT_SIZE, ALIGN_LEFT, false, INK);
        x += 24 + text_width(cr, p.lines[s].name, TEXT_SIZE) + 22;
    }
}

void draw_panel(cairo_t *cr, const plot_source &source, const plot_box &box, const panel &p, const time_axis &t,
                bool bottom)
{
    const value_axis v = value_axis_of(p);
    char label[LABEL_SIZE];
    cairo_set_line_width(cr, 1);
    // Grid lines first, under the lines; the ticks and labels outside the box.
    const double first_value = std::ceil(v.low / v.step - 1e-9);
    for (uint32_t k = 0; k < TICKS_MOST; k++) {
        const double value = (first_value + k) * v.step;
        if (value > v.high + v.step * 1e-9)
            break;
        const double y = std::round(y_at(box, v, value)) + 0.5;
        colour_set(cr, GRID);
        cairo_move_to(cr, box.x, y);
        cairo_line_to(cr, box.x + box.width, y);
        cairo_stroke(cr);
        colour_set(cr, FRAME);
        cairo_move_to(cr, box.x - 4, y);
        cairo_line_to(cr, box.x, y);
        cairo_stroke(cr);
        value_label(label, sizeof label, value, v.step);
        text_at(cr, label, box.x - 7, y + TICK_SIZE * 0.35, TICK_SIZE, ALIGN_RIGHT, false, INK);
    }
    const uint64_t first_tick = static_cast<uint64_t>(std::max(0.0, std::ceil(t.low / static_cast<double>(t.step))));
    for (uint32_t k = 0; k < TICKS_MOST; k++) {
        const uint64_t minute = (first_tick + k) * t.step;
        if (static_cast<double>(minute) > t.high)
            break;
        const double x = std::round(x_at(box, t, static_cast<double>(minute))) + 0.5;
        colour_set(cr, GRID);
        cairo_move_to(cr, x, box.y);
        cairo_line_to(cr, x, box.y + box.height);
        cairo_stroke(cr);
        if (!bottom)
            continue;
        colour_set(cr, FRAME);
        cairo_move_to(cr, x, box.y + box.height);
        cairo_line_to(cr, x, box.y + box.height + 4);
        cairo_stroke(cr);
        const uint64_t day = minute / TIME_DAY_MINUTES;
        const uint64_t of_day = minute % TIME_DAY_MINUTES;
        if (t.step % TIME_DAY_MINUTES == 0)
            std::snprintf(label, sizeof label, "%llu", static_cast<unsigned long long>(day));
        else
            std::snprintf(label, sizeof label, "%llu %02u:%02u", static_cast<unsigned long long>(day),
                          static_cast<unsigned>(of_day / 60), static_cast<unsigned>(of_day % 60));
        text_at(cr, label, x, box.y + box.height + 17, TICK_SIZE, ALIGN_CENTRE, false, INK);
    }

    // The lines stay inside their box whatever the rows hold.
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    cairo_set_line_width(cr, LINE_WIDTH);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    for (uint32_t s = 0; s < p.used; s++) {
        series_path(cr, box, t, v, source, p.lines[s].values);
        colour_set(cr, p.lines[s].colour);
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    cairo_set_line_width(cr, 1);
    colour_set(cr, FRAME);
    cairo_rectangle(cr, std::round(box.x) - 0.5, std::round(box.y) - 0.5, std::round(box.width) + 1,
                    std::round(box.height) + 1);
    cairo_stroke(cr);
    draw_legend(cr, box, p);
    // The axis's name along its left side.
    cairo_save(cr);
    cairo_translate(cr, 20, box.y + box.height / 2);
    cairo_rotate(cr, -std::numbers::pi / 2);
    text_at(cr, p.axis, 0, 0, TEXT_SIZE, ALIGN_CENTRE, false, MUTED);
    cairo_restore(cr);
}

void draw_title(cairo_t *cr, const plot_source &source, int32_t page, double width)
{
    char title[LABEL_SIZE];
    if (source.seed_known)
        std::snprintf(title, sizeof title, "%s, seed %u", PAGE_TITLES[static_cast<size_t>(page)], source.seed);
    else
        std::snprintf(title, sizeof title, "%s, seed not known (a population from a file)",
                      PAGE_TITLES[static_cast<size_t>(page)]);
    text_at(cr, title, MARGIN_LEFT, 30, TITLE_SIZE, ALIGN_LEFT, true, INK);
    text_at(cr, "Quillmoor " QUILLMOOR_VERSION_TEXT, width - MARGIN_RIGHT, 30, TEXT_SIZE, ALIGN_RIGHT, false, MUTED);
    if (source.count == 0)
        return;
    const history_row &first = source.rows[0];
    const history_row &last = source.rows[source.count - 1];
    char from[TIME_STAMP_SIZE];
    char to[TIME_STAMP_SIZE];
    time_stamp_text_of(from, sizeof from, static_cast<uint16_t>(first.time % TIME_DAY_MINUTES), first.date);
    time_stamp_text_of(to, sizeof to, static_cast<uint16_t>(last.time % TIME_DAY_MINUTES), last.date);
    char range[LABEL_SIZE];
    std::snprintf(range, sizeof range, "Day %u to day %u (%s to %s), %u rows", first.date, last.date, from, to,
                  source.count);
    text_at(cr, range, MARGIN_LEFT, 50, TEXT_SIZE, ALIGN_LEFT, false, MUTED);
}

uint32_t layout(int32_t page, double width, double height, std::array<plot_box, PLOT_PANELS_MOST> *boxes)
{
    if (page < 0 || page >= PLOT_PAGES || boxes == nullptr)
        return 0;
    const uint32_t count = PAGE_PANELS[static_cast<size_t>(page)];
    const double each = std::max(1.0, (height - MARGIN_TOP - MARGIN_BOTTOM - PANEL_GAP * (count - 1)) / count);
    for (uint32_t i = 0; i < count; i++)
        (*boxes)[i] = {MARGIN_LEFT, MARGIN_TOP + i * (each + PANEL_GAP),
                       std::max(1.0, width - MARGIN_LEFT - MARGIN_RIGHT), each};
    return count;
}

void draw_page(cairo_t *cr, const plot_source &source, int32_t page, double width, double height)
{
    // Grey anti-aliasing and no hinting: the glyphs land the same on any
    // surface, so a file and the window agree and bytes repeat.
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    colour_set(cr, PAPER);
    cairo_paint(cr);
    draw_title(cr, source, page, width);
    if (source.count < 2 || source.rows == nullptr) {
        const char *words = source.count == 0 ? "No history yet: the world has not run."
                                              : "One row so far: the lines begin with the next.";
        text_at(cr, words, width / 2, height / 2, TEXT_SIZE + 2, ALIGN_CENTRE, false, MUTED);
        return;
    }
    std::array<panel, PLOT_PANELS_MOST> panels{};
    const uint32_t count = panels_of(source, page, &panels);
    std::array<plot_box, PLOT_PANELS_MOST> boxes{};
    layout(page, width, height, &boxes);
    const time_axis t = time_axis_of(source);
    for (uint32_t i = 0; i < count; i++)
        draw_panel(cr, source, boxes[i], panels[i], t, i + 1 == count);
    const char *time_name = t.step % TIME_DAY_MINUTES == 0 ? "time (days)" : "time (day and hour)";
    text_at(cr, time_name, MARGIN_LEFT + (width - MARGIN_LEFT - MARGIN_RIGHT) / 2, height - 12, TEXT_SIZE, ALIGN_CENTRE,
            false, MUTED);
}

} // namespace
} // namespace plot_drawing

plot_source plot_source_of(const Simulation *group)
{
    return {history_rows(group), history_count(group), group->seed, group->seed_known};
}

uint32_t plot_panels(int32_t page, double width, double height, std::array<plot_box, PLOT_PANELS_MOST> *boxes)
{
    return plot_drawing::layout(page, width, height, boxes);
}

void plot_draw(cairo_t *cr, const plot_source &source, int32_t page, double width, double height)
{
    plot_drawing::draw_page(cr, source, page, width, height);
}

int32_t plot_image(const plot_source &source, int32_t page, int32_t width, int32_t height,
                   std::vector<uint32_t> *pixels)
{
    if (pixels == nullptr || page < 0 || page >= PLOT_PAGES || width < PLOT_SIDE_LEAST || height < PLOT_SIDE_LEAST ||
        width > PLOT_SIDE_MOST || height > PLOT_SIDE_MOST)
        return -1;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return -1;
    }
    cairo_t *cr = cairo_create(surface);
    plot_draw(cr, source, page, width, height);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (drawn) {
        const uint8_t *data = cairo_image_surface_get_data(surface);
        const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
        pixels->resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; y++) {
            const auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride);
            // The unused top byte of Cairo's RGB24 is not defined: made opaque.
            for (int32_t x = 0; x < width; x++)
                (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    row[x] | 0xFF000000u;
        }
    }
    cairo_surface_destroy(surface);
    return drawn ? 0 : -1;
}
