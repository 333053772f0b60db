#include "land/weather.h"

#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "land/land.h"
#include "land/time.h"

namespace {

constexpr int32_t WEATHER_SELF_WEIGHT = 1020;
constexpr int32_t WEATHER_BOUND_LOW = -130048;
constexpr int32_t WEATHER_BOUND_HIGH = 130047;
// A row of values within +-WEATHER_NARROW sums exactly in 32 bits.
constexpr int32_t WEATHER_NARROW = INT32_MAX / LAND_MAP;
static_assert(WEATHER_NARROW > WEATHER_BOUND_HIGH);

// Products, sums and differences of pressures wrap in 32 bits as the rest of
// the arithmetic does; going through unsigned keeps that defined.
inline int32_t wrap_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// draw mod 194 - 96: -96..97.
int32_t weather_wind_draw(random_seed &seed)
{
    return static_cast<int32_t>(random_next(seed) % 194) - 96;
}

// On x86 the two passes are built twice, plain and with AVX2, and the loader
// picks the one the machine runs; the integer results are the same either way.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
// ThreadSanitizer cannot run the loader's chooser, which runs before it starts.
#if __has_attribute(target_clones) && !defined(QUILLMOOR_THREAD_SANITIZED)
#define WEATHER_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#endif
#ifndef WEATHER_CLONES
#define WEATHER_CLONES
#endif

// floor(w s / h) for a share of the wind: s (a source) times c, the wind
// over the highest source made 2^-40 larger, truncated. With three roundings
// of at most 2^-53 each, s c lies in [w s / h, w s / h (1 + 2^-39)), and as
// w s < 2^39 that stays below the next multiple of 1 / h: the floor is exact,
// and a double multiply vectorises where a 64-bit divide does not.
double weather_share_make(uint32_t wind, uint32_t highest)
{
    return static_cast<double>(wind) / static_cast<double>(highest) * (1.0 + 0x1p-40);
}

inline int32_t weather_share(uint16_t source, double share)
{
    return static_cast<int32_t>(static_cast<double>(source) * share);
}

inline int32_t weather_diffused(int32_t left, int32_t right, int32_t down, int32_t up, int32_t mid, int32_t weight,
                                int32_t average, uint16_t source)
{
    int32_t slope = wrap_add(wrap_sub(wrap_sub(left, right), down), up);
    return wrap_add(wrap_add(wrap_sub(wrap_mul(2, slope), average) >> 9, wrap_mul(mid, weight) >> 10), source);
}

// Row y of the diffusion from p into row, with the row's sum and extremes
// added into e.
[[gnu::always_inline]] inline void weather_diffuse_row(const int32_t *p, int32_t y, int32_t *row,
                                                       const uint16_t *source, int32_t weight, int32_t average,
                                                       weather_rows_sum &e)
{
    const int32_t *up = p + ((y - 1) & LAND_MAP_MASK) * LAND_MAP;
    const int32_t *mid = p + y * LAND_MAP;
    const int32_t *down = p + ((y + 1) & LAND_MAP_MASK) * LAND_MAP;
    const uint16_t *src = source + y * LAND_MAP;
    constexpr int32_t last = LAND_MAP - 1;
    uint32_t sum = 0; // wraps; exact while every value stays within WEATHER_NARROW
    int32_t lowest = e.lowest;
    int32_t highest = e.highest;
    const auto take = [&](int32_t x, int32_t n) {
        row[x] = n;
        sum += static_cast<uint32_t>(n);
        lowest = n < lowest ? n : lowest;
        highest = n > highest ? n : highest;
    };
    // The edge columns wrap; the ones between reach their neighbours directly.
    take(0, weather_diffused(mid[last], mid[1], down[0], up[0], mid[0], weight, average, src[0]));
    take(last, weather_diffused(mid[last - 1], mid[0], down[last], up[last], mid[last], weight, average, src[last]));
    for (int32_t x = 1; x < last; x++)
        take(x, weather_diffused(mid[x - 1], mid[x + 1], down[x], up[x], mid[x], weight, average, src[x]));
    e.lowest = lowest;
    e.highest = highest;
    // The extremes so far bound this row too. A row of large pressures would
    // not fit 32 bits: summed again wide.
    if (lowest >= -WEATHER_NARROW && highest <= WEATHER_NARROW) {
        e.sum += static_cast<int32_t>(sum);
        return;
    }
    int64_t wide = 0;
    for (int32_t x = 0; x < LAND_MAP; x++)
        wide += row[x];
    e.sum += wide;
}

// Rows first .. end - 1 of the diffusion from p into out. Every read comes
// from p, so rows may be worked out in any grouping.
WEATHER_CLONES weather_rows_sum weather_diffuse_map(const int32_t *p, int32_t *out, const uint16_t *source,
                                                    int32_t weight, int32_t average, int32_t first, int32_t end)
{
    weather_rows_sum e = {0, WEATHER_BOUND_HIGH, WEATHER_BOUND_LOW};
    for (int32_t y = first; y < end; y++)
        weather_diffuse_row(p, y, out + y * LAND_MAP, source, weight, average, e);
    return e;
}

// What the drift of one step uses (shares, form), fixed by weather_wind before any row runs.
using weather_drift_plan = weather_step_work;

} // namespace

