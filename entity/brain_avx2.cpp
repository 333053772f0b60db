// The eight-lane brain update. This whole unit is built for AVX2 and is
// entered only through brain_update_eight, whose arguments are plain, so no
// vector is ever passed to or from code built for another target.
//
// It uses no inline function or template from another header (the
// intrinsics are the compiler's own): a copy of one built here for AVX2
// could be the copy the linker keeps for every caller.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "entity/brain_lane.h"

#if !defined(__AVX2__)
#error "this unit is built with AVX2 enabled"
#endif

namespace {

constexpr uint32_t BRAIN_LAYER = BRAIN_LANE_LAYER;
constexpr uint32_t BRAIN_ROW = 32;
constexpr uint32_t BRAIN_PLANE = 1024;
constexpr uint32_t BRAIN_MASK = BRAIN_LAYER - 1;
static_assert(BRAIN_BATCH == 8, "one byte of each of eight brains makes a cell of 64 bits");

// Eight brains side by side, one 16-bit word of each per cell (cell i at
// words 8 i .. 8 i + 7): the rule then runs in its own in-place order for
// all of them at once, and every neighbour it reads is one plain load, which
// the add or multiply takes as its operand. Cells are widened once on the
// way in and packed once on the way out; the previous layer, read once a
// cell, stays in bytes. Lanes past count hold zeros and are never copied out.
//
// The rule wants bits 10..17 of y = a s + (b + c) w - c p, the sum of six
// neighbours s at most 1530. With every weight k split as 4 k1 + k2 (k2 below
// 4), y >> 2 is k1-terms + ((k2-terms) >> 2), and its low 16 bits hold the
// wanted byte on top: the whole rule runs exactly in 16-bit lanes, where the
// eight brains of one cell fill one 128-bit register.
//
// Each cell is worked out in two parts. Everything but the term of the cell
// before reads only cells already stored, so it does not wait for the
// serial chain, and the processor runs it for the next cells while the
// chain works. The chain then adds the cell before, which it multiplies
// once by each part of a: that product, two adds and two shifts are all a
// cell waits for.

// One step of the byte transposition network on two blocks of sixteen cells
// at once (one in each 128-bit half): three steps take eight lanes of
// sixteen cells to sixteen cells of eight lanes, four steps take them back.
inline void brain_shuffle_step(__m256i *v)
{
    __m256i w[BRAIN_BATCH];
    for (uint32_t m = 0; m < BRAIN_BATCH / 2; m++) {
        w[2 * m] = _mm256_unpacklo_epi8(v[m], v[m + BRAIN_BATCH / 2]);
        w[2 * m + 1] = _mm256_unpackhi_epi8(v[m], v[m + BRAIN_BATCH / 2]);
    }
    for (uint32_t m = 0; m < BRAIN_BATCH; m++)
        v[m] = w[m];
}

// The 32 cells of the row from index start of one layer of each lane,
// interleaved in v: each half of v[k] holds two cells, cells 2 k, 2 k + 1
// and 16 + 2 k, 17 + 2 k.
inline void brain_interleave(const brain_lane *lanes, uint32_t count, bool previous, uint32_t start, __m256i *v)
{
    for (uint32_t k = 0; k < BRAIN_BATCH; k++) {
        const uint8_t *layer = previous ? lanes[k].previous : lanes[k].current;
        v[k] =
            k < count ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(layer + start)) : _mm256_setzero_si256();
    }
    for (uint32_t step = 0; step < 3; step++)
        brain_shuffle_step(v);
}

// The previous layer is read once a cell: it stays in bytes, widened as it is loaded.
inline void brain_gather_bytes(const brain_lane *lanes, uint32_t count, uint32_t start, uint8_t *out)
{
    __m256i v[BRAIN_BATCH];
    brain_interleave(lanes, count, true, start, v);
    auto *half = reinterpret_cast<__m128i *>(out);
    for (uint32_t k = 0; k < BRAIN_BATCH; k++) {
        _mm_store_si128(half + k, _mm256_castsi256_si128(v[k]));
        _mm_store_si128(half + BRAIN_BATCH + k, _mm256_extracti128_si256(v[k], 1));
    }
}

