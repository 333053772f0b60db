#include "gui/terrain.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "entity/being.h"
#include "gui/context.h"
#include "gui/lanes.h"
#include "gui/terrain_lanes.h"
#include "land/land.h"
#include "toolkit/pool.h"
#include "universe/sim.h"

namespace {

constexpr int32_t EYE_FLOOR = 128;
constexpr int32_t BAND = TERRAIN_BAND;
constexpr int32_t STEPS = TERRAIN_STEPS;

// What every ray shares: the viewer's fine cell, the backward direction, the
// eye height and the distance behind the viewer where the rays start.
struct view_rays {
    int32_t cx;
    int32_t cy;
    vector2 d;
    int32_t eye;
    int32_t behind;
};

view_rays rays_of(const uint8_t *fine, const being *watched, int32_t h)
{
    view_rays v;
    v.cx = (being_location_x(watched) >> 3) & LAND_FINE_MASK;
    v.cy = (being_location_y(watched) >> 3) & LAND_FINE_MASK;
    vector_direction(&v.d, being_facing(watched) + 128, 105);
    const int32_t a = static_cast<int32_t>(static_cast<int64_t>(h) * (h + 256) / 256);
    const int32_t ground = fine[(static_cast<size_t>(v.cy) * LAND_FINE_MAP + static_cast<size_t>(v.cx)) * 2];
    v.eye = a / 2 + (ground > EYE_FLOOR ? ground : EYE_FLOOR);
    v.behind = a - h;
    return v;
}

inline size_t cell_of(const view_rays &v, int32_t px, int32_t py)
{
    return static_cast<size_t>(((v.cy + (py >> 8)) & LAND_FINE_MASK) * LAND_FINE_MAP +
                               ((v.cx + (px >> 8)) & LAND_FINE_MASK)) *
           2;
}

bool terrain_start(gui_context *context, uint8_t **pixels, int32_t *w, int32_t *h, const being **watched)
{
    *pixels = draw_view_pixels(&context->area, DRAW_KIND_TERRAIN);
    if (*pixels == nullptr)
        return false;
    *w = context->area.width;
    *h = context->area.height;
    *watched = context->world->selected;
    if (*watched == nullptr) {
        block_zero(*pixels, static_cast<size_t>(*w) * static_cast<size_t>(*h));
        return false;
    }
    return true;
}

// A band's columns are runs of bytes from row 0 down, so a fill is a short
// store; the guard before each takes the writes below row 0.
constexpr size_t COLUMN_GUARD = TERRAIN_COLUMN_GUARD;

int32_t island_highest(gui_context *context)
{
    terrain_cache &cache = context->terrain;
    const land_record *land = &context->world->land;
    const uint32_t refine = land_refine_count(land);
    const uint32_t outside = draw_fine_outside_changes(&context->marks);
    if (cache.top_known && cache.top_refine == refine && cache.top_outside == outside)
        return cache.top_height;
    const uint8_t *fine = land->fine_heights.data();
    uint8_t highest = 0;
    for (size_t i = 0; i < static_cast<size_t>(LAND_FINE_CELLS); i++)
        highest = fine[i * 2] > highest ? fine[i * 2] : highest;
    cache.top_known = true;
    cache.top_refine = refine;
    cache.top_outside = outside;
    cache.top_height = highest;
    return highest;
}

} // namespace