void weather_diffuse_rows(land_record *land, int32_t first, int32_t end, weather_rows_sum *sum)
{
    weather_state &w = land->weather;
    *sum = weather_diffuse_map(w.pressure.data(), w.pressure_work.data(), w.pressure_source.data(),
                               WEATHER_SELF_WEIGHT + w.wind_dissipation, w.pressure_average, first, end);
}

void weather_diffuse_finish(land_record *land, const weather_rows_sum *sums, uint32_t count)
{
    weather_rows_sum e = {0, WEATHER_BOUND_HIGH, WEATHER_BOUND_LOW};
    for (uint32_t i = 0; i < count; i++) {
        e.sum += sums[i].sum;
        e.lowest = sums[i].lowest < e.lowest ? sums[i].lowest : e.lowest;
        e.highest = sums[i].highest > e.highest ? sums[i].highest : e.highest;
    }
    weather_state &w = land->weather;
    w.pressure_lowest = e.lowest;
    w.pressure_highest = e.highest;
    w.pressure_average = static_cast<int32_t>(e.sum >> 9);
}

void weather_diffuse(land_record *land)
{
    weather_rows_sum sum;
    weather_diffuse_rows(land, 0, LAND_MAP, &sum);
    weather_diffuse_finish(land, &sum, 1);
    weather_state &w = land->weather;
    w.pressure = w.pressure_work;
}

