// Conception, the course of a pregnancy, birth and the family links of a
// newborn, carrying and suckling, and the birth and death lines.
#include "entity/pregnancy.h"

#include <cassert>
#include <cstdio>

#include "entity/being.h"
#include "entity/create.h"
#include "entity/episodic.h"
#include "entity/genetics.h"
#include "entity/immune.h"
#include "entity/population.h"
#include "entity/social.h"
#include "land/time.h"

namespace {

// Drives a pregnancy from a stored date and genome. being_conceive writes both into the mother;
// after that pregnancy_step, run for each being in turn, compares the date with today and grows
// her mass, gives birth, or carries the newborn. Birth fills the slot after the live beings, links
// the family through the parents' social graphs, and only then has the container count the child.
// Infants run the same step and draw energy from a mother found by genome likeness. A zero date
// means no pregnancy, and a zero first genome word means the child is already born.
constexpr uint32_t PREGNANCY_GROWTH = 100; // extra mass per day before birth is possible
// Compared with a squared distance, so the reach is about 565 units.
constexpr uint32_t SUCKLE_RANGE = 320000;
constexpr uint16_t SUCKLE_FROM_ENERGY = 1280;
constexpr int32_t SUCKLE_ENERGY = 2;
constexpr int32_t MOTHER_MATCH_MIN = 48; // equal genome bits that mark the mother
constexpr uint32_t MOTHER_OLDER_DAYS = 30;

// The newborn (under three days) most like the being, or null.
being *young_relative(std::span<being> living, being *local, uint32_t today)
{
    being *best = nullptr;
    int32_t best_match = 0;
    for (being &candidate : living) {
        being *other = &candidate;
        // Unsigned subtraction, so a birth date after today wraps to a huge age and is skipped
        // too. A being born on day 10 counts on day 12 but no longer on day 13.
        if (today - other->constant.date_of_birth >= NEWBORN_DAYS) {
            continue;
        }
        const int32_t match = being_genetic_match(local->constant.genetics, other->constant.genetics, 2);
        // Strictly greater: a match of 0 does not qualify, and the earlier slot wins a tie.
        if (match > best_match) {
            best_match = match;
            best = other;
        }
    }
    return best;
}

// The female born more than 30 days earlier who shares most of the infant's genome, or null.
being *suckling_mother(std::span<being> living, const being *local)
{
    being *best = nullptr;
    int32_t best_match = MOTHER_MATCH_MIN;
    for (being &candidate : living) {
        being *other = &candidate;
        if (other == local || other->constant.date_of_birth + MOTHER_OLDER_DAYS >= local->constant.date_of_birth) {
            continue;
        }
        const int32_t match = being_genetic_match(local->constant.genetics, other->constant.genetics, 1);
        if (match > best_match) {
            best_match = match;
            best = other;
        }
    }
    return best;
}

void carry(const population &pop, being *local, being *young)
{
    uint16_t *slots = local->changes.inventory.data();
    if (!(slots[BODY_FRONT] & INVENTORY_CHILD) && !(slots[BODY_BACK] & INVENTORY_CHILD)) {
        slots[BODY_BACK] |= INVENTORY_CHILD;
        local->braindata.attention[ATTENTION_BODY] = BODY_BACK;
    }
    young->delta.location = local->delta.location;
    episodic_interaction(pop, local, young, EVENT_CARRIED, 600, 0);
    episodic_interaction(pop, young, local, EVENT_CARRIED_BY, 600, 0);
}

void give_birth(const population &pop, being *mother)
{
    assert(pop.ops != nullptr);
    const population_ops &ops = *pop.ops;
    being *child = ops.birth_slot(ops.owner);
    if (child == nullptr) {
        return; // the container is full; the pregnancy lapses later
    }
    if (mother->changes.fetal_genetics[0] == 0) {
        return; // this pregnancy's child is already born
    }
    if (being_init(pop.errors, pop.land, pop.living, child, mother, nullptr) != 0) {
        return;
    }
    // A genome always has bit 1 of word 0 set, so a zero word marks "born":
    // without it the mother would bear a twin of the same genome once her
    // newborn is three days old and the date is still kept.
    mother->changes.fetal_genetics = genome{};
    episodic_interaction(pop, mother, child, EVENT_BIRTH, 850, 0);
    family_link(pop.land, ops, mother, child);
    ops.birth_add(ops.owner, child, mother);
}

void suckle(const population &pop, std::span<being> living, being *local, uint8_t state)
{
    being *mother = suckling_mother(living, local);
    if (mother == nullptr) {
        return;
    }
    vector2 toward;
    being_location_delta(mother, local, &toward);
    being_face_vector(local, &toward);
    if (!(state & BEING_STATE_HUNGRY) || being_distance_squared(local, mother) >= SUCKLE_RANGE) {
        return;
    }
    uint16_t *slots = mother->changes.inventory.data();
    slots[BODY_BACK] &= static_cast<uint16_t>(~INVENTORY_CHILD);
    slots[BODY_FRONT] |= INVENTORY_CHILD;
    mother->braindata.attention[ATTENTION_BODY] = BODY_FRONT;
    slots[BODY_FRONT] &= static_cast<uint16_t>(~INVENTORY_GROOMED);
    if (mother->delta.stored_energy < SUCKLE_FROM_ENERGY) {
        return;
    }
    being_energy_delta(mother, -SUCKLE_ENERGY);
    being_energy_delta(local, SUCKLE_ENERGY);
    immune_pass_antibodies(&mother->immune_system, &local->immune_system);
    episodic_interaction(pop, mother, local, EVENT_SUCKLED, 500, 0);
    episodic_interaction(pop, local, mother, EVENT_SUCKLED_BY, 500, 0);
}

being *find_named(const population_ops &ops, const social_entry &entry)
{
    return ops.find_by_codes(ops.owner, entry.first_name[1], entry.family_name[1]);
}

// The parent's own mother (relationship 2) or father (3) from its graph.
being *grandparent(const population_ops &ops, const being *parent, uint8_t relationship)
{
    const int32_t index = social_find_relationship(parent, relationship);
    return index < 0 ? nullptr : find_named(ops, parent->events.social[index]);
}

void link_siblings(const land_record *land, const population_ops &ops, being *parent, being *child)
{
    const uint8_t child_male = being_female(child) ? 0 : 1;
    for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
        const social_entry &entry = parent->events.social[i];
        if (entry.relationship != RELATIONSHIP_DAUGHTER && entry.relationship != RELATIONSHIP_SON) {
            continue;
        }
        being *sibling = find_named(ops, entry);
        if (sibling == nullptr || sibling == child) {
            continue;
        }
        const uint8_t sibling_male = entry.relationship == RELATIONSHIP_SON ? 1 : 0;
        social_set_relationship(land, child, sibling, static_cast<uint8_t>(RELATIONSHIP_SISTER + sibling_male));
        social_set_relationship(land, sibling, child, static_cast<uint8_t>(RELATIONSHIP_SISTER + child_male));
    }
}

} // namespace

