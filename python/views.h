// The views as images: each the 512 x 512 palette indices the desktop's
// window shows and `snapshot` writes, and the palette that colours them.
#pragma once

#include <pybind11/pybind11.h>

struct python_world;

// world.view(name) for "map", "terrain" or "control": a (height, width)
// uint8 array; ValueError for another name. Called with the GIL.
pybind11::object python_view(python_world *world, pybind11::handle name);
// quillmoor.palette(): a (256, 3) uint8 array of red, green, blue.
pybind11::object python_palette();
