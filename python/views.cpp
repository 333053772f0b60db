#include "python/views.h"

#include <pybind11/numpy.h>

#include <array>
#include <cstring>
#include <vector>

#include "gui/palette.h"
#include "python/arguments.h"
#include "python/world.h"
#include "sim/snapshot.h"

namespace py = pybind11;

namespace {

struct view_name {
    const char *name;
    int32_t views; // SNAPSHOT_*
};

constexpr std::array<view_name, 3> view_names = {{
    {"map", SNAPSHOT_MAP},
    {"terrain", SNAPSHOT_TERRAIN},
    {"control", SNAPSHOT_CONTROL},
}};

struct picture {
    int32_t views;
    std::vector<uint8_t> pixels;
    int32_t width;
    int32_t height;
};

// The same drawing as the snapshot command's, on a context made for the one call.
void view_draw(Simulation *group, void *data)
{
    picture &p = *static_cast<picture *>(data);
    if (snapshot_pixels(group, p.views, &p.pixels, &p.width, &p.height) != 0)
        p.pixels.clear();
}

} // namespace

py::object python_view(python_world *world, py::handle name)
{
    const std::string wanted = python_text(name, "view name");
    picture p{};
    for (const view_name &n : view_names)
        if (wanted == n.name)
            p.views = n.views;
    if (p.views == 0)
        throw py::value_error("view name must be map, terrain or control, not '" + wanted + "'");
    python_outcome outcome = python_world_call(world, view_draw, &p);
    python_outcome_raise(outcome);
    if (p.pixels.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) || p.pixels.empty())
        throw std::bad_alloc(); // snapshot_pixels reports only a failed allocation
    py::array_t<uint8_t> image({static_cast<py::ssize_t>(p.height), static_cast<py::ssize_t>(p.width)});
    std::memcpy(image.mutable_data(), p.pixels.data(), p.pixels.size());
    return image;
}

py::object python_palette()
{
    std::array<uint8_t, DRAW_PALETTE_VALUES> values{};
    draw_palette_bytes(values.data());
    py::array_t<uint8_t> colours({static_cast<py::ssize_t>(DRAW_PALETTE_ENTRIES), py::ssize_t{3}});
    std::memcpy(colours.mutable_data(), values.data(), values.size());
    return colours;
}
