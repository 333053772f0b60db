// Moving a being along its facing and charging the energy the move costs,
// then old age at midnight.
#include "entity/being.h"
#include "entity/population.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"

namespace {

constexpr uint8_t HONOR_DECAY_FROM = 254;
constexpr int32_t OLD_AGE_YEARS = 29;
constexpr int32_t OLD_AGE_COST = 1280;

int32_t movement_cost(const land_record *land, being *local)
{
    const int32_t speed = local->delta.velocity[0];
    vector2 facing;
    vector_direction(&facing, local->delta.direction_facing, 32);
    vector2 location;
    being_location(local, &location);
    if (speed != 0) {
        location.x = (location.x + facing.x * speed / 512) & LOCATION_MASK;
        location.y = (location.y + facing.y * speed / 512) & LOCATION_MASK;
        const location_pair moved{static_cast<uint16_t>(location.x), static_cast<uint16_t>(location.y)};
        being_set_location(local, &moved);
    }
    vector2 slope;
    int32_t z = 0;
    land_gradient(land, &slope, &z, &location);
    const int32_t dot = vector_dot(&slope, &facing, 1, 96);
    int32_t q = (512 - dot) * speed / 80;
    int32_t cost = 0;
    int32_t shift = 5;
    if (z < static_cast<int32_t>(land_tide_level(land))) {
        cost = ((q * q >> 9) - universal_body_fat(local) / 350 + 10) >> 3;
        shift = 4;
    } else {
        if (dot > 0) {
            q += universal_downhill_gene(local);
        }
        cost = ((q * q >> 9) + local->delta.mass / 1400 + 4) >> 2;
    }
    if (cost > 0) {
        cost -= (universal_stamina_gene(local) * cost) >> shift;
        if (cost < 1) {
            cost = 1;
        }
    }
    return cost;
}

} // namespace

void universal_energy_pass(const population &pop, being *local, void *data)
{
    if (local->delta.honor >= HONOR_DECAY_FROM && data != nullptr) {
        *static_cast<int32_t *>(data) = 1;
    }
    int32_t cost = 1;
    if (local->delta.awake == AWAKE_ASLEEP) {
        local->delta.velocity[0] = 0;
    } else {
        cost = movement_cost(pop.land, local);
    }
    being_energy_delta(local, -cost);

    if (land_time(pop.land) == 0) {
        // A file load restarts the clock at day 0; a being born "later" is not old.
        const uint32_t today = land_date(pop.land);
        const uint32_t birth = local->constant.date_of_birth;
        const int32_t years = birth > today ? 0 : static_cast<int32_t>((today - birth) / TIME_YEAR_DAYS);
        if (years > OLD_AGE_YEARS && being_random(local) < years - OLD_AGE_YEARS) {
            being_energy_delta(local, -OLD_AGE_COST);
        }
    }
}