namespace {

// One sign combination of the wind per instance, so the cell loop has no
// branch on it. One row into out from the diffused map's row mid and its row
// other (y + DY). When the diffusion ran out of bounds the values are damped
// to new * 253 / 256, truncated toward zero.
template <int32_t DX, bool DAMP>
[[gnu::always_inline]] inline void weather_drift_row(const int32_t *mid, const int32_t *other, const uint16_t *src,
                                                     int32_t *row, const weather_drift_plan &plan)
{
    const double share_x = plan.share_x;
    const double share_y = plan.share_y;
    // (256 - ax - ay) m + ax s + ay o, regrouped: the same bits in 32-bit wrapping.
    const auto cell = [&](int32_t x, int32_t side) {
        const int32_t ax = weather_share(src[x], share_x);
        const int32_t ay = weather_share(src[x], share_y);
        const int32_t m = mid[x];
        int32_t value = wrap_add(wrap_add(wrap_mul(256, m), wrap_mul(ax, wrap_sub(side, m))),
                                 wrap_mul(ay, wrap_sub(other[x], m))) >>
                        8;
        if constexpr (DAMP)
            value = wrap_mul(value, 253) / 256;
        row[x] = value;
    };
    // The edge column whose wind side lies across the wrap; the others read directly.
    constexpr int32_t edge = DX > 0 ? LAND_MAP - 1 : 0;
    constexpr int32_t start = DX > 0 ? 0 : 1;
    constexpr int32_t stop = DX > 0 ? LAND_MAP - 1 : LAND_MAP;
    cell(edge, mid[(edge + DX) & LAND_MAP_MASK]);
    for (int32_t x = start; x < stop; x++)
        cell(x, mid[x + DX]);
}

// Rows first .. end - 1 of out; every read comes from p, the map as the
// diffusion left it.
template <int32_t DX, int32_t DY, bool DAMP>
[[gnu::always_inline]] inline void weather_drift_loop(const int32_t *p, int32_t *out, const uint16_t *source,
                                                      const weather_drift_plan &plan, int32_t first, int32_t end)
{
    for (int32_t y = first; y < end; y++)
        weather_drift_row<DX, DAMP>(p + y * LAND_MAP, p + ((y + DY) & LAND_MAP_MASK) * LAND_MAP, source + y * LAND_MAP,
                                    out + y * LAND_MAP, plan);
}

// form: east (wind x >= 0) 4, south (wind y >= 0) 2, damped 1.
WEATHER_CLONES void weather_drift_map(const int32_t *p, int32_t *out, const uint16_t *source,
                                      const weather_drift_plan &plan, int32_t first, int32_t end)
{
    switch (plan.form) {
    case 0: weather_drift_loop<-1, -1, false>(p, out, source, plan, first, end); break;
    case 1: weather_drift_loop<-1, -1, true>(p, out, source, plan, first, end); break;
    case 2: weather_drift_loop<-1, 1, false>(p, out, source, plan, first, end); break;
    case 3: weather_drift_loop<-1, 1, true>(p, out, source, plan, first, end); break;
    case 4: weather_drift_loop<1, -1, false>(p, out, source, plan, first, end); break;
    case 5: weather_drift_loop<1, -1, true>(p, out, source, plan, first, end); break;
    case 6: weather_drift_loop<1, 1, false>(p, out, source, plan, first, end); break;
    default: weather_drift_loop<1, 1, true>(p, out, source, plan, first, end); break;
    }
}

// The whole step in chunks of rows. The wind turns first (the diffusion
// keeps the dissipation it had before), so a chunk diffuses its rows and
// drifts them at once, while they are still in its cache. The drift of a
// chunk's edge row reads one diffused row of the next chunk: the chunk works
// that row out again for itself. A chunk's two first and two last rows are
// what the diffusion of its neighbours reads of the old map, so their drift
// waits in kept_rows until every chunk is done. Whether the drift is damped
// is known only then too: it is applied afterwards, to the same values.
constexpr int32_t WEATHER_CHUNK_ROWS_MIN = 2 * WEATHER_KEPT;
static_assert(LAND_MAP / WEATHER_CHUNKS_MAX >= WEATHER_CHUNK_ROWS_MIN);

inline int32_t chunk_first_row(uint32_t chunk, uint32_t chunks)
{
    return static_cast<int32_t>(LAND_MAP * chunk / chunks);
}

// Where row y of the chunk from first to end keeps its drift, or -1.
inline int32_t kept_slot(int32_t y, int32_t first, int32_t end)
{
    if (y < first + 2)
        return y - first;
    if (y >= end - 2)
        return y - (end - 2) + 2;
    return -1;
}

// Row y of the chunk from first to end drifted from the diffused rows.
template <int32_t DX, int32_t DY>
[[gnu::always_inline]] inline void weather_chunk_drift_row(weather_state &w, const int32_t *halo, int32_t *kept,
                                                           int32_t y, int32_t first, int32_t end)
{
    const int32_t *work = w.pressure_work.data();
    // Across the chunk's edge (also across the wrap, for one chunk) the row
    // beside is the halo, diffused before the chunk's own rows.
    const int32_t beside = y + DY;
    const bool inside = beside >= first && beside < end;
    const int32_t slot = kept_slot(y, first, end);
    int32_t *row = slot >= 0 ? kept + slot * LAND_MAP : w.pressure.data() + y * LAND_MAP;
    weather_drift_row<DX, false>(work + y * LAND_MAP, inside ? work + beside * LAND_MAP : halo,
                                 w.pressure_source.data() + y * LAND_MAP, row, w.step);
}

// Each row drifts right after the diffusion of the row below it, and the
// rows the next diffusion reads are fetched meanwhile: the diffusion waits
// on memory, the drift on arithmetic. Row y - 1 of the old map is no longer
// read once row y is diffused, so its drift may take its place.
template <int32_t DX, int32_t DY>
[[gnu::always_inline]] inline weather_rows_sum weather_chunk_rows(weather_state &w, const int32_t *halo, int32_t *kept,
                                                                  int32_t first, int32_t end)
{
    const int32_t *p = w.pressure.data();
    const uint16_t *source = w.pressure_source.data();
    weather_rows_sum e = {0, WEATHER_BOUND_HIGH, WEATHER_BOUND_LOW};
    for (int32_t y = first; y < end; y++) {
        weather_diffuse_row(p, y, w.pressure_work.data() + y * LAND_MAP, source, w.step.weight, w.step.average, e);
        const int32_t next = (y + 1) & LAND_MAP_MASK;
        const int32_t below = (y + 2) & LAND_MAP_MASK;
        for (int32_t x = 0; x < LAND_MAP; x += 16) {
            __builtin_prefetch(p + below * LAND_MAP + x);
            __builtin_prefetch(w.pressure_work.data() + next * LAND_MAP + x, 1);
        }
        for (int32_t x = 0; x < LAND_MAP; x += 32)
            __builtin_prefetch(source + next * LAND_MAP + x);
        if (y > first)
            weather_chunk_drift_row<DX, DY>(w, halo, kept, y - 1, first, end);
    }
    weather_chunk_drift_row<DX, DY>(w, halo, kept, end - 1, first, end);
    return e;
}

WEATHER_CLONES weather_rows_sum weather_chunk(weather_state &w, uint32_t chunk, uint32_t chunks)
{
    const int32_t first = chunk_first_row(chunk, chunks);
    const int32_t end = chunk_first_row(chunk + 1, chunks);
    // The halo row's diffusion reads only old rows the chunk keeps as they are.
    const bool south = (w.step.form & 2) != 0;
    const int32_t halo_row = (south ? end : first - 1) & LAND_MAP_MASK;
    int32_t halo[LAND_MAP];
    weather_rows_sum ignored = {0, WEATHER_BOUND_HIGH, WEATHER_BOUND_LOW};
    weather_diffuse_row(w.pressure.data(), halo_row, halo, w.pressure_source.data(), w.step.weight, w.step.average,
                        ignored);
    int32_t *kept = w.step.kept_rows.data() + static_cast<size_t>(chunk) * WEATHER_KEPT * LAND_MAP;
    switch (w.step.form & 6) {
    case 0: return weather_chunk_rows<-1, -1>(w, halo, kept, first, end);
    case 2: return weather_chunk_rows<-1, 1>(w, halo, kept, first, end);
    case 4: return weather_chunk_rows<1, -1>(w, halo, kept, first, end);
    default: return weather_chunk_rows<1, 1>(w, halo, kept, first, end);
    }
}

} // namespace

