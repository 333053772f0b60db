// Social interactions of a being on dry land: finding the nearest visible
// beings, meeting them, grooming, fighting, chatting, attraction and mating.
// Each returns the macro state bits it adds to the acting being.
#pragma once

#include <cstdint>
#include <span>

struct being;
struct being_nearest;
struct population;

// The social pass, run by the universal cycle on dry land. speed is the slope
// speed value, returned scaled by the speed gene; velocity holds the being's
// speed at the start of the cycle and may be set (0 when grooming, the speed
// after a fight). state is the macro state so far; living are the live beings
// (local among them) it may meet. Returns the bits to add.
uint16_t interact_social(const population &pop, std::span<being> living, being *local, uint32_t *speed,
                         being_nearest *nearest, uint8_t *velocity, uint16_t state);

// 1 when local groomed other (distance squared, awake level of local,
// familiarity of other in local's graph), else 0.
int32_t interact_groom(const population &pop, being *local, being *other, uint32_t distance, uint8_t awake,
                       uint16_t familiarity);
// 0, 512 (Showing Force) or 1024 (Attacking). sex is local's two sex bits.
uint16_t interact_fight(const population &pop, being *local, being *other, uint32_t distance, uint32_t sex);
// 0 or 32 (Speaking); index is other's entry in local's social graph.
uint16_t interact_chat(const population &pop, being *local, being *other, int32_t index);
// Attraction toward other (of the other sex), with close contact and mating
// below squared distance 2000000; the child's genome must differ from those
// of living. Returns 0.
uint16_t interact_attraction(const population &pop, std::span<const being> living, being *local, being *other,
                             int32_t index, uint32_t distance);
// Conception, cleared drives and goals, and both partners' memories.
void interact_mate(const population &pop, std::span<const being> living, being *mother, being *father);

// Genes 0-15 of the interactions.
uint8_t interact_social_gene(const being *local);
uint8_t interact_groom_gene(const being *local);
uint8_t interact_aggression_gene(const being *local);
uint8_t interact_mating_gene(const being *local);
// Social drive above which a being makes contact:
// (social gene + learned_preference [13] / 16) >> 2.
int32_t interact_social_threshold(const being *local);
