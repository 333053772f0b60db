// The invariants of the container that every cycle keeps, checked in one
// place. Builds with QUILLMOOR_VALIDATE check them after every cycle; a world
// file is held to them before it is written and when it is opened.
#pragma once

#include <cstddef>
#include <cstdint>

struct Simulation;
struct error_log;

// 0 when group holds: at most being_max (and 256) live beings; each with
// energy above 0, a location on the island, an awake level of 0-2, social
// entry 0 for itself, only beings (entity type 0) of known relationships in
// its graph, at most 16 features to an entry and only known kinds of
// memories; crowding 1-3, speeds (all ten) of 0-39 and only known activity
// bits; a selection that is a live being or none; recent deaths within their
// count. A being loaded from a packed file has an empty entry 0 instead and
// is not held to the crowding, speeds and activities, which the file sets.
// Otherwise -1 after reporting the first broken invariant, with the slot and
// the field ("Invariant broken: slot 3: delta.velocity[0] is 255, outside 0-39").
[[nodiscard]] int32_t sim_validate(error_log *log, const Simulation *group);

// The first broken invariant as sim_validate words it, without "Invariant
// broken: ", in text (size bytes); false, text untouched, when all hold.
bool sim_validate_broken(const Simulation *group, char *text, size_t size);

// The end of a cycle in a validating build: stops the process on a broken
// invariant, since every later result would build on it.
void sim_validate_cycle(const Simulation *group);
