#include "entity/create.h"

#include <cstring>

#include "entity/genetics.h"
#include "entity/immune.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"

namespace {

constexpr std::array<uint16_t, 6> BRAIN_STATE_START = {86, 501, 73, 171, 0, 146};
constexpr uint16_t SOCIAL_COORD_BASE = 16384;
constexpr uint16_t FIRST_HEIGHT = 2000;
constexpr uint16_t FIRST_MASS = 100;

// A family code from the low bytes of the pair: word 1 high, word 0 low.
uint16_t pair_code(const random_seed &pair)
{
    return uint16_t(((pair[1] & 255) << 8) | (pair[0] & 255));
}

// Compares both codes, so sharing only a first name or only a family is allowed. The record must
// not lie within living: it would match itself and every attempt would fail.
bool name_taken(std::span<const being> living, const being *local)
{
    uint16_t first = being_first_name_code(local);
    uint16_t family = being_family_name_code(local);
    for (const being &other : living)
        if (being_first_name_code(&other) == first && being_family_name_code(&other) == family)
            return true;
    return false;
}

// Two fills of 43 steps; the second replaces the first. Each step's three
// draws go to the next three bytes; the very last draw has no byte.
void braincode_fill(being *local)
{
    random_seed &pair = local->delta.random_seed;
    uint8_t *code = being_braincode(local);
    // The first fill leaves no bytes behind but still moves the pair on, so dropping it would
    // change the second.
    for (int32_t fill = 0; fill < 2; fill++) {
        for (uint32_t at = 0; at < 43 * 3; at += 3) {
            random_next3(pair);
            for (uint32_t k = 0; k < 3; k++) {
                // The draw comes before the bounds test so that the pair advances even when no
                // byte takes the value.
                uint16_t draw = random_next(pair);
                if (at + k < BRAINCODE_SIZE)
                    code[at + k] = uint8_t(draw);
            }
        }
    }
}

void brain_set_up(being *local)
{
    random_seed &pair = local->delta.random_seed;
    for (uint8_t &value : local->braindata.braincode_register) {
        random_next3(pair);
        value = uint8_t(random_next(pair));
    }
    for (brain_probe &probe : local->braindata.brainprobe) {
        random_next3(pair);
        // The lowest bit is inverted: an even draw gives type 1, an odd one type 0.
        probe.type = uint8_t(~random_next(pair) & 1);
        // The added 1 keeps the frequency within 1 to 16, never 0.
        probe.frequency = uint8_t((random_next(pair) & 15) + 1);
        random_next3(pair);
        probe.address = uint8_t(random_next(pair));
        probe.position = uint8_t(random_next(pair));
        random_next3(pair);
        probe.offset = uint8_t(random_next(pair));
        probe.state = 0;
    }
}

// Up to 20 random places; the first on dry land wins, the 20th wins regardless.
void place_on_land(const land_record *land, being *local)
{
    random_seed &pair = local->delta.random_seed;
    for (int32_t attempt = 1; attempt <= PLACEMENT_TRIES; attempt++) {
        uint16_t x = random_next(pair) & LOCATION_MASK;
        uint16_t y = random_next(pair) & LOCATION_MASK;
        local->delta.location = {x, y};
        if (attempt == PLACEMENT_TRIES || land_height(land, x >> 6, y >> 6) >= land_tide_level(land))
            return;
    }
}

void first_population_body(const land_record *land, std::span<const being> living, being *local)
{
    random_seed &pair = local->delta.random_seed;
    random_next3(pair);
    place_on_land(land, local);

    // Two imagined parents made on a second pair.
    random_seed parents{};
    genome mother{};
    genome father{};
    random_next3(pair);
    parents[0] = random_next(pair);
    random_next3(pair);
    random_next3(pair);
    parents[1] = random_next(pair);
    genetics_random(mother, parents, 0);
    random_next3(pair);
    parents[0] = random_next(pair);
    for (int32_t k = 0; k < 3; k++)
        random_next3(pair);
    parents[1] = random_next(pair);
    genetics_random(father, parents, 1);

    random_next3(pair);
    genetics_create(living, local->constant.genetics, mother, father, parents);
    being_set_names(living, local, 0, 0);

    uint16_t x = uint16_t((random_next(pair) & LOCATION_MASK) + SOCIAL_COORD_BASE);
    local->delta.social_coord_x = local->delta.social_coord_nx = x;
    uint16_t y = uint16_t((random_next(pair) & LOCATION_MASK) + SOCIAL_COORD_BASE);
    local->delta.social_coord_y = local->delta.social_coord_ny = y;

    local->constant.date_of_birth = 0;
    local->delta.stored_energy = BEING_START_ENERGY;
    local->delta.height = FIRST_HEIGHT;
    local->delta.mass = FIRST_MASS;
}

void newborn_body(const land_record *land, std::span<const being> living, being *local, const being *mother)
{
    random_seed &pair = local->delta.random_seed;
    local->delta.location = mother->delta.location;
    local->delta.direction_facing = mother->delta.direction_facing;
    random_next(pair);
    local->delta.social_coord_x = local->delta.social_coord_nx = mother->delta.social_coord_x;
    local->delta.social_coord_y = local->delta.social_coord_ny = mother->delta.social_coord_y;
    local->constant.genetics = mother->changes.fetal_genetics;
    local->delta.honor = mother->delta.honor;
    being_set_names(living, local, being_family_name_code(mother), mother->changes.father_name[1]);

    local->constant.date_of_birth = land_date(land);
    local->delta.stored_energy = BEING_START_ENERGY;
    random_next3(pair);
    local->delta.mass = uint16_t((pair[1] % 6900) + 100);
    local->delta.height = uint16_t((pair[0] % 63535) + 2000);
}

} // namespace

