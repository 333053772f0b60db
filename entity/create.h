// Bringing a being into existence, as one of the first population or as a
// newborn, and naming it so that no two living beings share a name.
// "living" below is the beings already in slots 0 ... index - 1; the record
// being filled is never one of them.
#pragma once

#include <cstdint>
#include <span>

#include "entity/being.h"

struct error_log;
struct land_record;

constexpr int32_t NAME_ATTEMPTS = 2048;
constexpr int32_t PLACEMENT_TRIES = 20;

// Fills the whole record. Exactly one of mother (a birth: her place, her
// fetal_genetics) and pair (the first population: a random dry place, random
// parents) is given; the pair advances, and so does a mother's own pair (one
// draw). With both, the pair wins. The land gives the dry places, the birth
// date and the clock a newborn's pair takes. 0, or -1 after a report when neither is.
[[nodiscard]] int32_t being_init(error_log *log, const land_record *land, std::span<const being> living, being *local,
                                 being *mother, random_seed *pair);

// Chooses first_name and family_name from the being's own pair, the family
// from the two parents' family codes (both 0: random ones). 1 when the name
// is unique among living, 0 when 2048 attempts failed (the last one stays).
int32_t being_set_names(std::span<const being> living, being *local, uint16_t mother_family, uint16_t father_family);

// Creates up to number beings into slots 0, 1, ... while a slot stays below
// maximum; returns how many were made. A failed slot is cleared.
uint32_t population_create(error_log *log, const land_record *land, std::span<being> slots, random_seed &pair,
                           uint32_t number, uint32_t maximum);
