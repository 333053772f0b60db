// The many-lane brain update, once for every vector width. Included only by
// the units built for one instruction set each (brain_avx2.cpp,
// brain_avx512.cpp): everything here lies in an unnamed namespace, so each of
// them keeps its own copy built for its own target and the linker never
// picks one unit's copy for another's callers.
//
// A unit gives the kernel a record of operations on its vector of WIDTH
// 16-bit words (one lane a brain); the byte transposition below is AVX2
// either way, eight brains at a time, and every wider machine has AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "entity/brain_lane.h"

#if !defined(__AVX2__)
#error "the brain kernel is built with AVX2 enabled"
#endif

namespace {

constexpr uint32_t KERNEL_LAYER = BRAIN_LANE_LAYER;
constexpr uint32_t KERNEL_ROW = 32;
constexpr uint32_t KERNEL_PLANE = 1024;
constexpr uint32_t KERNEL_MASK = KERNEL_LAYER - 1;
constexpr uint32_t KERNEL_PLANES = KERNEL_LAYER / KERNEL_PLANE;
constexpr uint32_t KERNEL_ROWS = KERNEL_LAYER / KERNEL_ROW;
constexpr uint32_t KERNEL_GROUP = 8; // brains one transposition handles

// WIDTH brains side by side, one 16-bit word of each per cell (cell i at
// words WIDTH i .. WIDTH i + WIDTH - 1, brain l at word l): the rule then
// runs in its own in-place order for all of them at once, and every
// neighbour it reads is one plain load, which the add or multiply takes as
// its operand. Cells are widened once on the way in and packed once on the
// way out; the previous layer, read once a cell, stays in bytes. Lanes past
// count hold zeros and are never copied out.
//
// The rule wants bits 10..17 of y = a s + (b + c) w - c p, the sum of six
// neighbours s at most 1530. With every weight k split as 4 k1 + k2 (k2 below
// 4), y >> 2 is k1-terms + ((k2-terms) >> 2), and its low 16 bits hold the
// wanted byte on top: the whole rule runs exactly in 16-bit lanes.
//
// Each cell is worked out in two parts. Everything but the term of the cell
// before reads only cells already stored, so it does not wait for the serial
// chain, and the processor runs it for the next cells while the chain works.
// The chain then adds the cell before, which it multiplies once by each part
// of a: that product, two adds and two shifts are all a cell waits for. The
// chain's length is the same at any width, so a wider vector is more brains
// for the same time, until the work beside the chain fills the machine.

// One step of the byte transposition network on two blocks of sixteen cells
// at once (one in each 128-bit half): three steps take eight lanes of
// sixteen cells to sixteen cells of eight lanes, four steps take them back.
inline void kernel_shuffle_step(__m256i *v)
{
    __m256i w[KERNEL_GROUP];
    for (uint32_t m = 0; m < KERNEL_GROUP / 2; m++) {
        w[2 * m] = _mm256_unpacklo_epi8(v[m], v[m + KERNEL_GROUP / 2]);
        w[2 * m + 1] = _mm256_unpackhi_epi8(v[m], v[m + KERNEL_GROUP / 2]);
    }
    for (uint32_t m = 0; m < KERNEL_GROUP; m++)
        v[m] = w[m];
}

// The 32 cells of the row from index start of one layer of the eight lanes
// from group, interleaved in v: each half of v[k] holds two cells, cells 2 k,
// 2 k + 1 and 16 + 2 k, 17 + 2 k.
inline void kernel_interleave(const brain_lane *lanes, uint32_t count, uint32_t group, bool previous, uint32_t start,
                              __m256i *v)
{
    for (uint32_t k = 0; k < KERNEL_GROUP; k++) {
        const uint32_t lane = group + k;
        const uint8_t *layer = lane < count ? (previous ? lanes[lane].previous : lanes[lane].current) : nullptr;
        v[k] = layer != nullptr ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(layer + start))
                                : _mm256_setzero_si256();
    }
    for (uint32_t step = 0; step < 3; step++)
        kernel_shuffle_step(v);
}

