#include "support/land.h"
#include "entity/genetics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace genetics_test {

namespace {

uint32_t locus_piece(uint32_t word, int32_t locus)
{
    return (((word >> (locus + 16)) & 3) << 2) | ((word >> locus) & 3);
}

} // namespace

TEST(GeneticsRandom, SexBitsFollowTheFlagAndThePairDecides)
{
    for (uint16_t seed = 1; seed < 40; seed++) {
        genome male{};
        genome female{};
        random_seed a{seed, uint16_t(seed * 7919)};
        random_seed b = a;
        genetics_random(male, a, 1);
        genetics_random(female, b, 0);
        EXPECT_EQ(male[0] & 3, SEX_MALE) << seed;
        EXPECT_EQ(female[0] & 3, SEX_FEMALE) << seed;
        // Same draws: only the sex bits can differ.
        EXPECT_EQ(male[0] & ~3u, female[0] & ~3u);
        EXPECT_EQ(male[3], female[3]);
        EXPECT_EQ(a, b);
    }
    genome one{};
    genome two{};
    random_seed a{1, 2};
    random_seed b{1, 3};
    genetics_random(one, a, 1);
    genetics_random(two, b, 1);
    EXPECT_NE(one, two);
}

TEST(GeneticsCreate, ChildSexBitsAreAlwaysWellFormed)
{
    // Parents with malformed low bits must not leak into the child's sex.
    const genome parents[] = {{0, 0, 0, 0}, {0xFFFFFFFFu, 1, 2, 3}, {0x00000001u, ~0u, 0, ~0u}};
    int females = 0;
    int males = 0;
    for (const genome &mother : parents) {
        for (const genome &father : parents) {
            for (uint16_t seed = 1; seed < 60; seed++) {
                random_seed pair{seed, uint16_t(seed ^ 0x5A5A)};
                genome child{};
                genetics_create(std::span<const being>(), child, mother, father, pair);
                EXPECT_TRUE(child[0] & 2) << seed;
                uint32_t sex = child[0] & 3;
                EXPECT_TRUE(sex == SEX_FEMALE || sex == SEX_MALE);
                (sex == SEX_FEMALE ? females : males)++;
            }
        }
    }
    EXPECT_GT(females, 100);
    EXPECT_GT(males, 100);
}

TEST(GeneticsCreate, WordZeroComesFromTheParentOfTheChildsSex)
{
    // All-A mother and all-G father: word 0 is derived from one of them
    // alone, and derivation keeps a word whose strands agree, barring rare changes.
    const genome mother{0, 0, 0, 0};
    const genome father{~0u, ~0u, ~0u, ~0u};
    int kept = 0;
    int children = 0;
    for (uint16_t seed = 1; seed < 300; seed++) {
        random_seed pair{seed, 777};
        genome child{};
        genetics_create(std::span<const being>(), child, mother, father, pair);
        uint32_t expected = (child[0] & 3) == SEX_FEMALE ? 0x00000003u : 0xFFFFFFFEu;
        children++;
        if (child[0] == expected)
            kept++;
    }
    EXPECT_GT(kept, children * 85 / 100);
}

TEST(GeneticsCreate, RepeatsUntilNoLivingBeingHasTheGenome)
{
    const genome mother{0x12345677u, 0x9ABCDEF0u, 0x0F0F0F0Fu, 0x33333333u};
    const genome father{0x76543212u, 0x0FEDCBA9u, 0xF0F0F0F0u, 0xCCCCCCCCu};
    random_seed start{4242, 17};

    random_seed pair = start;
    genome first{};
    genetics_create(std::span<const being>(), first, mother, father, pair);

    auto living = std::make_unique<being>();
    std::memset(living.get(), 0, sizeof(being));
    living->constant.genetics = first;
    pair = start;
    genome second{};
    genetics_create(std::span<const being>(living.get(), 1), second, mother, father, pair);
    EXPECT_NE(second, first);
    EXPECT_EQ(second[0] & 3, first[0] & 3); // the sex is kept across repeats

    // The same start and the same living beings give the same child.
    pair = start;
    genome again{};
    genetics_create(std::span<const being>(living.get(), 1), again, mother, father, pair);
    EXPECT_EQ(again, second);
}

TEST(GeneticsDerive, UnchangedLociKeepOrSwapTheirStrands)
{
    // Strand 0 all A, strand 1 all G: an unchanged locus is (G, A) or swapped (A, G).
    const uint32_t parent = 0xFFFF0000u;
    int clean = 0;
    int swapped_loci = 0;
    int kept_loci = 0;
    const int words = 400;
    for (uint16_t seed = 0; seed < words; seed++) {
        random_seed pair{uint16_t(seed * 31 + 1), uint16_t(seed)};
        uint32_t word = genetics_derive(parent, pair);
        bool all_unchanged = true;
        for (int32_t locus = 0; locus < 16; locus += 2) {
            uint32_t piece = locus_piece(word, locus);
            if (piece == 0xC)
                kept_loci++;
            else if (piece == 0x3)
                swapped_loci++;
            else
                all_unchanged = false;
        }
        if (all_unchanged)
            clean++;
    }
    // The pair generator favours small draws, so changes are a little more
    // common than 500 / 65536 suggests; a wrong threshold would make most words unclean.
    EXPECT_GT(clean, words * 70 / 100);
    // A swap happens on an odd draw: about half of the loci.
    EXPECT_GT(swapped_loci, words * 8 * 4 / 10);
    EXPECT_GT(kept_loci, words * 8 * 4 / 10);
}

TEST(GeneticsCrossover, TakesFourLociFromEachParent)
{
    // Mother all A on both strands, father all G: with rare changes on the
    // mother's side, about half of the loci are A-A, the father's mostly G
    // or a random base.
    int zero_loci = 0;
    const int words = 400;
    for (uint16_t seed = 0; seed < words; seed++) {
        random_seed pair{uint16_t(seed * 13 + 5), uint16_t(seed * 3)};
        uint32_t word = genetics_crossover(0, ~0u, pair);
        for (int32_t locus = 0; locus < 16; locus += 2)
            if (locus_piece(word, locus) == 0)
                zero_loci++;
    }
    // Four mother loci per word, plus a few father loci drawn as A-A.
    EXPECT_GT(zero_loci, words * 4 * 95 / 100);
    EXPECT_LT(zero_loci, words * 5);

    random_seed a{9, 9};
    random_seed b{9, 9};
    EXPECT_EQ(genetics_crossover(0x1234, 0x5678, a), genetics_crossover(0x1234, 0x5678, b));
    EXPECT_EQ(a, b);
}

} // namespace genetics_test