namespace {

// The wind's draws and turn, and the drift plan but for its damping.
void weather_wind_turn(weather_state &w)
{
    if ((random_next(w.seed) & 31) == 0) {
        w.wind_aim_x = weather_wind_draw(w.seed);
        (void)random_next3(w.seed);
        w.wind_aim_y = weather_wind_draw(w.seed);
        w.wind_dissipation = random_next(w.seed) & 3;
    }
    if (w.wind_x < w.wind_aim_x)
        w.wind_x++;
    else if (w.wind_x > w.wind_aim_x)
        w.wind_x--;
    if (w.wind_y < w.wind_aim_y)
        w.wind_y++;
    else if (w.wind_y > w.wind_aim_y)
        w.wind_y--;

    // A highest source of 0 (a land whose weather was never set up) means
    // every source is 0 and there is nothing to drift: divide by 1.
    uint32_t highest = w.source_highest == 0 ? 1u : w.source_highest;
    const auto wind_x = static_cast<uint32_t>(std::abs(w.wind_x));
    const auto wind_y = static_cast<uint32_t>(std::abs(w.wind_y));
    assert(wind_x < 128 && wind_y < 128); // the wind stays within its aims, -96..97
    w.step.share_x = weather_share_make(wind_x, highest);
    w.step.share_y = weather_share_make(wind_y, highest);
    w.step.form = (w.wind_x >= 0 ? 4u : 0u) + (w.wind_y >= 0 ? 2u : 0u);
}

bool weather_damped(const weather_state &w)
{
    return w.pressure_lowest < WEATHER_BOUND_LOW || w.pressure_highest > WEATHER_BOUND_HIGH;
}

} // namespace

