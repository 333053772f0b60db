#include "gui/area.h"

#include <cstdlib>

int32_t draw_area_make(draw_area *area)
{
    // calloc: pages no view has drawn on yet cost nothing.
    area->block = static_cast<uint8_t *>(std::calloc(1, DRAW_AREA_SIZE));
    area->width = DRAW_START_SIZE;
    area->height = DRAW_START_SIZE;
    return area->block != nullptr ? 0 : -1;
}

void draw_area_free(draw_area *area)
{
    std::free(area->block);
    area->block = nullptr;
}

int32_t draw_set_size(draw_area *area, int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > DRAW_SIDE_LIMIT || height > DRAW_SIDE_LIMIT ||
        static_cast<int64_t>(width) * height > static_cast<int64_t>(DRAW_VIEW_BYTES))
        return -1;
    area->width = width;
    area->height = height;
    return 0;
}

uint8_t *draw_view_pixels(const draw_area *area, int32_t kind)
{
    if (area->block == nullptr)
        return nullptr;
    switch (kind) {
    case DRAW_KIND_MAP: return area->block + DRAW_MAP_OFFSET;
    case DRAW_KIND_TERRAIN: return area->block + DRAW_TERRAIN_OFFSET;
    case DRAW_KIND_CONTROL: return area->block + DRAW_CONTROL_OFFSET;
    default: return nullptr;
    }
}

void draw_view_size(const draw_area *area, int32_t kind, int32_t *width, int32_t *height)
{
    int32_t w = 0;
    int32_t h = 0;
    if (kind == DRAW_KIND_MAP) {
        w = DRAW_MAP_SIZE;
        h = DRAW_MAP_SIZE;
    } else if (kind == DRAW_KIND_TERRAIN || kind == DRAW_KIND_CONTROL) {
        w = area->width;
        h = area->height;
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

draw_target draw_target_of(const draw_area *area, int32_t kind, uint8_t colour)
{
    if (kind == DRAW_KIND_MAP)
        return {draw_view_pixels(area, kind), DRAW_MAP_SIZE, DRAW_MAP_SIZE, colour};
    return {draw_view_pixels(area, kind), area->width, area->height, colour};
}

uint8_t draw_plot_solid(int32_t x, int32_t y, int32_t, int32_t, void *target)
{
    const draw_target *t = static_cast<const draw_target *>(target);
    // Unsigned compares drop negative points too; a point past the right edge must not wrap into the next row.
    if (static_cast<uint32_t>(x) < static_cast<uint32_t>(t->width) &&
        static_cast<uint32_t>(y) < static_cast<uint32_t>(t->height))
        t->pixels[static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x)] = t->colour;
    return 0;
}

uint8_t draw_plot_dotted(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *target)
{
    if (((x + y) & 1) != 0)
        draw_plot_solid(x, y, step_x, step_y, target);
    return 0;
}
