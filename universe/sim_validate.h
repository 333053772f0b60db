// The invariants of the container that every cycle keeps, checked in one
// place. Builds with QUILLMOOR_VALIDATE check them after every cycle.
#pragma once

#include <cstdint>

struct Simulation;
struct error_log;

// 0 when group holds: at most being_max (and 256) live beings, each with
// energy above 0, a location on the island, social entry 0 for itself and
// crowding 1-3, no two live beings with the same genome, a selection that is
// a live being or none, and recent deaths within their count. A being loaded
// from a file has an empty entry 0 instead and is held only to what a file
// cannot break: its energy and location. Otherwise -1 after reporting the
// first broken invariant with its slot.
[[nodiscard]] int32_t sim_validate(error_log *log, const Simulation *group);

// The end of a cycle in a validating build: stops the process on a broken
// invariant, since every later result would build on it.
void sim_validate_cycle(const Simulation *group);