void weather_wind(land_record *land)
{
    weather_state &w = land->weather;
    weather_wind_turn(w);
    w.step.form |= weather_damped(w) ? 1u : 0u;
}

uint32_t weather_chunks(uint32_t parts)
{
    // Chunks of about 32 rows stay in a core's own cache; one chunk or more per part.
    uint32_t chunks = parts * ((16 + parts - 1) / parts);
    return chunks < WEATHER_CHUNKS_MAX ? chunks : WEATHER_CHUNKS_MAX;
}

void weather_step_begin(land_record *land)
{
    weather_state &w = land->weather;
    w.step.weight = WEATHER_SELF_WEIGHT + w.wind_dissipation;
    w.step.average = w.pressure_average;
    weather_wind_turn(w);
}

void weather_step_chunk(land_record *land, uint32_t chunk, uint32_t chunks, weather_rows_sum *sum)
{
    assert(chunks >= 1 && chunks <= WEATHER_CHUNKS_MAX && chunk < chunks);
    *sum = weather_chunk(land->weather, chunk, chunks);
}

void weather_step_finish(land_record *land, const weather_rows_sum *sums, uint32_t chunks)
{
    weather_diffuse_finish(land, sums, chunks);
    land->weather.step.form |= weather_damped(land->weather) ? 1u : 0u;
}

void weather_step_settle(land_record *land, uint32_t chunk, uint32_t chunks)
{
    assert(chunks >= 1 && chunks <= WEATHER_CHUNKS_MAX && chunk < chunks);
    weather_state &w = land->weather;
    const int32_t first = chunk_first_row(chunk, chunks);
    const int32_t end = chunk_first_row(chunk + 1, chunks);
    const int32_t *kept = w.step.kept_rows.data() + static_cast<size_t>(chunk) * WEATHER_KEPT * LAND_MAP;
    for (int32_t slot = 0; slot < WEATHER_KEPT; slot++) {
        const int32_t y = slot < 2 ? first + slot : end - 2 + (slot - 2);
        std::memcpy(w.pressure.data() + y * LAND_MAP, kept + slot * LAND_MAP, LAND_MAP * sizeof(int32_t));
    }
    if ((w.step.form & 1) != 0) {
        int32_t *rows = w.pressure.data() + first * LAND_MAP;
        for (int32_t i = 0; i < (end - first) * LAND_MAP; i++)
            rows[i] = wrap_mul(rows[i], 253) / 256;
    }
}

