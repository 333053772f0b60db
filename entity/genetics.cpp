#include "entity/genetics.h"

namespace {

// A repeat is practically never needed; the cap only guards against a pair
// that keeps producing a genome already alive.
constexpr int32_t GENETICS_UNIQUE_REPEATS = 4096;

// Strand-1 base << 16 | strand-0 base, ready to shift to a locus.
struct piece {
    uint32_t strand0;
    uint32_t strand1;
};

// The change (or the strand swap) of one locus read from source.
piece genetics_piece(uint32_t source, int32_t locus, uint16_t threshold, random_seed &pair)
{
    uint32_t base0 = (source >> locus) & 3;
    uint32_t base1 = (source >> (locus + 16)) & 3;
    random_next3(pair);
    piece out{base0, base1};
    if (random_next(pair) < threshold) {
        switch (random_next(pair) & 7) {
        case 0:
            out.strand1 = base0;
            out.strand0 = random_next(pair) & 3;
            break;
        case 1:
            out.strand1 = random_next(pair) & 3;
            out.strand0 = base1;
            break;
        case 2:
            out.strand1 = base1;
            out.strand0 = base1;
            break;
        case 3:
            out.strand1 = base0;
            out.strand0 = base0;
            break;
        default:
            random_next3(pair);
            out.strand1 = random_next(pair) & 3;
            out.strand0 = random_next(pair) & 3;
            break;
        }
    } else if (random_next(pair) & 1) {
        out.strand0 = base1;
        out.strand1 = base0;
    }
    return out;
}

uint32_t piece_at(piece p, int32_t locus)
{
    return (p.strand1 << (locus + 16)) | (p.strand0 << locus);
}

int32_t back_step(random_seed &pair)
{
    if (random_next(pair) < 200)
        return (random_next(pair) >> 12) & 14;
    return 16;
}

bool genome_alive(std::span<const being> living, const genome &child)
{
    for (const being &other : living)
        if (other.constant.genetics == child)
            return true;
    return false;
}

} // namespace

void genetics_random(genome &genetics, random_seed &pair, int32_t male)
{
    random_next3(pair);
    for (uint32_t word = 0; word < GENETICS_WORDS; word++) {
        uint32_t value = 0;
        for (uint32_t bit = 0; bit < 32; bit++)
            if (random_next(pair) & 1)
                value |= 1u << bit;
        genetics[word] = value;
    }
    genetics[0] = (genetics[0] & ~1u) | (male ? SEX_MALE : SEX_FEMALE);
}

uint32_t genetics_crossover(uint32_t mother, uint32_t father, random_seed &pair)
{
    int32_t p = int32_t((random_next(pair) >> 12) & 14) - 8;
    int32_t back = back_step(pair);
    uint32_t result = 0;
    for (int32_t step = 0; step < 16; step += 2) {
        if (step == back)
            p -= 2;
        if (p < 0)
            p += 16;
        if (p > 15)
            p -= 16;
        bool from_father = step < 8;
        piece change = genetics_piece(from_father ? father : mother, p, from_father ? 25000 : 500, pair);
        result |= piece_at(change, p);
        p += 2;
    }
    return result;
}

uint32_t genetics_derive(uint32_t parent, random_seed &pair)
{
    int32_t back = back_step(pair);
    int32_t p = 0;
    uint32_t result = 0;
    for (int32_t step = 0; step < 16; step += 2) {
        if (step == back) {
            p -= 2;
            if (p < 0)
                p += 16;
        }
        int32_t locus = p > 15 ? p - 16 : p;
        result |= piece_at(genetics_piece(parent, locus, 500, pair), locus);
        p = locus + 2;
    }
    return result;
}

void genetics_create(std::span<const being> living, genome &child, const genome &mother, const genome &father,
                     random_seed &pair)
{
    random_next3(pair);
    uint32_t sex = (random_next(pair) & 1) | 2;
    const genome &same_sex = sex == SEX_FEMALE ? mother : father;
    for (int32_t repeat = 0; repeat < GENETICS_UNIQUE_REPEATS; repeat++) {
        random_next3(pair);
        for (uint32_t k = 1; k < GENETICS_WORDS; k++)
            child[k] = genetics_crossover(mother[k], father[k], pair);
        child[0] = genetics_derive(same_sex[0], pair);

        // Copy mutation: a short run of bits copied from one word into another.
        random_next3(pair);
        if (random_next(pair) < 200) {
            uint16_t r2 = random_next(pair);
            uint16_t r3 = random_next(pair);
            bool down = (r2 >> 13) & 1;
            uint32_t target = (r3 >> 7) & 3;
            uint32_t source = (r3 >> 5) & 3;
            uint32_t t0 = r3 & 31;
            uint32_t s0 = uint32_t(r2 >> 8);
            random_next3(pair);
            for (uint32_t n = 0; n < (random_next(pair) & 15u); n++) {
                uint32_t t = (down ? t0 - n : t0 + n) & 31;
                uint32_t s = (s0 + n) & 31;
                child[target] &= ~(1u << t);
                if ((child[source] >> s) & 1)
                    child[target] |= 1u << t;
            }
        }
        child[0] = (child[0] & ~1u) | sex;
        if (!genome_alive(living, child))
            return;
    }
}