template <typename OPS> struct brain_kernel {
    static constexpr uint32_t WIDTH = OPS::WIDTH;
    static constexpr uint32_t GROUPS = WIDTH / KERNEL_GROUP;
    static_assert(WIDTH % KERNEL_GROUP == 0 && WIDTH <= BRAIN_LANES_MAX);
    using vec = typename OPS::vec;

    struct weights {
        vec a_high, bc_high, c_high; // weight >> 2, modulo 2^16
        vec a_low, bc_low, c_low; // weight & 3
    };

    // Where the cells of a row lie in the interleaved layer.
    struct row_view {
        uint16_t *self; // the row itself; its next cells follow directly
        const uint16_t *below; // as updated
        const uint16_t *up;
        const uint16_t *back; // as updated
        const uint16_t *front;
        const uint8_t *previous; // the row's cells of the previous layers, interleaved
    };

    static constexpr uint32_t PLANE_WORDS = KERNEL_PLANE * WIDTH;
    static constexpr uint32_t ROW_WORDS = KERNEL_ROW * WIDTH;
    // A plane and one cell more (the first cell of the plane after it, which
    // the plane's last cell has as its next), padded to whole lines.
    static constexpr uint32_t SLOT_WORDS = PLANE_WORDS + 4 * WIDTH;

    // The interleaved planes an update needs at once: the plane being
    // updated, the one before (already updated) and the one after (not yet),
    // plane 0 as updated (the last plane sees it through the wrap) and the
    // last plane as it was (the first plane sees that through the wrap).
    // Planes 1 .. 31 take turns in three slots. The rest of the layers stays
    // in the beings' records, so an update reads and writes each of their
    // bytes once.
    struct planes {
        alignas(64) uint16_t first[SLOT_WORDS];
        alignas(64) uint16_t last_before[SLOT_WORDS];
        alignas(64) uint16_t ring[3][SLOT_WORDS];

        // Plane z (0 .. 31) in its slot; -1 is the last plane as it was.
        uint16_t *at(int32_t z)
        {
            if (z < 0)
                return last_before;
            if (z == 0)
                return first;
            return ring[z % 3];
        }
    };

    // The previous layer of a row, in bytes, interleaved.
    static void gather_bytes(const brain_lane *lanes, uint32_t count, uint32_t start, uint8_t *out)
    {
        for (uint32_t g = 0; g < GROUPS; g++) {
            __m256i v[KERNEL_GROUP];
            kernel_interleave(lanes, count, g * KERNEL_GROUP, true, start, v);
            for (uint32_t k = 0; k < KERNEL_GROUP; k++) {
                const __m128i low = _mm256_castsi256_si128(v[k]);
                const __m128i high = _mm256_extracti128_si256(v[k], 1);
                uint8_t *at = out + g * KERNEL_GROUP;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(at + (2 * k) * WIDTH), low);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(at + (2 * k + 1) * WIDTH), _mm_unpackhi_epi64(low, low));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(at + (16 + 2 * k) * WIDTH), high);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(at + (17 + 2 * k) * WIDTH),
                                 _mm_unpackhi_epi64(high, high));
            }
        }
    }

    static void gather(const brain_lane *lanes, uint32_t count, uint32_t start, uint16_t *out)
    {
        for (uint32_t g = 0; g < GROUPS; g++) {
            __m256i v[KERNEL_GROUP];
            kernel_interleave(lanes, count, g * KERNEL_GROUP, false, start, v);
            uint16_t *at = out + g * KERNEL_GROUP;
            const auto put = [at](uint32_t cell, __m128i bytes) {
                const __m256i words = _mm256_cvtepu8_epi16(bytes);
                _mm_store_si128(reinterpret_cast<__m128i *>(at + cell * WIDTH), _mm256_castsi256_si128(words));
                _mm_store_si128(reinterpret_cast<__m128i *>(at + (cell + 1) * WIDTH),
                                _mm256_extracti128_si256(words, 1));
            };
            for (uint32_t k = 0; k < KERNEL_GROUP; k++) {
                put(2 * k, _mm256_castsi256_si128(v[k]));
                put(16 + 2 * k, _mm256_extracti128_si256(v[k], 1));
            }
        }
    }

    // The 32 interleaved cells at in, back to the row from index start of
    // each lane's current layer, whose old cells become the previous layer first.
    static void scatter(const uint16_t *in, const brain_lane *lanes, uint32_t count, uint32_t start)
    {
        for (uint32_t g = 0; g < GROUPS && g * KERNEL_GROUP < count; g++) {
            const uint16_t *at = in + g * KERNEL_GROUP;
            const auto pair = [at](uint32_t i) {
                return _mm_packus_epi16(_mm_load_si128(reinterpret_cast<const __m128i *>(at + i * WIDTH)),
                                        _mm_load_si128(reinterpret_cast<const __m128i *>(at + (i + 1) * WIDTH)));
            };
            __m256i v[KERNEL_GROUP];
            for (uint32_t k = 0; k < KERNEL_GROUP; k++)
                v[k] = _mm256_set_m128i(pair(16 + 2 * k), pair(2 * k));
            for (uint32_t step = 0; step < 4; step++)
                kernel_shuffle_step(v);
            for (uint32_t k = 0; k < KERNEL_GROUP && g * KERNEL_GROUP + k < count; k++) {
                const brain_lane &lane = lanes[g * KERNEL_GROUP + k];
                auto *now = reinterpret_cast<__m256i *>(lane.current + start);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(lane.previous + start), _mm256_loadu_si256(now));
                _mm256_storeu_si256(now, v[k]);
            }
        }
    }

    // Cell x of a row, given the cell before as updated.
    [[gnu::always_inline]] static inline vec cell(const row_view &row, uint32_t x, vec before, const weights &k)
    {
        const uint32_t at = x * WIDTH;
        vec sum = OPS::add(OPS::load(row.below + at), OPS::load(row.self + at + WIDTH));
        sum = OPS::add(sum, OPS::load(row.up + at));
        sum = OPS::add(sum, OPS::load(row.back + at));
        sum = OPS::add(sum, OPS::load(row.front + at));
        const vec self = OPS::load(row.self + at);
        const vec old = OPS::widen(row.previous + at);
        // With m = a sum + (b + c) self - c previous, low + 4 high = m modulo
        // 2^18. low, with the cell before's term added, is at most
        // 3 * 1530 + 3 * 255 and at least -3 * 255: exact in 16 bits, and its
        // arithmetic shift is the carry into high.
        vec low = OPS::sub(OPS::add(OPS::mul(k.a_low, sum), OPS::mul(k.bc_low, self)), OPS::mul(k.c_low, old));
        vec high = OPS::sub(OPS::add(OPS::mul(k.a_high, sum), OPS::mul(k.bc_high, self)), OPS::mul(k.c_high, old));
        // The serial chain. Kept apart from the rest, or the compiler folds
        // the cell before into sum, or adds high last, and the chain waits longer.
        OPS::fence(low);
        OPS::fence(high);
        low = OPS::shift_signed(OPS::add(low, OPS::mul(k.a_low, before)));
        high = OPS::add(high, OPS::mul(k.a_high, before));
        OPS::fence(high);
        const vec value = OPS::top(OPS::add(high, low));
        OPS::store(row.self + at, value);
        return value;
    }

    static void plane_gather(const brain_lane *lanes, uint32_t count, uint32_t z, uint16_t *plane)
    {
        for (uint32_t y = 0; y < KERNEL_PLANE / KERNEL_ROW; y++)
            gather(lanes, count, z * KERNEL_PLANE + y * KERNEL_ROW, plane + y * ROW_WORDS);
    }

    static void plane_scatter(const uint16_t *plane, const brain_lane *lanes, uint32_t count, uint32_t z)
    {
        for (uint32_t y = 0; y < KERNEL_PLANE / KERNEL_ROW; y++)
            scatter(plane + y * ROW_WORDS, lanes, count, z * KERNEL_PLANE + y * KERNEL_ROW);
    }

    // Where the cells of global row r lie, with the neighbours the in-place
    // order gives them.
    static row_view row_of(planes &p, const uint8_t *previous, uint32_t r)
    {
        const int32_t z = static_cast<int32_t>(r / KERNEL_ROW);
        const uint32_t y = r % KERNEL_ROW;
        uint16_t *self = p.at(z);
        uint16_t *after = z + 1 < static_cast<int32_t>(KERNEL_PLANES) ? p.at(z + 1) : p.first;
        row_view row;
        row.self = self + y * ROW_WORDS;
        row.below = y > 0 ? row.self - ROW_WORDS : p.at(z - 1) + (KERNEL_ROW - 1) * ROW_WORDS;
        row.up = y + 1 < KERNEL_ROW ? row.self + ROW_WORDS : after;
        row.back = p.at(z - 1) + y * ROW_WORDS;
        row.front = after + y * ROW_WORDS;
        row.previous = previous;
        return row;
    }

    static void update_lanes(const brain_lane *lanes, uint32_t count, const weights &k, planes &p)
    {
        constexpr size_t CELL_BYTES = WIDTH * sizeof(uint16_t);
        plane_gather(lanes, count, KERNEL_PLANES - 1, p.last_before);
        plane_gather(lanes, count, 0, p.first);
        plane_gather(lanes, count, 1, p.at(1));
        std::memcpy(p.first + PLANE_WORDS, p.at(1), CELL_BYTES);

        alignas(64) uint8_t previous[KERNEL_ROW * WIDTH];
        // Cell 0 sees the last cell before it is updated.
        vec before = OPS::load(p.last_before + PLANE_WORDS - WIDTH);
        for (uint32_t r = 0; r < KERNEL_ROWS; r++) {
            if (r > 0 && r % KERNEL_ROW == 0) {
                // Row r starts plane z: the plane after it comes in where the
                // one two before it, no longer read, leaves.
                const int32_t z = static_cast<int32_t>(r / KERNEL_ROW);
                if (z + 1 < static_cast<int32_t>(KERNEL_PLANES)) {
                    if (z >= 3)
                        plane_scatter(p.at(z - 2), lanes, count, static_cast<uint32_t>(z - 2));
                    plane_gather(lanes, count, static_cast<uint32_t>(z + 1), p.at(z + 1));
                    std::memcpy(p.at(z) + PLANE_WORDS, p.at(z + 1), CELL_BYTES);
                    if (z + 1 == static_cast<int32_t>(KERNEL_PLANES) - 1)
                        std::memcpy(p.at(z + 1) + PLANE_WORDS, p.first, CELL_BYTES);
                }
            }
            // The lanes' layers are far apart: ask for the lines a few rows
            // on early, or each gather waits for a miss a lane at once.
            const uint32_t line = (r % KERNEL_ROW) * 64;
            for (uint32_t lane = 0; lane < count; lane++) {
                if ((r & 1) == 0)
                    _mm_prefetch(
                        reinterpret_cast<const char *>(lanes[lane].previous + ((r * KERNEL_ROW + 512) & KERNEL_MASK)),
                        _MM_HINT_T0);
                if (line < KERNEL_PLANE)
                    _mm_prefetch(
                        reinterpret_cast<const char *>(lanes[lane].current +
                                                       (((r / KERNEL_ROW + 2) * KERNEL_PLANE + line) & KERNEL_MASK)),
                        _MM_HINT_T0);
            }
            gather_bytes(lanes, count, r * KERNEL_ROW, previous);
            const row_view row = row_of(p, previous, r);
            for (uint32_t x = 0; x < KERNEL_ROW; x++)
                before = cell(row, x, before, k);
        }
        for (uint32_t z = KERNEL_PLANES - 3; z < KERNEL_PLANES; z++)
            plane_scatter(p.at(static_cast<int32_t>(z)), lanes, count, z);
        plane_scatter(p.first, lanes, count, 0);
    }

    // Up to WIDTH brains, on planes of the caller's (large: WIDTH * 10 KB).
    static void update(const brain_lane *lanes, uint32_t count, planes &p)
    {
        alignas(64) uint16_t weight[6][WIDTH] = {};
        for (uint32_t lane = 0; lane < count && lane < WIDTH; lane++) {
            // The lanes hold the weights scaled by 2^14.
            const uint32_t plain[3] = {lanes[lane].a >> 14, lanes[lane].bc >> 14, lanes[lane].c >> 14};
            for (uint32_t j = 0; j < 3; j++) {
                weight[j][lane] = static_cast<uint16_t>(plain[j] >> 2);
                weight[3 + j][lane] = static_cast<uint16_t>(plain[j] & 3);
            }
        }
        const weights k{OPS::load(weight[0]), OPS::load(weight[1]), OPS::load(weight[2]),
                        OPS::load(weight[3]), OPS::load(weight[4]), OPS::load(weight[5])};
        update_lanes(lanes, count < WIDTH ? count : WIDTH, k, p);
    }
};

} // namespace
