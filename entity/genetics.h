// Making genomes: random ones for the first population's imagined parents,
// and a child's from a mother's and a father's. Every draw is on the pair
// passed in, so a genome follows from that pair alone.
#pragma once

#include <cstdint>
#include <span>

#include "entity/being.h"

// A random genome from pair; sex bits 2 with male set, else 3.
void genetics_random(genome &genetics, random_seed &pair, int32_t male);

// One child word from a mother word and a father word (four loci from each).
uint32_t genetics_crossover(uint32_t mother, uint32_t father, random_seed &pair);

// One child word from a single parent word, with rare mutation.
uint32_t genetics_derive(uint32_t parent, random_seed &pair);

// Fills child from the parents: words 1-3 by crossover, word 0 derived from
// the parent of the child's sex, then a chance of a copy mutation. Repeats
// (keeping the sex) until no being of living differs in no word.
void genetics_create(std::span<const being> living, genome &child, const genome &mother, const genome &father,
                     random_seed &pair);
