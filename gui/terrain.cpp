#include "gui/terrain.h"

#include <array>
#include <cstdint>

#include "entity/being.h"
#include "gui/draw.h"
#include "land/land.h"
#include "universe/sim.h"

namespace {

constexpr int32_t FINE_MASK = LAND_FINE_MAP - 1;
constexpr int32_t EYE_FLOOR = 128;
constexpr int32_t HEIGHT_TOP = 255;
constexpr int32_t BAND = 64; // columns marching together

// What every ray shares: the viewer's fine cell, the backward direction, the
// eye height and the distance behind the viewer where the rays start.
struct view_rays {
    int32_t cx;
    int32_t cy;
    vector2 d;
    int32_t eye;
    int32_t behind;
};

view_rays rays_of(const being *watched, int32_t h)
{
    view_rays v;
    v.cx = (being_location_x(watched) >> 3) & FINE_MASK;
    v.cy = (being_location_y(watched) >> 3) & FINE_MASK;
    vector_direction(&v.d, being_facing(watched) + 128, 105);
    const int32_t a = static_cast<int32_t>(static_cast<int64_t>(h) * (h + 256) / 256);
    const uint8_t *fine = land_fine_heights();
    const int32_t ground = fine[(static_cast<size_t>(v.cy) * LAND_FINE_MAP + static_cast<size_t>(v.cx)) * 2];
    v.eye = a / 2 + (ground > EYE_FLOOR ? ground : EYE_FLOOR);
    v.behind = a - h;
    return v;
}

inline size_t cell_of(const view_rays &v, int32_t px, int32_t py)
{
    return static_cast<size_t>(((v.cy + (py >> 8)) & FINE_MASK) * LAND_FINE_MAP + ((v.cx + (px >> 8)) & FINE_MASK)) *
           2;
}

bool terrain_start(uint8_t **pixels, int32_t *w, int32_t *h, const being **watched)
{
    *pixels = draw_view_pixels(DRAW_KIND_TERRAIN);
    if (*pixels == nullptr)
        return false;
    *w = draw_width();
    *h = draw_height();
    *watched = sim_group()->selected;
    if (*watched == nullptr) {
        block_zero(*pixels, static_cast<size_t>(*w) * static_cast<size_t>(*h));
        return false;
    }
    return true;
}

// The lowest row of each column still to be filled, -1 once it is full.
std::array<int32_t, DRAW_SIDE_LIMIT> ray_row;

} // namespace

void draw_terrain_plain()
{
    uint8_t *pixels;
    int32_t w;
    int32_t h;
    const being *watched;
    if (!terrain_start(&pixels, &w, &h, &watched))
        return;
    const uint8_t *fine = land_fine_heights();
    const view_rays v = rays_of(watched, h);
    const int32_t half = w / 2;
    for (int32_t c = -half; c < w - half; c++) {
        // The ray starts behind the viewer, offset sideways by the column (8 fraction bits).
        int32_t px = v.d.y * c + v.behind * v.d.x;
        int32_t py = v.behind * v.d.y - v.d.x * c;
        int32_t row = h - 1;
        int32_t k = v.eye;
        uint8_t *column = pixels + (c + half);
        while (row >= 0) {
            const size_t cell = cell_of(v, px, py);
            int32_t top = k - fine[cell];
            if (top < -1)
                top = -1;
            px -= 2 * v.d.x;
            py -= 2 * v.d.y;
            k -= 1;
            if (top < row) {
                for (int32_t r = row; r > top; r--)
                    column[static_cast<size_t>(r) * static_cast<size_t>(w)] = fine[cell + 1];
                row = top;
            }
        }
    }
}

// The same rays, a band of columns at a time taking each step together: one
// step reads a short line of cells across the band, so the cells (and their
// pages) stay at hand whichever way the viewer faces. Steps where even the
// highest land could not reach the lowest open row are skipped, since they draw nothing.
void draw_terrain()
{
    uint8_t *pixels;
    int32_t w;
    int32_t h;
    const being *watched;
    if (!terrain_start(&pixels, &w, &h, &watched))
        return;
    const view_rays v = rays_of(watched, h);
    // Locals, so the byte stores into the view need not make the compiler read these again.
    const uint8_t *const fine = land_fine_heights();
    uint8_t *const view = pixels;
    int32_t *const rows = ray_row.data();
    const int32_t cx = v.cx;
    const int32_t cy = v.cy;
    const int32_t dx = v.d.x;
    const int32_t dy = v.d.y;
    const int32_t half = w / 2;
    int32_t skip = v.eye - HEIGHT_TOP - (h - 1);
    if (skip < 0)
        skip = 0;
    for (int32_t i = 0; i < w; i++)
        rows[i] = h - 1;
    const size_t stride = static_cast<size_t>(w);
    uint8_t spare = 0;
    for (int32_t band = 0; band < w; band += BAND) {
        int32_t first = band; // columns outside first .. last are filled to the top
        int32_t last = band + BAND - 1 < w - 1 ? band + BAND - 1 : w - 1;
        int32_t k = v.eye - skip;
        // Column c's ray is at (base_x + dy c, base_y - dx c) after the steps so far.
        int32_t base_x = v.behind * dx - skip * 2 * dx;
        int32_t base_y = v.behind * dy - skip * 2 * dy;
        while (first <= last) {
            int32_t px = base_x + dy * (first - half);
            int32_t py = base_y - dx * (first - half);
            for (int32_t i = first; i <= last; i++, px += dy, py -= dx) {
                const int32_t row = rows[i];
                if (row < 0)
                    continue;
                const size_t cell =
                    static_cast<size_t>(((cy + (py >> 8)) & FINE_MASK) * LAND_FINE_MAP + ((cx + (px >> 8)) & FINE_MASK)) * 2;
                int32_t top = k - fine[cell];
                if (top < -1)
                    top = -1;
                // Most steps fill no row or one: that store goes to a spare byte
                // when nothing is filled, so only taller rises take a branch.
                const bool fill = top < row;
                const uint8_t colour = fine[cell + 1];
                uint8_t *out = view + static_cast<size_t>(i) + static_cast<size_t>(row) * stride;
                *(fill ? out : &spare) = colour;
                for (int32_t r = row - 1; r > top; r--) {
                    out -= stride;
                    *out = colour;
                }
                rows[i] = fill ? top : row;
            }
            while (first <= last && rows[first] < 0)
                first++;
            while (last >= first && rows[last] < 0)
                last--;
            base_x -= 2 * dx;
            base_y -= 2 * dy;
            k -= 1;
        }
    }
}