inline void brain_gather(const brain_lane *lanes, uint32_t count, uint32_t start, uint16_t *out)
{
    __m256i v[BRAIN_BATCH];
    brain_interleave(lanes, count, false, start, v);
    auto *pair = reinterpret_cast<__m256i *>(out);
    for (uint32_t k = 0; k < BRAIN_BATCH; k++) {
        _mm256_store_si256(pair + k, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v[k])));
        _mm256_store_si256(pair + BRAIN_BATCH + k, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v[k], 1)));
    }
}

// The 32 interleaved cells at in, back to the row from index start of each
// lane's current layer, whose old cells become the previous layer first.
inline void brain_scatter(const uint16_t *in, const brain_lane *lanes, uint32_t count, uint32_t start)
{
    const auto *cell = reinterpret_cast<const __m128i *>(in);
    const auto pair = [cell](uint32_t i) {
        return _mm_packus_epi16(_mm_load_si128(cell + i), _mm_load_si128(cell + i + 1));
    };
    __m256i v[BRAIN_BATCH];
    for (uint32_t k = 0; k < BRAIN_BATCH; k++)
        v[k] = _mm256_set_m128i(pair(2 * BRAIN_BATCH + 2 * k), pair(2 * k));
    for (uint32_t step = 0; step < 4; step++)
        brain_shuffle_step(v);
    for (uint32_t k = 0; k < count && k < BRAIN_BATCH; k++) {
        auto *now = reinterpret_cast<__m256i *>(lanes[k].current + start);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(lanes[k].previous + start), _mm256_loadu_si256(now));
        _mm256_storeu_si256(now, v[k]);
    }
}

// The eight lanes of one cell.
inline __m128i brain_cell_words(const uint16_t *cell)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(cell));
}

struct brain_weights {
    __m128i a_high, bc_high, c_high; // weight >> 2, modulo 2^16
    __m128i a_low, bc_low, c_low; // weight & 3
};

// Where the cells of a row lie in the interleaved layer.
struct brain_row {
    uint16_t *self; // the row itself; its next cells follow directly
    const uint16_t *below; // as updated
    const uint16_t *up;
    const uint16_t *back; // as updated
    const uint16_t *front;
    const uint8_t *previous; // the row's cells of the previous layers, interleaved
};

// Cell x of a row, given the cell before as updated.
inline __m128i brain_cell(const brain_row &row, uint32_t x, __m128i before, const brain_weights &k)
{
    const uint32_t at = x * BRAIN_BATCH;
    __m128i sum = _mm_add_epi16(brain_cell_words(row.below + at), brain_cell_words(row.self + at + BRAIN_BATCH));
    sum = _mm_add_epi16(sum, brain_cell_words(row.up + at));
    sum = _mm_add_epi16(sum, brain_cell_words(row.back + at));
    sum = _mm_add_epi16(sum, brain_cell_words(row.front + at));
    const __m128i self = brain_cell_words(row.self + at);
    const __m128i old = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row.previous + at)));
    // With m = a sum + (b + c) self - c previous, low + 4 high = m modulo 2^18.
    // low, with the cell before's term added, is at most 3 * 1530 + 3 * 255
    // and at least -3 * 255: exact in 16 bits, and its arithmetic shift is
    // the carry into high.
    __m128i low = _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(k.a_low, sum), _mm_mullo_epi16(k.bc_low, self)),
                                _mm_mullo_epi16(k.c_low, old));
    __m128i high = _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(k.a_high, sum), _mm_mullo_epi16(k.bc_high, self)),
                                 _mm_mullo_epi16(k.c_high, old));
    // The serial chain. Kept apart from the rest, or the compiler folds the
    // cell before into sum, or adds high last, and the chain waits longer.
    asm("" : "+x"(low), "+x"(high));
    low = _mm_srai_epi16(_mm_add_epi16(low, _mm_mullo_epi16(k.a_low, before)), 2);
    high = _mm_add_epi16(high, _mm_mullo_epi16(k.a_high, before));
    asm("" : "+x"(high));
    const __m128i value = _mm_srli_epi16(_mm_add_epi16(high, low), 8);
    _mm_store_si128(reinterpret_cast<__m128i *>(row.self + at), value);
    return value;
}