bool pregnancy_may_give_birth(const being *local, uint32_t today)
{
    const uint32_t conception = local->changes.date_of_conception;
    return conception != 0 && today > conception + 1 && local->changes.fetal_genetics[0] != 0;
}

bool pregnancy_suckling(const being *local, uint32_t today)
{
    return local->constant.date_of_birth + SUCKLING_DAYS > today;
}

being *pregnancy_suckling_mother(std::span<being> living, const being *local)
{
    return suckling_mother(living, local);
}

void being_conceive(const population &pop, std::span<const being> living, being *mother, being *father)
{
    genetics_create(living, mother->changes.fetal_genetics, mother->constant.genetics, father->constant.genetics,
                    mother->delta.random_seed);
    mother->changes.date_of_conception = land_date(pop.land);
    mother->changes.father_name[0] = being_first_name_code(father);
    mother->changes.father_name[1] = being_family_name_code(father);
    mother->changes.child_generation_min = mother->constant.generation_min < father->constant.generation_min
                                               ? mother->constant.generation_min
                                               : father->constant.generation_min;
    mother->changes.child_generation_max = mother->constant.generation_max > father->constant.generation_max
                                               ? mother->constant.generation_max
                                               : father->constant.generation_max;
    being_drive_clear(mother, DRIVE_SEX);
    being_drive_clear(father, DRIVE_SEX);
    mother->delta.goal[0] = GOAL_NONE;
    father->delta.goal[0] = GOAL_NONE;
}