int32_t being_set_names(std::span<const being> living, being *local, uint16_t mother_family, uint16_t father_family)
{
    random_seed &pair = local->delta.random_seed;
    random_next3(pair);
    random_next3(pair);
    if (mother_family == 0 && father_family == 0) {
        mother_family = pair_code(pair);
        random_next3(pair);
        father_family = pair_code(pair);
    }
    // The mother's first part, then the father's first part.
    uint16_t candidate = uint16_t((mother_family & 255) | ((father_family & 255) << 8));
    for (int32_t attempts = 0; attempts < NAME_ATTEMPTS;) {
        random_next3(pair);
        uint16_t first = pair[0] & 255;
        // The parents' codes do not change inside the loop, so a match here or in the third test
        // redraws the family on every attempt. Without a match, only the first name varies between
        // attempts.
        if ((mother_family & 255) == (father_family >> 8)) {
            random_next3(pair);
            candidate = pair_code(pair);
        }
        // A first name has just 256 values, so one family can run out of free names. Halfway, at
        // attempt 1024, a new family is drawn and kept for the attempts that follow.
        if (attempts == NAME_ATTEMPTS / 2) {
            random_next3(pair);
            candidate = pair_code(pair);
        }
        if ((mother_family >> 8) == (father_family & 255)) {
            random_next3(pair);
            candidate = pair_code(pair);
        }
        // The name must be in the record before the check, since name_taken reads it from there.
        local->constant.first_name = first;
        being_set_family_name(local, uint8_t(candidate & 255), uint8_t(candidate >> 8));
        if (!name_taken(living, local))
            return 1;
        attempts++;
    }
    return 0;
}

int32_t being_init(error_log *log, const land_record *land, std::span<const being> living, being *local, being *mother,
                   random_seed *pair)
{
    std::memset(local, 0, sizeof(being));
    local->changes.learned_preference.fill(PREFERENCE_NEUTRAL);

    // The being's pair is still 0, 0 here: every immune system starts alike.
    immune_init(&local->immune_system, local->delta.random_seed);

    if (mother && !pair) {
        local->constant.generation_max = uint16_t(mother->changes.child_generation_max + 1);
        local->constant.generation_min = uint16_t(mother->changes.child_generation_min + 1);
    }

    random_seed &own = local->delta.random_seed;
    if (pair) {
        own = *pair;
        random_next3(own);
    } else if (mother) {
        random_next(mother->delta.random_seed);
        own = mother->delta.random_seed;
        random_next3(own);
        own[1] = mother->delta.random_seed[0];
        random_next3(own);
        own[1] = land_time(land);
    } else {
        std::memset(local, 0, sizeof(being));
        return error_report(log, "No correct being interface provided", "entity/create", __LINE__);
    }
    random_next3(own);
    random_next3(own);

    for (episodic_entry &entry : local->events.episodic)
        entry.affect = AFFECT_NEUTRAL;
    for (social_entry &entry : local->events.social) {
        entry.friend_foe = FRIEND_FOE_NEUTRAL;
        entry.entity_type = 0;
    }
    local->events.social[0].relationship = 1;

    braincode_fill(local);
    brain_set_up(local);
    local->delta.direction_facing = uint8_t(random_next(own));

    if (pair) {
        first_population_body(land, living, local);
    } else {
        newborn_body(land, living, local, mother);
    }

    local->delta.crowding = 1;
    local->braindata.brain_state = BRAIN_STATE_START;
    return 0;
}

uint32_t population_create(error_log *log, const land_record *land, std::span<being> slots, random_seed &pair,
                           uint32_t number, uint32_t maximum)
{
    random_next3(pair);
    uint32_t made = 0;
    while (made < number) {
        random_next3(pair);
        // Stop short of the last slot rather than count a being never made.
        if (made + 1 >= maximum || made >= slots.size())
            break;
        being *local = &slots[made];
        if (being_init(log, land, slots.first(made), local, nullptr, &pair) != 0) {
            std::memset(local, 0, sizeof(being));
            return made;
        }
        made++;
    }
    return made;
}
