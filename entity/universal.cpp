// The awake check and the universal cycle of an awake being. Movement and
// energy live in entity/energy.cpp, the line of sight in entity/sight.cpp.
#include "entity/universal.h"

#include "entity/being.h"
#include "entity/drives.h"
#include "entity/episodic.h"
#include "entity/food.h"
#include "entity/interact.h"
#include "entity/population.h"
#include "entity/pregnancy.h"
#include "land/land.h"
#include "land/time.h"

namespace {

// A gene is base(high address) * 4 + base(low address); each address is two
// 2-bit fields of the genome, f(w, s) = (word w >> s) & 3.
constexpr gene_address GENE_SWIM{3, 0, 3, 4, 3, 8, 2, 12};
// Genes share genome fields: word 3 at shift 6 serves wandering, speed, stamina and the sight
// budget, so one changed field can move several traits.
constexpr gene_address GENE_WANDER{3, 6, 3, 10, 2, 4, 3, 4};
constexpr gene_address GENE_SPEED{3, 10, 2, 8, 3, 6, 3, 2};
constexpr gene_address GENE_STAMINA{3, 6, 2, 8, 3, 6, 3, 4};
constexpr gene_address GENE_FAT{3, 2, 3, 4, 2, 0, 2, 10};
constexpr gene_address GENE_DOWNHILL{2, 6, 2, 10, 2, 8, 2, 2};
constexpr gene_address GENE_SIGHT_BUDGET{2, 2, 3, 6, 2, 4, 3, 0};
constexpr gene_address GENE_SIGHT_STEP{3, 4, 2, 12, 2, 2, 3, 0};

uint8_t gene_of(const being *local, const gene_address &g)
{
    return genetics_gene_at(local->constant.genetics, g);
}

constexpr uint16_t STATE_NO_EATING =
    BEING_STATE_SWIMMING | BEING_STATE_GROOMING | BEING_STATE_SHOWFORCE | BEING_STATE_ATTACK; // 0x684
constexpr uint32_t SPEED_TARGET_MAX = BEING_SPEED_MAX;
constexpr uint16_t TERRITORY_FULL = 65534;

bool tile_is_water(const land_record *land, int32_t height)
{
    return height < static_cast<int32_t>(land_tide_level(land));
}

} // namespace

uint8_t universal_gene(const being *local, int32_t w1, int32_t s1, int32_t w2, int32_t s2, int32_t w3, int32_t s3,
                       int32_t w4, int32_t s4)
{
    const auto u8 = [](int32_t v) { return static_cast<uint8_t>(v); };
    return genetics_gene_at(local->constant.genetics, {u8(w1), u8(s1), u8(w2), u8(s2), u8(w3), u8(s3), u8(w4), u8(s4)});
}

uint8_t universal_swim_gene(const being *local)
{
    return gene_of(local, GENE_SWIM);
}
uint8_t universal_wander_gene(const being *local)
{
    return gene_of(local, GENE_WANDER);
}
uint8_t universal_speed_gene(const being *local)
{
    return gene_of(local, GENE_SPEED);
}
uint8_t universal_stamina_gene(const being *local)
{
    return gene_of(local, GENE_STAMINA);
}
uint8_t universal_fat_gene(const being *local)
{
    return gene_of(local, GENE_FAT);
}
uint8_t universal_downhill_gene(const being *local)
{
    return gene_of(local, GENE_DOWNHILL);
}
uint8_t universal_sight_budget_gene(const being *local)
{
    return gene_of(local, GENE_SIGHT_BUDGET);
}
uint8_t universal_sight_step_gene(const being *local)
{
    return gene_of(local, GENE_SIGHT_STEP);
}

int32_t universal_body_fat(const being *local)
{
    // Fat grows with gene times energy and reaches the cap of 1750 once that product is 65536.
    // Gene 8 with energy 3840 gives 30720 * 1750 >> 16 = 820.
    const int32_t fat = (universal_fat_gene(local) * static_cast<int32_t>(local->delta.stored_energy) * 1750) >> 16;
    return fat < 1750 ? fat : 1750;
}

uint8_t universal_awake_level(const land_record *land, const being *local)
{
    if (local->delta.stored_energy < 1) {
        return AWAKE_ASLEEP;
    }
    const int32_t slot_start = land_time(land) & ~31;
    if (slot_start >= TIME_DAWN_START && slot_start <= 1152) {
        return AWAKE_FULLY;
    }
    const int32_t height = land_height(land, local->delta.location[0] >> 6, local->delta.location[1] >> 6);
    if (tile_is_water(land, height)) {
        return AWAKE_FULLY;
    }
    if (local->delta.stored_energy < 1281 || local->delta.velocity[0] != 0) {
        return AWAKE_NIGHT;
    }
    return AWAKE_ASLEEP;
}

