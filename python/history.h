// The population's history as columns: one row per logging interval, the
// columns of the history CSV (`record`) in its order and units.
#pragma once

#include <pybind11/pybind11.h>

struct python_world;

// world.history(): a dict of numpy arrays. Called with the GIL.
pybind11::dict python_history(python_world *world);
