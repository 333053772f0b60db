// Visiting the live beings (slots 0 .. being_count - 1, always in slot order)
// and finding them by name, name codes, position or order.
#pragma once

#include <cstdint>

#include "entity/population.h"

struct being;
struct Simulation;

// A per-being pass of the cycle; the passes return 0, -1 stops the rest of a chunk.
using group_pass = int32_t (*)(Simulation *group, being *local, void *data);
using being_pass = void (*)(being *local);
using being_pass_with = void (*)(being *local, void *data);

// Chunks of chunk beings; the count is read again before every chunk so births are visited.
void group_loop(Simulation *group, group_pass pass, uint32_t chunk);
// group_loop for the cycle's per-being steps: each call sees view (its
// operations for the births a step may make, the land, the events) with the
// live beings as they are at that moment.
void group_loop_population(Simulation *group, const population &view, population_pass pass, uint32_t chunk, void *data);
// The plain loop of the cycle: every live being, data passed through.
void group_loop_all(Simulation *group, group_pass pass, void *data);
void being_loop(being *first, uint32_t count, being_pass pass);
void being_loop_with(being *first, uint32_t count, being_pass_with pass, void *data);
// Every live being but skip; the count is read again after every call.
void group_loop_except(Simulation *group, const being *skip, group_pass pass, void *data);

// Selects the first being whose name contains text (any case; text is lowered in
// place, over at most size bytes). Reports "Ape not found" and keeps the selection otherwise.
void being_select_by_name(Simulation *group, char *text);
being *being_find_by_name(Simulation *group, char *text);
// The first live being of group whose name text hashes like text.
being *being_find_exact_name(Simulation *group, const char *text);
being *being_find_by_codes(Simulation *group, uint16_t first_code, uint16_t family_code);
// Slot of the being among the live ones, or -1.
int32_t being_index(const Simulation *group, const being *local);
void selection_next(Simulation *group);
void selection_previous(Simulation *group);
// 0 when the selection changed (or nothing is selected), 1 otherwise.
int32_t being_select_nearest(Simulation *group, int32_t tile_x, int32_t tile_y);
// The selected being's name, or "*** ALL APES DEAD ***"; text holds size bytes.
void selected_name_text(const Simulation *group, char *text, uint32_t size);