void draw_terrain_plain(gui_context *context)
{
    uint8_t *pixels;
    int32_t w;
    int32_t h;
    const being *watched;
    if (!terrain_start(context, &pixels, &w, &h, &watched))
        return;
    const uint8_t *fine = context->world->land.fine_heights.data();
    const view_rays v = rays_of(fine, watched, h);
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

namespace {

inline void terrain_prefetch(const uint8_t *at)
{
#if defined(__GNUC__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

// The plain band march: each column a few steps in turn.
void terrain_band_plain(const terrain_band *band)
{
    // Locals, so the byte stores into the columns need not make the compiler read these again.
    const uint8_t *const fine = band->fine;
    uint8_t *const columns = band->columns;
    // The lowest row of each column still to be filled, -1 once it is full.
    std::array<int32_t, BAND> ray_row;
    int32_t *const rows = ray_row.data();
    const size_t column_bytes = band->column_bytes;
    const int32_t dx = band->dx;
    const int32_t dy = band->dy;
    const uint32_t forward_x = static_cast<uint32_t>(2 * dx);
    const uint32_t forward_y = static_cast<uint32_t>(2 * dy);
    for (int32_t i = 0; i < band->count; i++)
        rows[i] = band->height - 1;
    int32_t first = 0; // columns outside first .. last are filled to the top
    int32_t last = band->count - 1;
    int32_t k = band->k;
    // Column i's ray is at (base_x + dy i, base_y - dx i) after the steps so far.
    uint32_t base_x = band->start_x;
    uint32_t base_y = band->start_y;
    while (first <= last) {
        uint32_t px = base_x + static_cast<uint32_t>(dy * first);
        uint32_t py = base_y - static_cast<uint32_t>(dx * first);
        for (int32_t i = first; i <= last; i++, px += static_cast<uint32_t>(dy), py -= static_cast<uint32_t>(dx)) {
            int32_t row = rows[i];
            uint8_t *column = columns + static_cast<size_t>(i) * column_bytes + COLUMN_GUARD;
            uint32_t qx = px;
            uint32_t qy = py;
            // A later round's cells, asked for now (every other column covers the strip).
            if ((i & 1) == 0)
                terrain_prefetch(fine + static_cast<size_t>(((qy - forward_y * TERRAIN_AHEAD) << 4 & 0xFFF000u) |
                                                            ((qx - forward_x * TERRAIN_AHEAD) >> 8 & 0xFFFu)) *
                                            2);
            for (int32_t step = 0; step < STEPS; step++, qx -= forward_x, qy -= forward_y) {
                const uint32_t cell = ((qy << 4) & 0xFFF000u) | ((qx >> 8) & 0xFFFu);
                const uint8_t *pair = fine + static_cast<size_t>(cell) * 2;
                int32_t top = k - step - pair[0];
                top = top < -1 ? -1 : top;
                top = top < row ? top : row;
                // Rows above the column's lowest unfilled one are final; the
                // eight bytes ending at that row are written whatever the fill,
                // since any row of them not filled now is filled by a later step.
                const uint64_t colour = pair[1] * 0x0101010101010101ull;
                std::memcpy(column + row - 7, &colour, sizeof colour);
                if (row - top > 8)
                    std::memset(column + top + 1, pair[1], static_cast<size_t>(row - top));
                row = top;
            }
            rows[i] = row;
        }
        while (first <= last && rows[first] < 0)
            first++;
        while (last >= first && rows[last] < 0)
            last--;
        base_x -= forward_x * STEPS;
        base_y -= forward_y * STEPS;
        k -= STEPS;
    }
}

// Eight bytes of each of eight columns (word j: column j, byte i: row i) into
// eight rows (word i: row i, byte j: column j), swapping ever smaller blocks.
void transpose_eight(uint64_t *a)
{
    for (int32_t j = 0; j < 8; j += 2) {
        const uint64_t t = ((a[j] >> 8) ^ a[j + 1]) & 0x00FF00FF00FF00FFull;
        a[j + 1] ^= t;
        a[j] ^= t << 8;
    }
    for (int32_t j : {0, 1, 4, 5}) {
        const uint64_t t = ((a[j] >> 16) ^ a[j + 2]) & 0x0000FFFF0000FFFFull;
        a[j + 2] ^= t;
        a[j] ^= t << 16;
    }
    for (int32_t j = 0; j < 4; j++) {
        const uint64_t t = ((a[j] >> 32) ^ a[j + 4]) & 0x00000000FFFFFFFFull;
        a[j + 4] ^= t;
        a[j] ^= t << 32;
    }
}

// The band's columns into the view's rows (out is the band's first pixel of
// row 0), in blocks of eight by eight; the ragged edges byte by byte.
void band_to_rows(const terrain_band &band, uint8_t *out, size_t w)
{
    const int32_t h = band.height;
    const int32_t whole_columns = band.count & ~7;
    const int32_t whole_rows = h & ~7;
    const uint8_t *in = band.columns + COLUMN_GUARD;
    for (int32_t c = 0; c < whole_columns; c += 8) {
        for (int32_t r = 0; r < whole_rows; r += 8) {
            uint64_t block[8];
            for (int32_t j = 0; j < 8; j++)
                std::memcpy(&block[j], in + static_cast<size_t>(c + j) * band.column_bytes + static_cast<size_t>(r), 8);
            transpose_eight(block);
            for (int32_t i = 0; i < 8; i++)
                std::memcpy(out + static_cast<size_t>(r + i) * w + static_cast<size_t>(c), &block[i], 8);
        }
        for (int32_t r = whole_rows; r < h; r++)
            for (int32_t j = c; j < c + 8; j++)
                out[static_cast<size_t>(r) * w + static_cast<size_t>(j)] =
                    in[static_cast<size_t>(j) * band.column_bytes + static_cast<size_t>(r)];
    }
    for (int32_t r = 0; r < h; r++)
        for (int32_t j = whole_columns; j < band.count; j++)
            out[static_cast<size_t>(r) * w + static_cast<size_t>(j)] =
                in[static_cast<size_t>(j) * band.column_bytes + static_cast<size_t>(r)];
}

} // namespace

namespace {

// One view's bands: what every band shares, and where each starts.
struct terrain_job {
    terrain_band band; // all but the columns, the count and the start
    std::vector<uint8_t> *columns; // the band columns of the context
    uint32_t base_x;
    uint32_t base_y;
    void (*march)(const terrain_band *);
    uint8_t *pixels;
    int32_t width;
};

void terrain_band_part(void *context, uint32_t part, uint32_t)
{
    const auto *job = static_cast<const terrain_job *>(context);
    const int32_t first = static_cast<int32_t>(part) * BAND;
    const int32_t half = job->width / 2;
    terrain_band band = job->band;
    band.columns = job->columns[part].data();
    band.count = first + BAND < job->width ? BAND : job->width - first;
    band.start_x = job->base_x + static_cast<uint32_t>(band.dy * (first - half));
    band.start_y = job->base_y - static_cast<uint32_t>(band.dx * (first - half));
    job->march(&band);
    band_to_rows(band, job->pixels + first, static_cast<size_t>(job->width));
}

} // namespace

// The same rays, a band of columns at a time taking a few steps each in turn:
// the band reads a short strip of cells across, so the cells (and their pages)
// stay at hand whichever way the viewer faces, and a column's own next cells
// are mostly in the line it just read. The first steps, where even the island's
// highest cell could not reach the lowest row, draw nothing and are skipped.
void draw_terrain(gui_context *context)
{
    uint8_t *pixels;
    int32_t w;
    int32_t h;
    const being *watched;
    if (!terrain_start(context, &pixels, &w, &h, &watched))
        return;
    const uint8_t *fine = context->world->land.fine_heights.data();
    const view_rays v = rays_of(fine, watched, h);
    void (*const march)(const terrain_band *) = draw_lanes_on(context) ? terrain_band_lanes : terrain_band_plain;
    const int32_t dx = v.d.x;
    const int32_t dy = v.d.y;
    int32_t skip = v.eye - island_highest(context) - (h - 1);
    if (skip < 0)
        skip = 0;
    terrain_job job{};
    terrain_band &band = job.band;
    band.fine = fine;
    band.column_bytes = static_cast<size_t>(h) + COLUMN_GUARD;
    band.height = h;
    band.dx = dx;
    band.dy = dy;
    band.k = v.eye - skip;
    // Unsigned positions with the viewer's cell folded in: (p >> 8) & 4095 is the
    // cell the signed sum would give, since the wrap keeps only the low bits.
    job.base_x = (static_cast<uint32_t>(v.cx) << 8) + static_cast<uint32_t>(v.behind * dx - skip * 2 * dx);
    job.base_y = (static_cast<uint32_t>(v.cy) << 8) + static_cast<uint32_t>(v.behind * dy - skip * 2 * dy);
    job.march = march;
    job.pixels = pixels;
    job.width = w;
    job.columns = context->terrain.band_columns.data();
    const uint32_t bands = static_cast<uint32_t>((w + BAND - 1) / BAND);
    for (uint32_t i = 0; i < bands; i++)
        if (job.columns[i].size() < BAND * band.column_bytes)
            job.columns[i].resize(BAND * band.column_bytes);
    pool_run(context->world->workers, terrain_band_part, &job, bands);
}

namespace {

landscape_key landscape_now(const gui_context *context)
{
    landscape_key key{};
    key.valid = true;
    key.width = context->area.width;
    key.height = context->area.height;
    const being *watched = context->world->selected;
    key.watched = watched != nullptr;
    if (watched != nullptr) {
        key.cx = (being_location_x(watched) >> 3) & LAND_FINE_MASK;
        key.cy = (being_location_y(watched) >> 3) & LAND_FINE_MASK;
        key.facing = being_facing(watched);
        key.fine_version = draw_fine_version(&context->marks);
    }
    return key;
}

} // namespace

bool draw_landscape(gui_context *context)
{
    uint8_t *pixels = draw_view_pixels(&context->area, DRAW_KIND_TERRAIN);
    if (pixels == nullptr)
        return false;
    terrain_cache &cache = context->terrain;
    const landscape_key key = landscape_now(context);
    const size_t size = static_cast<size_t>(key.width) * static_cast<size_t>(key.height);
    if (key == cache.kept_key) {
        block_copy(cache.kept_pixels.data(), pixels, size);
        return false;
    }
    draw_terrain(context);
    cache.kept_pixels.resize(size);
    block_copy(pixels, cache.kept_pixels.data(), size);
    cache.kept_key = key;
    return true;
}

void draw_landscape_forget(gui_context *context)
{
    context->terrain.kept_key = {};
}