constexpr uint32_t BRAIN_PLANE_WORDS = BRAIN_PLANE * BRAIN_BATCH;
constexpr uint32_t BRAIN_ROW_WORDS = BRAIN_ROW * BRAIN_BATCH;
constexpr uint32_t BRAIN_PLANES = BRAIN_LAYER / BRAIN_PLANE;
constexpr uint32_t BRAIN_ROWS = BRAIN_LAYER / BRAIN_ROW;

// The interleaved planes an update needs at once, 16 KB each and one cell
// more (the first cell of the plane after it, which the plane's last cell
// has as its next): the plane being updated, the one before (already
// updated) and the one after (not yet), plane 0 as updated (the last plane
// sees it through the wrap) and the last plane as it was (the first plane
// sees that through the wrap). Planes 1 .. 31 take turns in three slots.
// The rest of the layers stays in the beings' records, so an update reads
// and writes each of their bytes once. Each slot is padded to whole lines,
// so that every plane starts on one.
constexpr uint32_t BRAIN_SLOT_WORDS = BRAIN_PLANE_WORDS + 4 * BRAIN_BATCH;
struct brain_planes {
    alignas(64) uint16_t first[BRAIN_SLOT_WORDS];
    alignas(64) uint16_t last_before[BRAIN_SLOT_WORDS];
    alignas(64) uint16_t ring[3][BRAIN_SLOT_WORDS];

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

void brain_plane_gather(const brain_lane *lanes, uint32_t count, uint32_t z, uint16_t *plane)
{
    for (uint32_t y = 0; y < BRAIN_PLANE / BRAIN_ROW; y++)
        brain_gather(lanes, count, z * BRAIN_PLANE + y * BRAIN_ROW, plane + y * BRAIN_ROW_WORDS);
}

void brain_plane_scatter(const uint16_t *plane, const brain_lane *lanes, uint32_t count, uint32_t z)
{
    for (uint32_t y = 0; y < BRAIN_PLANE / BRAIN_ROW; y++)
        brain_scatter(plane + y * BRAIN_ROW_WORDS, lanes, count, z * BRAIN_PLANE + y * BRAIN_ROW);
}

// Where the cells of global row r lie, with the neighbours the in-place
// order gives them.
brain_row brain_row_of(brain_planes &planes, const uint8_t *previous, uint32_t r)
{
    const int32_t z = static_cast<int32_t>(r / BRAIN_ROW);
    const uint32_t y = r % BRAIN_ROW;
    uint16_t *self = planes.at(z);
    uint16_t *after = z + 1 < static_cast<int32_t>(BRAIN_PLANES) ? planes.at(z + 1) : planes.first;
    brain_row row;
    row.self = self + y * BRAIN_ROW_WORDS;
    row.below = y > 0 ? row.self - BRAIN_ROW_WORDS : planes.at(z - 1) + (BRAIN_ROW - 1) * BRAIN_ROW_WORDS;
    row.up = y + 1 < BRAIN_ROW ? row.self + BRAIN_ROW_WORDS : after;
    row.back = planes.at(z - 1) + y * BRAIN_ROW_WORDS;
    row.front = after + y * BRAIN_ROW_WORDS;
    row.previous = previous;
    return row;
}

void brain_update_lanes(const brain_lane *lanes, uint32_t count, const brain_weights &k)
{
    brain_planes planes;
    brain_plane_gather(lanes, count, BRAIN_PLANES - 1, planes.last_before);
    brain_plane_gather(lanes, count, 0, planes.first);
    brain_plane_gather(lanes, count, 1, planes.at(1));
    std::memcpy(planes.first + BRAIN_PLANE_WORDS, planes.at(1), BRAIN_BATCH * sizeof(uint16_t));

    alignas(32) uint8_t previous[BRAIN_ROW * BRAIN_BATCH];
    // Cell 0 sees the last cell before it is updated.
    __m128i before = brain_cell_words(planes.last_before + BRAIN_PLANE_WORDS - BRAIN_BATCH);
    for (uint32_t r = 0; r < BRAIN_ROWS; r++) {
        if (r > 0 && r % BRAIN_ROW == 0) {
            // Row r starts plane z: the plane after it comes in where the one
            // two before it, no longer read, leaves.
            const int32_t z = static_cast<int32_t>(r / BRAIN_ROW);
            if (z + 1 < static_cast<int32_t>(BRAIN_PLANES)) {
                if (z >= 3)
                    brain_plane_scatter(planes.at(z - 2), lanes, count, static_cast<uint32_t>(z - 2));
                brain_plane_gather(lanes, count, static_cast<uint32_t>(z + 1), planes.at(z + 1));
                std::memcpy(planes.at(z) + BRAIN_PLANE_WORDS, planes.at(z + 1), BRAIN_BATCH * sizeof(uint16_t));
                if (z + 1 == static_cast<int32_t>(BRAIN_PLANES) - 1)
                    std::memcpy(planes.at(z + 1) + BRAIN_PLANE_WORDS, planes.first, BRAIN_BATCH * sizeof(uint16_t));
            }
        }
        // The lanes' layers are far apart: ask for the lines a few rows on
        // early, or each gather waits for eight misses at once.
        const uint32_t line = (r % BRAIN_ROW) * 64;
        for (uint32_t lane = 0; lane < count; lane++) {
            if ((r & 1) == 0)
                _mm_prefetch(reinterpret_cast<const char *>(lanes[lane].previous + ((r * BRAIN_ROW + 512) & BRAIN_MASK)),
                             _MM_HINT_T0);
            if (line < BRAIN_PLANE)
                _mm_prefetch(reinterpret_cast<const char *>(lanes[lane].current +
                                                            (((r / BRAIN_ROW + 2) * BRAIN_PLANE + line) & BRAIN_MASK)),
                             _MM_HINT_T0);
        }
        brain_gather_bytes(lanes, count, r * BRAIN_ROW, previous);
        const brain_row row = brain_row_of(planes, previous, r);
        for (uint32_t x = 0; x < BRAIN_ROW; x++)
            before = brain_cell(row, x, before, k);
    }
    for (uint32_t z = BRAIN_PLANES - 3; z < BRAIN_PLANES; z++)
        brain_plane_scatter(planes.at(static_cast<int32_t>(z)), lanes, count, z);
    brain_plane_scatter(planes.first, lanes, count, 0);
}

} // namespace

void brain_update_eight(const brain_lane *lanes, uint32_t count)
{
    alignas(16) uint16_t weight[6][BRAIN_BATCH] = {};
    for (uint32_t lane = 0; lane < count && lane < BRAIN_BATCH; lane++) {
        // The lanes hold the weights scaled by 2^14.
        const uint32_t plain[3] = {lanes[lane].a >> 14, lanes[lane].bc >> 14, lanes[lane].c >> 14};
        for (uint32_t j = 0; j < 3; j++) {
            weight[j][lane] = static_cast<uint16_t>(plain[j] >> 2);
            weight[3 + j][lane] = static_cast<uint16_t>(plain[j] & 3);
        }
    }
    const auto load = [&weight](uint32_t j) { return _mm_load_si128(reinterpret_cast<const __m128i *>(weight[j])); };
    const brain_weights k{load(0), load(1), load(2), load(3), load(4), load(5)};
    brain_update_lanes(lanes, count, k);
}
