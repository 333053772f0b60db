// From conception to death: the pregnancy's daily course, birth into the next
// free slot, the newborn's family links, carrying and suckling, and the birth
// and death lines written to standard output.
#pragma once

#include <cstdint>
#include <span>

struct being;
struct land_record;
struct population;
struct population_ops;

// Pregnancy limits in days after the date of conception.
constexpr uint32_t PREGNANCY_LAPSE_DAYS = 6; // cleared once today > conception + 6
constexpr uint32_t PREGNANCY_BIRTH_DAYS = 2; // birth possible from conception + 2
constexpr uint32_t PREGNANCY_CARRY_DAYS = 4; // carrying while today < conception + 4
constexpr uint32_t SUCKLING_DAYS = 14; // an infant suckles while younger
constexpr uint32_t NEWBORN_DAYS = 3; // a newborn counts as a mother's own

// Records the unborn child's genome, today's date, the father's name codes and
// the child's generation range in the mother (a genome none of living has);
// both parents' sex drives and goals clear.
void being_conceive(const population &pop, std::span<const being> living, being *mother, being *father);
// Once per awake cycle with the low byte of the new state: lapse, growth,
// birth (through pop's operations), carrying and suckling. Returns the extra
// mass for the mass update.
uint16_t pregnancy_step(const population &pop, being *local, uint8_t state);
// Whether local's pregnancy step may bring a birth today: a child conceived
// two days ago or more and not yet born. A conception of today never does.
bool pregnancy_may_give_birth(const being *local, uint32_t today);
// Whether local is young enough to suckle today, and then the mother it
// would suckle from among living (null: none). Both read only what a being
// is born with, which no minute changes.
bool pregnancy_suckling(const being *local, uint32_t today);
being *pregnancy_suckling_mother(std::span<being> living, const being *local);
// Enters the newborn into the graphs of its mother, father, grandparents and
// siblings, and them into its own; they are found through ops.
void family_link(const land_record *land, const population_ops &ops, being *mother, being *child);

// "*** Born: child (Mother: mother Father: father)\n" on standard output.
void birth_printout(being *child, being *mother);
// "*** Dead: name\n" on standard output.
void death_printout(being *local);
