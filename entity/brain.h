// The cellular brain of a being: two 32 x 32 x 32 byte layers (current, then
// previous) updated by a linear rule with three weights chosen by the awake
// state, and sixteen probes that couple brain cells to braincode bytes.
#pragma once

#include <cstdint>

struct being;
struct population;

constexpr uint8_t BRAIN_PROBE_INPUT = 0; // brain cell to braincode byte
constexpr uint8_t BRAIN_PROBE_OUTPUT = 1; // braincode byte to brain cell

// One update of the 65536-byte brain (current layer first) with weights a, b, c.
// Cells are updated in index order in place; the previous layer takes the old current one.
void brain_update(uint8_t *brain, int32_t a, int32_t b, int32_t c);
// One update with the weights of the being's awake state; nothing for the weights 0, 1024, 0.
void brain_cycle(being *local);
// How brain_cycle_beings runs its batches: the fastest the machine has
// (thirty-two lanes where it has AVX-512BW, sixteen where it has AVX2), one
// brain after another, or one vector width by name. All give the same bytes.
enum brain_form : uint8_t {
    BRAIN_FORM_FASTEST,
    BRAIN_FORM_PLAIN,
    BRAIN_FORM_AVX2,
    BRAIN_FORM_AVX512,
};
// Whether this build and this machine run form; a form that does not run is
// never used: brain_cycle_beings then runs the plain one.
bool brain_form_runs(brain_form form);
// Brains one batch of form takes at once on this machine (1 for the plain form).
uint32_t brain_form_lanes(brain_form form);
// brain_cycle for the count beings from first, several brains at a time: the
// same result as one brain_cycle each, in a fraction of the time: whole
// batches of the widest lanes, then the rest in the narrowest lanes that
// hold it, or on the plain path when one brain is left.
void brain_cycle_beings(being *first, uint32_t count, brain_form form);
// Keeps at least four probes of each type via probe 0, then advances and fires the sixteen probes
// against the braincode of the attended social entry.
void brain_probe_cycle(being *local);
// Per-being pass of the odd minutes: brain_cycle.
void brain_pass(const population &pop, being *local, void *data);
