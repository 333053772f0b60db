#include "land/weather.h"

#include <cassert>
#include <cstdlib>

#include "land/land.h"
#include "land/time.h"

namespace {

constexpr int32_t WEATHER_SELF_WEIGHT = 1020;
constexpr int32_t WEATHER_BOUND_LOW = -130048;
constexpr int32_t WEATHER_BOUND_HIGH = 130047;

weather_state &weather()
{
    return land_get()->weather;
}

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

// Exact floor(n / d) for n < 2^23 and 1 <= d < 2^16 by one multiply: with
// m = ceil(2^39 / d) the error n * (m d - 2^39) stays below 2^39.
struct weather_divider {
    uint64_t magic;
};

weather_divider weather_divider_make(uint32_t d)
{
    return {((uint64_t{1} << 39) + d - 1) / d};
}

inline int32_t weather_divide(uint32_t n, weather_divider divider)
{
    return static_cast<int32_t>((n * divider.magic) >> 39);
}

} // namespace

void weather_diffuse()
{
    weather_state &w = weather();
    const int32_t *p = w.pressure.data();
    int32_t *out = w.pressure_work.data();
    const uint16_t *source = w.pressure_source.data();
    int32_t weight = WEATHER_SELF_WEIGHT + w.wind_dissipation;
    int32_t average = w.pressure_average;
    int32_t lowest = WEATHER_BOUND_HIGH;
    int32_t highest = WEATHER_BOUND_LOW;
    // Summed wide: a whole map of large pressures would not fit 32 bits.
    int64_t sum = 0;
    for (int32_t y = 0; y < LAND_MAP; y++) {
        const int32_t *up = p + ((y - 1) & LAND_MAP_MASK) * LAND_MAP;
        const int32_t *mid = p + y * LAND_MAP;
        const int32_t *down = p + ((y + 1) & LAND_MAP_MASK) * LAND_MAP;
        const uint16_t *src = source + y * LAND_MAP;
        int32_t *row = out + y * LAND_MAP;
        int64_t row_sum = 0;
        for (int32_t x = 0; x < LAND_MAP; x++) {
            int32_t left = mid[(x - 1) & LAND_MAP_MASK];
            int32_t right = mid[(x + 1) & LAND_MAP_MASK];
            int32_t slope = wrap_add(wrap_sub(wrap_sub(left, right), down[x]), up[x]);
            int32_t n = wrap_add(wrap_add(wrap_sub(wrap_mul(2, slope), average) >> 9,
                                          wrap_mul(mid[x], weight) >> 10),
                                 src[x]);
            row[x] = n;
            row_sum += n;
            if (n < lowest)
                lowest = n;
            if (n > highest)
                highest = n;
        }
        sum += row_sum;
    }
    w.pressure_lowest = lowest;
    w.pressure_highest = highest;
    w.pressure_average = static_cast<int32_t>(sum >> 9);
    w.pressure = w.pressure_work;
}

namespace {

// One sign combination of the wind per instance, so the cell loop has no
// branch on it.
template <int32_t DX, int32_t DY>
void weather_drift_loop(uint32_t wind_x, uint32_t wind_y, weather_divider divider)
{
    weather_state &w = weather();
    const int32_t *p = w.pressure.data();
    int32_t *out = w.pressure_work.data();
    const uint16_t *source = w.pressure_source.data();
    for (int32_t y = 0; y < LAND_MAP; y++) {
        const int32_t *mid = p + y * LAND_MAP;
        const int32_t *other = p + ((y + DY) & LAND_MAP_MASK) * LAND_MAP;
        const uint16_t *src = source + y * LAND_MAP;
        int32_t *row = out + y * LAND_MAP;
        for (int32_t x = 0; x < LAND_MAP; x++) {
            int32_t ax = weather_divide(wind_x * src[x], divider);
            int32_t ay = weather_divide(wind_y * src[x], divider);
            int32_t value = wrap_add(wrap_add(wrap_mul(256 - ax - ay, mid[x]),
                                              wrap_mul(ax, mid[(x + DX) & LAND_MAP_MASK])),
                                     wrap_mul(ay, other[x]));
            row[x] = value >> 8;
        }
    }
}

} // namespace

void weather_drift()
{
    weather_state &w = weather();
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
    weather_divider divider = weather_divider_make(highest);
    uint32_t wind_x = static_cast<uint32_t>(std::abs(w.wind_x));
    uint32_t wind_y = static_cast<uint32_t>(std::abs(w.wind_y));
    assert(wind_x < 128 && wind_y < 128); // the wind stays within its aims, -96..97
    bool east = w.wind_x >= 0;
    bool south = w.wind_y >= 0;
    if (east && south)
        weather_drift_loop<1, 1>(wind_x, wind_y, divider);
    else if (east)
        weather_drift_loop<1, -1>(wind_x, wind_y, divider);
    else if (south)
        weather_drift_loop<-1, 1>(wind_x, wind_y, divider);
    else
        weather_drift_loop<-1, -1>(wind_x, wind_y, divider);

    if (w.pressure_lowest < WEATHER_BOUND_LOW || w.pressure_highest > WEATHER_BOUND_HIGH) {
        for (int32_t &value : w.pressure_work)
            value = wrap_mul(value, 253) / 256;
    }
    w.pressure = w.pressure_work;
}

void weather_init()
{
    weather_state &w = weather();
    w.wind_x = weather_wind_draw(w.seed);
    w.wind_aim_y = weather_wind_draw(w.seed);
    (void)random_next3(w.seed);
    w.wind_y = weather_wind_draw(w.seed);
    w.wind_aim_x = weather_wind_draw(w.seed);
    w.wind_dissipation = random_next(w.seed) & 3;

    (void)random_next3(*land_genetics());

    w.pressure_average = 0;
    w.source_highest = 1;
    w.source_lowest = 65535;
    w.pressure.fill(0);
    w.pressure_source.fill(0);

    const uint8_t *heights = land_heights();
    for (int32_t i = 0; i < LAND_TILES; i++)
        w.pressure[i] = 4 * heights[i];

    for (int32_t y = 0; y < LAND_MAP; y++) {
        for (int32_t x = 0; x < LAND_MAP; x++) {
            int32_t sum = weather_pressure(x + 1, y) - weather_pressure(x - 1, y) -
                          weather_pressure(x, y - 1) + weather_pressure(x, y + 1) + 512;
            uint16_t source = static_cast<uint16_t>(sum & 0xFFFF);
            w.pressure_source[y * LAND_MAP + x] = source;
            if (source > w.source_highest)
                w.source_highest = source;
            if (source < w.source_lowest)
                w.source_lowest = source;
        }
    }
}

void weather_cycle()
{
    weather_diffuse();
    weather_drift();
}

int32_t weather_pressure(int32_t x, int32_t y)
{
    return weather().pressure[(y & LAND_MAP_MASK) * LAND_MAP + (x & LAND_MAP_MASK)];
}

void weather_gradient(const vector2 *tile, vector2 *out)
{
    if (tile == nullptr || out == nullptr)
        return;
    int32_t p = weather_pressure(tile->x, tile->y);
    out->x = wrap_sub(p, weather_pressure(tile->x - 1, tile->y));
    out->y = wrap_sub(p, weather_pressure(tile->x, tile->y - 1));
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

int32_t weather_class(int32_t location_x, int32_t location_y)
{
    uint16_t time = land_time();
    if (time_is_dawn_or_dusk(time))
        return WEATHER_DAWN_DUSK;
    return weather_class_of(weather_pressure(location_x >> 6, location_y >> 6), time);
}
