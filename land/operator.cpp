#include "land/operator.h"

#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/math.h"

namespace {

constexpr int32_t OPERATOR_MEASURES = 6;

// Tide band of the salt measure: t = 138 - h within 0..20.
constexpr int32_t OPERATOR_SALT_BAND = 20;

// Weather class of the tile as the sun measure sees it (by day only).
int32_t operator_sun_weather(const land_record *land, int32_t x, int32_t y, uint16_t time)
{
    if (time_is_dawn_or_dusk(time))
        return WEATHER_DAWN_DUSK;
    int32_t p = weather_pressure(land, x, y);
    if (p == -1)
        return WEATHER_UNREADABLE;
    if (p > WEATHER_RAIN)
        return 2;
    if (p > WEATHER_CLOUD)
        return 1;
    return 0;
}

} // namespace

const char *land_operator_recipe(int32_t index)
{
    if (index < 0 || index >= BIOLOGY_COUNT)
        return nullptr;
    return land_operators[index].recipe;
}

int32_t land_operator(const land_record *land, int32_t tile_x, int32_t tile_y, const char *recipe)
{
    int32_t h = land_height(land, tile_x, tile_y);
    int32_t dx = land_height(land, tile_x + 1, tile_y) - h;
    int32_t dy = land_height(land, tile_x, tile_y + 1) - h;
    int32_t hm = h - 128;
    uint16_t time = land->time;

    int32_t sum = 0;
    int32_t count = 0;
    for (int32_t measure = 0; recipe != nullptr && measure < OPERATOR_MEASURES && recipe[measure] != '\0'; measure++) {
        char sign = recipe[measure];
        if (sign != '+' && sign != '-')
            continue;
        int32_t value = 0;
        switch (measure) {
        case 0: // area
            value = dx * dx + dy * dy;
            break;
        case 1: // height
            value = (h * h) >> 8;
            break;
        case 2: // water
            value = ((256 - h) * (256 - h)) >> 8;
            break;
        case 3: { // moving sun: absent at night, neither counted nor added
            if (!time_is_day(time))
                continue;
            int32_t w = operator_sun_weather(land, tile_x, tile_y, time);
            int32_t u = 30 * (w % 3) + 105;
            vector2 sun;
            vector_direction(&sun, time_sun_direction(time), u * 32);
            sun.x += 840 / u;
            sun.y += 840 / u;
            value = ((sun.y * 8 * dx + sun.x * hm) >> 4) + 128;
            break;
        }
        case 4: // total sun
            value = (((8 * dx + hm) * 11) >> 4) + 128;
            break;
        default: { // salt: only within the band the tide covers
            int32_t t = 10 - hm;
            if (t >= 0 && t <= OPERATOR_SALT_BAND) {
                count++;
                if (sign == '+')
                    sum += (8 * dy * 8 * dx + t * t) >> 4;
            } else if (sign == '+') {
                sum = 0;
            }
            continue;
        }
        }
        count++;
        sum += sign == '+' ? value : 256 - value;
    }
    return count > 0 ? sum / count : sum;
}

int32_t land_operator_at(const land_record *land, int32_t location_x, int32_t location_y, const char *recipe)
{
    int32_t tx = location_x >> 6;
    int32_t ty = location_y >> 6;
    int32_t fx = location_x - tx * 64;
    int32_t fy = location_y - ty * 64;
    int32_t east = land_operator(land, (tx + 1) & LAND_MAP_MASK, ty, recipe);
    int32_t west = land_operator(land, (tx - 1) & LAND_MAP_MASK, ty, recipe);
    int32_t south = land_operator(land, tx, (ty + 1) & LAND_MAP_MASK, recipe);
    int32_t north = land_operator(land, tx, (ty - 1) & LAND_MAP_MASK, recipe);
    return (((north * (64 - fy)) >> 6) + ((east * fx) >> 6) + ((west * (64 - fx)) >> 6) + ((south * fy) >> 6)) >> 1;
}
