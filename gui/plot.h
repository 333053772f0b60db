// A picture of the population's history: population, births and deaths,
// and mean energy over the days, in three panels with axes, tick labels and
// legends, drawn with the palette, the line walker and the segment font.
#pragma once

#include <cstdint>
#include <vector>

#include "universe/command.h"

struct history_row;

constexpr int32_t PLOT_WIDTH = 960;
constexpr int32_t PLOT_HEIGHT = 600;

// Draws count rows (at least two) into pixels (PLOT_WIDTH x PLOT_HEIGHT
// palette indices, rows top first; replaced). 0, or -1 for fewer than two rows.
int32_t plot_draw(const history_row *rows, uint32_t count, std::vector<uint8_t> *pixels);

// "plot FILE": the history so far as a PNG file; with fewer than two rows it
// says there is nothing to plot and writes no file.
int32_t command_plot(Simulation *group, const char *argument, command_output output);
