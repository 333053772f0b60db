// The living beings as columns, one row a being in slot order: the fields
// people analyse, in the units the console shows them in (see BEINGS_COLUMNS).
#pragma once

#include <pybind11/pybind11.h>

struct python_world;

// world.beings(): a dict of numpy arrays. Called with the GIL.
pybind11::dict python_beings(python_world *world);
