// The immune system of a being: up to eight pathogens (antigens) and sixteen
// antibody kinds, each a count and an 8-bit shape, driven by the record's own
// seed pair so that infections never disturb the being's other draws.
// Counts saturate at 0 and 255; a pathogen slot with count 0 is free.
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/math.h"

struct being;
struct immune_record;
struct population;

// Contact modes; a pathogen passes only through a contact equal to its route (shape & 7).
constexpr int32_t IMMUNE_CONTACT_MEET = 0;
constexpr int32_t IMMUNE_CONTACT_MATE = 2; // close contact with the other sex
constexpr int32_t IMMUNE_CONTACT_GROOM = 3;

// At birth: copies seed into the immune seed, then draws 8 antigen and 16 antibody shapes, all counts 0.
void immune_init(immune_record *immune, const random_seed &seed);
// One round of decay, mutation, recognition and illness with response strength 1-4 and
// the being's stored energy; returns the energy the illness costs (0-31).
int32_t immune_response(immune_record *immune, int32_t strength, int32_t energy);
// Eating food of kind food_kind (0-255) may bring a pathogen of route (food_kind + 4) & 7.
void immune_food_exposure(immune_record *immune, int32_t food_kind);
// One direction of a contact of the given mode: may breed a pathogen in source and pass one on.
void immune_contact(immune_record *source, immune_record *destination, int32_t mode);
// The child's antibody counts and shapes become the mother's (suckling).
void immune_pass_antibodies(const immune_record *mother, immune_record *child);
// 2 when honor >= 250, else (honor >> 6) + 1.
int32_t immune_response_strength(const being *local);
// Per-being pass right after the awake check: pays the immune cost, runs the brain
// probes and puts a being of awake level 0 to sleep (macro state 0, fatigue 0).
void immune_pass(const population &pop, being *local, void *data);
// immune_pass for beings first .. end - 1 of living.
void immune_beings(std::span<being> living, uint32_t first, uint32_t end);
