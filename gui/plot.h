// Pictures of the population's history, drawn with Cairo in a sans font:
// panels stacked over a shared time axis, each autoscaled with a margin and
// named with its unit, under a title giving the seed, the program's version
// and the rows' date range. The same drawing makes the plot command's PNG,
// SVG and PDF files and the desktop's History window. The same rows, seed
// and size give the same bytes on one machine (fonts and font options fixed,
// no dates of the real clock in the files).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "universe/command.h"

struct error_log;
struct history_row;

// The size of a file's page, in points; a PNG has PLOT_PNG_SCALE pixels a point.
constexpr int32_t PLOT_WIDTH = 960;
constexpr int32_t PLOT_HEIGHT = 600;
constexpr int32_t PLOT_PNG_SCALE = 2;
// A picture of plot_image is at least this and at most PLOT_SIDE_MOST on a side.
constexpr int32_t PLOT_SIDE_LEAST = 160;
constexpr int32_t PLOT_SIDE_MOST = 8192;

// What a picture shows.
constexpr int32_t PLOT_PAGE_POPULATION = 0; // population; births and deaths so far; mean energy
constexpr int32_t PLOT_PAGE_DRIVES = 1; // the four drives' means
constexpr int32_t PLOT_PAGES = 2;
constexpr uint32_t PLOT_PANELS_MOST = 3;

// The lines' colours, 0xRRGGBB: Okabe and Ito's, which most eyes that tell
// few colours apart still tell apart.
constexpr uint32_t PLOT_POPULATION_COLOUR = 0x009E73;
constexpr uint32_t PLOT_BIRTHS_COLOUR = 0x0072B2;
constexpr uint32_t PLOT_DEATHS_COLOUR = 0xD55E00;
constexpr uint32_t PLOT_ENERGY_COLOUR = 0xE69F00;
constexpr uint32_t PLOT_HUNGER_COLOUR = 0xE69F00;
constexpr uint32_t PLOT_SOCIAL_COLOUR = 0x0072B2;
constexpr uint32_t PLOT_FATIGUE_COLOUR = 0x009E73;
constexpr uint32_t PLOT_SEX_COLOUR = 0xCC79A7;

constexpr int32_t PLOT_PNG = 0;
constexpr int32_t PLOT_SVG = 1;
constexpr int32_t PLOT_PDF = 2;

// The rows drawn and the run they came from.
struct plot_source {
    const history_row *rows;
    uint32_t count;
    uint32_t seed;
    bool seed_known;
};

// A panel's plotting area, in the picture's own units (points or pixels).
struct plot_box {
    double x;
    double y;
    double width;
    double height;
};

// The world's history so far and its start seed; valid until its next cycle.
plot_source plot_source_of(const Simulation *group);

// Where the panels of page sit in a picture of width x height: their count,
// top to bottom, into boxes.
uint32_t plot_panels(int32_t page, double width, double height, std::array<plot_box, PLOT_PANELS_MOST> *boxes);

// Draws page into width x height opaque pixels 0x00RRGGBB, rows top first
// (pixels replaced). With fewer than two rows the picture says the history
// has only begun. 0, or -1 for a page or size outside the ranges above.
int32_t plot_image(const plot_source &source, int32_t page, int32_t width, int32_t height,
                   std::vector<uint32_t> *pixels);

// The population page as the bytes of a file of format (PLOT_PNG ...): 0, or
// -1 after a report to log (fewer than two rows, or Cairo failed).
int32_t plot_encode(error_log *log, const plot_source &source, int32_t format, std::vector<uint8_t> *out);

// The format a file name asks for by its extension, in any case: ".png",
// ".svg" or ".pdf"; -1 for any other name.
int32_t plot_format_of(const char *name);

// "plot FILE": the history so far as a PNG, SVG or PDF file by the name's
// extension, written whole or not at all; with fewer than two rows, or
// another extension, it says so and writes no file.
int32_t command_plot(Simulation *group, const char *argument, command_output output);
