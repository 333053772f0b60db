#include "gui/terrain.h"

#include <cstdint>

#include "entity/being.h"
#include "gui/draw.h"
#include "land/land.h"
#include "universe/sim.h"

namespace {

constexpr int32_t FINE_MASK = LAND_FINE_MAP - 1;
constexpr int32_t EYE_FLOOR = 128;

} // namespace

void draw_terrain()
{
    uint8_t *pixels = draw_view_pixels(DRAW_KIND_TERRAIN);
    if (pixels == nullptr)
        return;
    const int32_t w = draw_width();
    const int32_t h = draw_height();
    const being *watched = sim_group()->selected;
    if (watched == nullptr) {
        block_zero(pixels, static_cast<size_t>(w) * static_cast<size_t>(h));
        return;
    }
    const uint8_t *fine = land_fine_heights();
    const int32_t cx = (being_location_x(watched) >> 3) & FINE_MASK;
    const int32_t cy = (being_location_y(watched) >> 3) & FINE_MASK;
    vector2 d;
    vector_direction(&d, being_facing(watched) + 128, 105);
    const int32_t a = static_cast<int32_t>(static_cast<int64_t>(h) * (h + 256) / 256);
    const int32_t ground = fine[(static_cast<size_t>(cy) * LAND_FINE_MAP + static_cast<size_t>(cx)) * 2];
    const int32_t eye = a / 2 + (ground > EYE_FLOOR ? ground : EYE_FLOOR);
    const int32_t behind = a - h;
    const int32_t half = w / 2;
    for (int32_t c = -half; c < w - half; c++) {
        // The ray starts behind the viewer, offset sideways by the column (8 fraction bits).
        int32_t px = d.y * c + behind * d.x;
        int32_t py = behind * d.y - d.x * c;
        int32_t row = h - 1;
        int32_t k = eye;
        uint8_t *column = pixels + (c + half);
        while (row >= 0) {
            const size_t cell = static_cast<size_t>(((cy + (py >> 8)) & FINE_MASK) * LAND_FINE_MAP +
                                                    ((cx + (px >> 8)) & FINE_MASK)) * 2;
            const int32_t height = fine[cell];
            const uint8_t colour = fine[cell + 1];
            int32_t top = k - height;
            if (top < -1)
                top = -1;
            px -= 2 * d.x;
            py -= 2 * d.y;
            k -= 1;
            if (top < row) {
                for (int32_t r = row; r > top; r--)
                    column[static_cast<size_t>(r) * static_cast<size_t>(w)] = colour;
                row = top;
            }
        }
    }
}