void universal_awake_pass(const population &pop, being *local, void *)
{
    local->delta.awake = universal_awake_level(pop.land, local);
}

void universal_turn_to_land(const land_record *land, being *local)
{
    vector2 location;
    being_location(local, &location);
    for (int32_t bend = 8; bend > 1; bend--) {
        const int32_t facing = local->delta.direction_facing;
        vector2 left;
        vector2 right;
        vector_direction(&left, facing + bend, 128);
        vector_direction(&right, facing - bend, 128);
        const int32_t height_left = land_height(land, (location.x + left.x) >> 6, (location.y + left.y) >> 6);
        const int32_t height_right = land_height(land, (location.x + right.x) >> 6, (location.y + right.y) >> 6);
        if (height_left < height_right) {
            being_turn(local, -bend);
        } else if (height_right < height_left) {
            being_turn(local, bend);
        }
    }
}

namespace {

// What one awake being's minute works with, carried from step to step. The
// speed and the height are those at the start of the minute.
struct universal_minute {
    vector2 location;
    vector2 facing;
    int32_t z; // the height under the being
    int32_t ahead; // the height one step ahead
    int32_t slope_speed; // flat land gives 17; downhill more, a steep climb can go below 0
    uint8_t speed;
    uint16_t height;
    uint16_t state;
    uint8_t velocity; // the speed the social pass leaves
    uint32_t target; // the speed the ground and company ask for
    being_nearest nearest;
};

// The ground under and ahead of the being, and the state it starts the minute in.
void universal_ground(const population &pop, being *local, universal_minute &minute)
{
    minute.speed = local->delta.velocity[0];
    minute.height = local->delta.height;
    being_location(local, &minute.location);
    vector_direction(&minute.facing, local->delta.direction_facing, 128);
    vector2 slope;
    minute.z = 0;
    land_gradient(pop.land, &slope, &minute.z, &minute.location);
    minute.ahead =
        land_height(pop.land, (minute.location.x + minute.facing.x) >> 6, (minute.location.y + minute.facing.y) >> 6);
    minute.slope_speed = (vector_dot(&slope, &minute.facing, 1, 24) + 280) >> 4;

    uint16_t state = tile_is_water(pop.land, minute.z) ? BEING_STATE_SWIMMING : 0;
    state |= BEING_STATE_AWAKE;
    if (minute.speed != 0)
        state |= BEING_STATE_MOVING;
    if (local->delta.stored_energy < 1280 ||
        (state == BEING_STATE_AWAKE && local->delta.stored_energy < BEING_START_ENERGY))
        state |= BEING_STATE_HUNGRY;
    minute.state = state;
}

// In or facing water the being turns for land, drops what it carries in its
// hands and swims; on land it meets the beings around it.
void universal_swim_or_meet(const population &pop, being *local, universal_minute &minute)
{
    minute.velocity = minute.speed;
    if ((minute.state & BEING_STATE_SWIMMING) || tile_is_water(pop.land, minute.ahead)) {
        universal_turn_to_land(pop.land, local);
        local->delta.posture = 0;
        for (int32_t slot = 0; slot < static_cast<int32_t>(INVENTORY_SIZE); slot++) {
            if (slot != BODY_HEAD && slot != BODY_BACK)
                local->changes.inventory[slot] = 0;
        }
        // Unsigned on purpose: a negative slope speed becomes huge and is clamped to 39 later.
        minute.target = ((universal_swim_gene(local) + 8u) * static_cast<uint32_t>(minute.slope_speed)) >> 4;
        episodic_self(pop, local, EVENT_SWIM, 100, local->delta.stored_energy);
        being_remove_parasites(local, 1);
    } else {
        uint32_t scaled = static_cast<uint32_t>(minute.slope_speed);
        minute.state |=
            interact_social(pop, pop.living, local, &scaled, &minute.nearest, &minute.velocity, minute.state);
        minute.target = scaled;
    }
}

// A sated being follows its goal; a hungry one standing still eats what the
// ground offers, and the young grow with it. Swimming or busy with another
// being, it does neither. Then the height and the state are stored.
void universal_eat(const population &pop, being *local, universal_minute &minute)
{
    if (minute.state & STATE_NO_EATING) {
        // swimming or busy with another being
    } else if (!(minute.state & BEING_STATE_HUNGRY)) {
        drives_goal_follow(local);
    } else if (minute.velocity == 0) {
        uint8_t kind = 0;
        const int32_t energy = food_at_location(pop.land, minute.location.x, minute.location.y, minute.z, local, &kind);
        if (energy == 0) {
            minute.state |= BEING_STATE_NO_FOOD;
        } else {
            episodic_food(pop, local, energy, kind);
            being_energy_delta(local, energy);
            being_drive_clear(local, DRIVE_HUNGER);
            minute.state |= BEING_STATE_EATING;
            if (minute.height < 65535 && local->constant.date_of_birth + 30 > land_date(pop.land)) {
                const int32_t grown = minute.height + 3 * (energy >> 3);
                minute.height = static_cast<uint16_t>(grown < 65535 ? grown : 65535);
            }
        }
    }
    local->delta.height = minute.height;
    local->delta.macro_state = minute.state;
}

// The speed moves toward the target: up by one, down by up to three. The
// half-awake and the hungry who can still find food stop; a tired swimmer
// slows with its energy.
void universal_speed(being *local, const universal_minute &minute)
{
    const uint16_t state = minute.state;
    uint32_t speed_target = minute.target < SPEED_TARGET_MAX ? minute.target : SPEED_TARGET_MAX;
    if (local->delta.awake != AWAKE_FULLY ||
        (state & (BEING_STATE_NO_FOOD | BEING_STATE_HUNGRY)) == BEING_STATE_HUNGRY) {
        if (state & BEING_STATE_SWIMMING)
            speed_target = local->delta.stored_energy >> 7;
        else if (!(state & BEING_STATE_NO_FOOD))
            speed_target = 0;
    }
    // The social pass may have changed the speed, so read it again.
    uint32_t current = local->delta.velocity[0];
    if (speed_target > current)
        current++;
    for (int32_t step = 0; step < 3; step++) {
        if (speed_target < current)
            current--;
    }
    local->delta.velocity[0] = static_cast<uint8_t>(current);
}

// With no goal and nobody near, a being turns now and then, as often as its gene says.
void universal_wander(being *local, const universal_minute &minute)
{
    if (local->delta.goal[0] != GOAL_NONE || minute.nearest.opposite_sex != nullptr ||
        minute.nearest.same_sex != nullptr)
        return;
    const uint32_t chance = universal_wander_gene(local) * 3600u + 1000u;
    if (being_random(local) < chance)
        being_turn(local, byte_to_signed(static_cast<uint8_t>(being_random(local) & 7)));
}

// The cell it stands in grows more familiar; when one is full, all fade to a quarter.
void universal_territory(being *local, const vector2 &location)
{
    territory_entry *cells = local->events.territory.data();
    const uint32_t cell = (static_cast<uint32_t>(location.x) >> 11) + 16 * (static_cast<uint32_t>(location.y) >> 11);
    if (cells[cell].familiarity >= TERRITORY_FULL) {
        for (uint32_t i = 0; i < TERRITORY_CELLS; i++)
            cells[i].familiarity = static_cast<uint16_t>(cells[i].familiarity >> 2);
    } else {
        cells[cell].familiarity++;
    }
}

// A pregnancy moves on, and the mass follows from it, the height and the fat.
void universal_mass(const population &pop, being *local, uint16_t state)
{
    const int32_t extra = pregnancy_step(pop, local, static_cast<uint8_t>(state & 0xFF));
    const int32_t mass = extra + local->delta.height * 7000 / 65535 + universal_body_fat(local);
    local->delta.mass = static_cast<uint16_t>(mass);
}

} // namespace

void universal_cycle(const population &pop, being *local, const sight_reach *reach)
{
    universal_minute minute{};
    minute.nearest.local = local;
    minute.nearest.reach = reach;
    minute.nearest.opposite_sex_distance = NEAREST_NONE;
    minute.nearest.same_sex_distance = NEAREST_NONE;
    universal_ground(pop, local, minute);
    universal_swim_or_meet(pop, local, minute);
    universal_eat(pop, local, minute);
    universal_speed(local, minute);
    universal_wander(local, minute);
    universal_territory(local, minute.location);
    universal_mass(pop, local, minute.state);
}

void universal_cycle_pass(const population &pop, being *local, void *data)
{
    // Relies on the level set by universal_awake_pass, which must run first. A sleeper skips the
    // whole cycle and keeps its state, speed and mass.
    if (local->delta.awake != AWAKE_ASLEEP) {
        universal_cycle(pop, local, static_cast<const sight_reach *>(data));
    }
}

void universal_velocity_pass(const population &, being *local, void *)
{
    // Has no awake test, so sleeping beings are included.
    being_shift_velocity(local);
}