uint16_t pregnancy_step(const population &pop, being *local, uint8_t state)
{
    const uint32_t today = land_date(pop.land);
    uint16_t mass = 0;
    bool carrying = false;

    // Read before the lapse: on the day the date is cleared a mother who has
    // not yet given birth still can, once, if nothing young holds her back.
    const uint32_t conception = local->changes.date_of_conception;
    if (conception != 0 && conception + PREGNANCY_LAPSE_DAYS < today) {
        local->changes.date_of_conception = 0;
    }
    if ((state & BEING_STATE_AWAKE) && !(state & BEING_STATE_SWIMMING)) {
        if (conception > 0) {
            if (today <= conception + 1) {
                // A conception dated after today (the clock restarts at a file load) adds nothing.
                mass = today > conception ? static_cast<uint16_t>((today - conception) * PREGNANCY_GROWTH) : 0;
            } else if (being *young = young_relative(pop.living, local, today); young != nullptr) {
                if (today < conception + PREGNANCY_CARRY_DAYS) {
                    carry(pop, local, young);
                    mass = young->delta.mass;
                    carrying = true;
                }
            } else {
                give_birth(pop, local);
            }
        }
        if (pregnancy_suckling(local, today)) {
            suckle(pop, pop.living, local, state);
        }
        if (carrying) {
            return mass;
        }
    }
    if (being_female(local)) {
        local->changes.inventory[BODY_FRONT] &= static_cast<uint16_t>(~INVENTORY_CHILD);
        local->changes.inventory[BODY_BACK] &= static_cast<uint16_t>(~INVENTORY_CHILD);
    }
    return mass;
}

void family_link(const land_record *land, const population_ops &ops, being *mother, being *child)
{
    being *relatives[6] = {};
    relatives[0] = mother;
    relatives[1] = ops.find_by_codes(ops.owner, mother->changes.father_name[0], mother->changes.father_name[1]);
    relatives[2] = grandparent(ops, mother, RELATIONSHIP_MOTHER);
    relatives[3] = grandparent(ops, mother, RELATIONSHIP_FATHER);
    if (relatives[1] != nullptr) {
        relatives[4] = grandparent(ops, relatives[1], RELATIONSHIP_MOTHER);
        relatives[5] = grandparent(ops, relatives[1], RELATIONSHIP_FATHER);
    }

    link_siblings(land, ops, mother, child);
    if (relatives[1] != nullptr) {
        link_siblings(land, ops, relatives[1], child);
    }

    constexpr uint8_t toward_child[6] = {RELATIONSHIP_DAUGHTER,      RELATIONSHIP_DAUGHTER,
                                         RELATIONSHIP_GRANDDAUGHTER, RELATIONSHIP_GRANDDAUGHTER,
                                         RELATIONSHIP_GRANDDAUGHTER, RELATIONSHIP_GRANDDAUGHTER};
    constexpr uint8_t toward_relative[6] = {RELATIONSHIP_MOTHER,
                                            RELATIONSHIP_MOTHER,
                                            RELATIONSHIP_MATERNAL_GRANDMOTHER,
                                            RELATIONSHIP_MATERNAL_GRANDMOTHER,
                                            RELATIONSHIP_PATERNAL_GRANDMOTHER,
                                            RELATIONSHIP_PATERNAL_GRANDMOTHER};
    const uint8_t child_male = being_female(child) ? 0 : 1;
    for (int32_t i = 0; i < 6; i++) {
        if (relatives[i] == nullptr) {
            continue;
        }
        social_set_relationship(land, relatives[i], child, static_cast<uint8_t>(toward_child[i] + child_male));
        social_set_relationship(land, child, relatives[i], static_cast<uint8_t>(toward_relative[i] + (i & 1)));
    }
}

// The father's name is built from the codes kept in the mother, so he need not be alive.
void birth_printout(being *child, being *mother)
{
    char child_name[BEING_NAME_SIZE];
    char mother_name[BEING_NAME_SIZE];
    char father_name[BEING_NAME_SIZE];
    being_name_text(child, child_name, sizeof child_name);
    being_name_text(mother, mother_name, sizeof mother_name);
    name_text_from_codes(mother->changes.father_name[0], mother->changes.father_name[1], father_name,
                         sizeof father_name);
    std::printf("*** Born: %s (Mother: %s Father: %s)\n", child_name, mother_name, father_name);
}

// Reads the name from the record, so call it before the slot is reused.
void death_printout(being *local)
{
    char name[BEING_NAME_SIZE];
    being_name_text(local, name, sizeof name);
    std::printf("*** Dead: %s\n", name);
}
