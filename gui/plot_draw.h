// Inside the plot units: the one drawing of a page onto a Cairo context,
// shared by the pictures in memory and the files.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "gui/plot.h"

// Draws page over width x height units of cr (white paper first).
void plot_draw(cairo_t *cr, const plot_source &source, int32_t page, double width, double height);