void weather_drift_rows(land_record *land, int32_t first, int32_t end)
{
    weather_state &w = land->weather;
    weather_drift_map(w.pressure_work.data(), w.pressure.data(), w.pressure_source.data(), w.step, first, end);
}

void weather_drift(land_record *land)
{
    weather_wind(land);
    weather_state &w = land->weather;
    weather_drift_map(w.pressure.data(), w.pressure_work.data(), w.pressure_source.data(), w.step, 0, LAND_MAP);
    w.pressure = w.pressure_work;
}

void weather_init(land_record *land)
{
    weather_state &w = land->weather;
    w.wind_x = weather_wind_draw(w.seed);
    w.wind_aim_y = weather_wind_draw(w.seed);
    (void)random_next3(w.seed);
    w.wind_y = weather_wind_draw(w.seed);
    w.wind_aim_x = weather_wind_draw(w.seed);
    w.wind_dissipation = random_next(w.seed) & 3;

    (void)random_next3(land->genetics);

    w.pressure_average = 0;
    weather_source_build(land);
}

void weather_source_build(land_record *land)
{
    weather_state &w = land->weather;
    w.source_highest = 1;
    w.source_lowest = 65535;
    w.pressure.fill(0);
    w.pressure_source.fill(0);

    const uint8_t *heights = land->heights.data();
    for (int32_t i = 0; i < LAND_TILES; i++)
        w.pressure[i] = 4 * heights[i];

    for (int32_t y = 0; y < LAND_MAP; y++) {
        for (int32_t x = 0; x < LAND_MAP; x++) {
            int32_t sum = weather_pressure(land, x + 1, y) - weather_pressure(land, x - 1, y) -
                          weather_pressure(land, x, y - 1) + weather_pressure(land, x, y + 1) + 512;
            uint16_t source = static_cast<uint16_t>(sum & 0xFFFF);
            w.pressure_source[y * LAND_MAP + x] = source;
            if (source > w.source_highest)
                w.source_highest = source;
            if (source < w.source_lowest)
                w.source_lowest = source;
        }
    }
}

void weather_cycle(land_record *land)
{
    weather_rows_sum sum;
    weather_diffuse_rows(land, 0, LAND_MAP, &sum);
    weather_diffuse_finish(land, &sum, 1);
    weather_wind(land);
    weather_drift_rows(land, 0, LAND_MAP);
}

int32_t weather_pressure(const land_record *land, int32_t x, int32_t y)
{
    return land->weather.pressure[(y & LAND_MAP_MASK) * LAND_MAP + (x & LAND_MAP_MASK)];
}

void weather_gradient(const land_record *land, const vector2 *tile, vector2 *out)
{
    if (tile == nullptr || out == nullptr)
        return;
    int32_t p = weather_pressure(land, tile->x, tile->y);
    out->x = wrap_sub(p, weather_pressure(land, tile->x - 1, tile->y));
    out->y = wrap_sub(p, weather_pressure(land, tile->x, tile->y - 1));
}

int32_t weather_class_of(int32_t pressure, uint16_t time)
{
    if (time_is_dawn_or_dusk(time))
        return WEATHER_DAWN_DUSK;
    int32_t base = time_is_day(time) ? WEATHER_CLEAR_DAY : WEATHER_CLEAR_NIGHT;
    if (pressure == -1)
        return WEATHER_UNREADABLE;
    if (pressure > WEATHER_RAIN)
        return base + 2;
    if (pressure > WEATHER_CLOUD)
        return base + 1;
    return base;
}

int32_t weather_class(const land_record *land, int32_t location_x, int32_t location_y)
{
    uint16_t time = land->time;
    if (time_is_dawn_or_dusk(time))
        return WEATHER_DAWN_DUSK;
    return weather_class_of(weather_pressure(land, location_x >> 6, location_y >> 6), time);
}
