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

// Eight brains side by side, one byte of each per cell (cell i at bytes
// 8 i .. 8 i + 7): the rule then runs in its own in-place order for all of
// them at once. Lanes past count hold zeros and are never copied out.
//
// The rule wants bits 10..17 of y = a s + (b + c) w - c p, the sum of six
// neighbours s at most 1530. With every weight k split as 4 k1 + k2 (k2 below
// 4), y >> 2 is k1-terms + ((k2-terms) >> 2), and its low 16 bits hold the
// wanted byte on top: the whole rule runs exactly in 16-bit lanes, where the
// eight brains of one cell fill one 128-bit register.
//
// Each row of 32 cells is worked out in two parts. Everything but the terms
// of the cell before and of the cell below reads only cells the row's own
// chain does not change, so it is done a row ahead. The chain then adds the
// two missing cells, whose sum u it multiplies once by each part of a.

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

// The 32 cells of the row from index start of one layer of each lane, interleaved.
inline void brain_gather(const brain_lane *lanes, uint32_t count, bool previous, uint32_t start, uint8_t *out)
{
    __m256i v[BRAIN_BATCH];
    for (uint32_t k = 0; k < BRAIN_BATCH; k++) {
        const uint8_t *layer = previous ? lanes[k].previous : lanes[k].current;
        v[k] =
            k < count ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(layer + start)) : _mm256_setzero_si256();
    }
    for (uint32_t step = 0; step < 3; step++)
        brain_shuffle_step(v);
    auto *half = reinterpret_cast<__m128i *>(out);
    for (uint32_t k = 0; k < BRAIN_BATCH; k++) {
        _mm_storeu_si128(half + k, _mm256_castsi256_si128(v[k]));
        _mm_storeu_si128(half + BRAIN_BATCH + k, _mm256_extracti128_si256(v[k], 1));
    }
}

// The 32 interleaved cells at in, back to the row from index start of each lane's current layer.
inline void brain_scatter(const uint8_t *in, const brain_lane *lanes, uint32_t count, uint32_t start)
{
    const auto *half = reinterpret_cast<const __m128i *>(in);
    __m256i v[BRAIN_BATCH];
    for (uint32_t k = 0; k < BRAIN_BATCH; k++)
        v[k] = _mm256_set_m128i(_mm_loadu_si128(half + BRAIN_BATCH + k), _mm_loadu_si128(half + k));
    for (uint32_t step = 0; step < 4; step++)
        brain_shuffle_step(v);
    for (uint32_t k = 0; k < count && k < BRAIN_BATCH; k++)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(lanes[k].current + start), v[k]);
}

// The eight lanes of one cell as 16-bit words.
inline __m128i brain_cell_words(const uint8_t *cell)
{
    return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(cell)));
}

struct brain_weights {
    __m128i a_high, bc_high, c_high; // weight >> 2, modulo 2^16
    __m128i a_low, bc_low, c_low; // weight & 3
};

// Where the cells a row's work ahead reads lie in the interleaved layer.
struct brain_row {
    const uint8_t *self; // the row itself; its next cells follow directly
    const uint8_t *up;
    const uint8_t *back;
    const uint8_t *front;
    const uint8_t *previous; // the row's cells of the previous layers, interleaved
};

// What cell x of a row knows ahead: with m = a (up + back + front + next) +
// (b + c) self - c previous, high = m >> 2 and low = m & 3, both modulo 2^16.
struct brain_ahead {
    __m128i high;
    __m128i low;
};

inline brain_ahead brain_cell_ahead(const brain_row &row, uint32_t x, const brain_weights &k)
{
    const uint32_t at = x * BRAIN_BATCH;
    __m128i sum = brain_cell_words(row.self + at + BRAIN_BATCH);
    sum = _mm_add_epi16(sum, brain_cell_words(row.up + at));
    sum = _mm_add_epi16(sum, brain_cell_words(row.back + at));
    sum = _mm_add_epi16(sum, brain_cell_words(row.front + at));
    const __m128i self = brain_cell_words(row.self + at);
    const __m128i old = brain_cell_words(row.previous + at);
    // At most 3 * 1020 + 3 * 255 and at least -3 * 255: exact in 16 bits.
    const __m128i low = _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(k.a_low, sum), _mm_mullo_epi16(k.bc_low, self)),
                                      _mm_mullo_epi16(k.c_low, old));
    __m128i high = _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(k.a_high, sum), _mm_mullo_epi16(k.bc_high, self)),
                                 _mm_mullo_epi16(k.c_high, old));
    high = _mm_add_epi16(high, _mm_srai_epi16(low, 2));
    return {high, _mm_and_si128(low, _mm_set1_epi16(3))};
}

constexpr uint32_t BRAIN_PLANE_BYTES = BRAIN_PLANE * BRAIN_BATCH;
constexpr uint32_t BRAIN_ROW_BYTES = BRAIN_ROW * BRAIN_BATCH;
constexpr uint32_t BRAIN_PLANES = BRAIN_LAYER / BRAIN_PLANE;
constexpr uint32_t BRAIN_ROWS = BRAIN_LAYER / BRAIN_ROW;

// The interleaved planes an update needs at once, 8 KB each and one cell
// more (the first cell of the plane after it, which the plane's last cell
// has as its next): the plane being updated, the one before (already
// updated) and the one after (not yet), plane 0 as updated (the last plane
// sees it through the wrap) and the last plane as it was (the first plane
// sees that through the wrap). Planes 1 .. 31 take turns in three slots.
// The rest of the layers stays in the beings' records, so an update reads
// and writes each of their bytes once.
struct brain_planes {
    alignas(64) uint8_t first[BRAIN_PLANE_BYTES + BRAIN_BATCH];
    alignas(64) uint8_t last_before[BRAIN_PLANE_BYTES + BRAIN_BATCH];
    alignas(64) uint8_t ring[3][BRAIN_PLANE_BYTES + BRAIN_BATCH];

    // Plane z (0 .. 31) in its slot; -1 is the last plane as it was.
    uint8_t *at(int32_t z)
    {
        if (z < 0)
            return last_before;
        if (z == 0)
            return first;
        return ring[z % 3];
    }
};

void brain_plane_gather(const brain_lane *lanes, uint32_t count, uint32_t z, uint8_t *plane)
{
    for (uint32_t y = 0; y < BRAIN_PLANE / BRAIN_ROW; y++)
        brain_gather(lanes, count, false, z * BRAIN_PLANE + y * BRAIN_ROW, plane + y * BRAIN_ROW_BYTES);
}

// Plane z back to the records: its old cells become the previous layer first.
void brain_plane_scatter(const uint8_t *plane, const brain_lane *lanes, uint32_t count, uint32_t z)
{
    for (uint32_t lane = 0; lane < count; lane++)
        std::memcpy(lanes[lane].previous + z * BRAIN_PLANE, lanes[lane].current + z * BRAIN_PLANE, BRAIN_PLANE);
    for (uint32_t y = 0; y < BRAIN_PLANE / BRAIN_ROW; y++)
        brain_scatter(plane + y * BRAIN_ROW_BYTES, lanes, count, z * BRAIN_PLANE + y * BRAIN_ROW);
}

// Where the cells of global row r's work ahead lie, with the neighbours the
// in-place order gives them.
brain_row brain_row_of(brain_planes &planes, const uint8_t *previous, uint32_t r)
{
    const int32_t z = static_cast<int32_t>(r / BRAIN_ROW);
    const uint32_t y = r % BRAIN_ROW;
    uint8_t *self = planes.at(z);
    uint8_t *after = z + 1 < static_cast<int32_t>(BRAIN_PLANES) ? planes.at(z + 1) : planes.first;
    brain_row row;
    row.self = self + y * BRAIN_ROW_BYTES;
    row.up = y + 1 < BRAIN_ROW ? self + (y + 1) * BRAIN_ROW_BYTES : after;
    row.back = planes.at(z - 1) + y * BRAIN_ROW_BYTES;
    row.front = after + y * BRAIN_ROW_BYTES;
    row.previous = previous;
    return row;
}

// The serial chain, each cell needing the one just before it, runs a row
// behind the work ahead of the next row: that reads nothing the chain writes,
// and so fills the chain's waits. The value a cell gets is the next cell's
// term from before and the term from below of the cell one row up.
void brain_update_lanes(const brain_lane *lanes, uint32_t count, const brain_weights &k)
{
    brain_planes planes;
    brain_plane_gather(lanes, count, BRAIN_PLANES - 1, planes.last_before);
    brain_plane_gather(lanes, count, 0, planes.first);
    brain_plane_gather(lanes, count, 1, planes.at(1));
    std::memcpy(planes.first + BRAIN_PLANE_BYTES, planes.at(1), BRAIN_BATCH);

    brain_ahead ahead[BRAIN_ROW]; // for the row in the chain
    __m128i below[BRAIN_ROW]; // the row before it, as the chain left it
    alignas(16) uint8_t previous[BRAIN_ROW_BYTES];

    // Row 0 sees the last row, and cell 0 the last cell, before they are updated.
    brain_gather(lanes, count, true, 0, previous);
    const brain_row first_row = brain_row_of(planes, previous, 0);
    const uint8_t *last_row = planes.last_before + (BRAIN_ROW - 1) * BRAIN_ROW_BYTES;
    for (uint32_t x = 0; x < BRAIN_ROW; x++) {
        ahead[x] = brain_cell_ahead(first_row, x, k);
        below[x] = brain_cell_words(last_row + x * BRAIN_BATCH);
    }
    __m128i before = brain_cell_words(last_row + (BRAIN_ROW - 1) * BRAIN_BATCH);

    const auto chain = [&](uint32_t x) {
        const __m128i u = _mm_add_epi16(before, below[x]);
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(ahead[x].low, _mm_mullo_epi16(k.a_low, u)), 2);
        const __m128i high = _mm_add_epi16(_mm_add_epi16(ahead[x].high, _mm_mullo_epi16(k.a_high, u)), low);
        before = _mm_srli_epi16(high, 8);
        below[x] = before;
        return before;
    };
    for (uint32_t r = 0; r + 1 < BRAIN_ROWS; r++) {
        const uint32_t next = r + 1;
        if (next % BRAIN_ROW == 0) {
            // The next row starts plane z: the plane after it comes in where
            // the one two before it, no longer read, leaves.
            const int32_t z = static_cast<int32_t>(next / BRAIN_ROW);
            if (z + 1 < static_cast<int32_t>(BRAIN_PLANES)) {
                if (z >= 3)
                    brain_plane_scatter(planes.at(z - 2), lanes, count, static_cast<uint32_t>(z - 2));
                brain_plane_gather(lanes, count, static_cast<uint32_t>(z + 1), planes.at(z + 1));
                std::memcpy(planes.at(z) + BRAIN_PLANE_BYTES, planes.at(z + 1), BRAIN_BATCH);
                if (z + 1 == static_cast<int32_t>(BRAIN_PLANES) - 1)
                    std::memcpy(planes.at(z + 1) + BRAIN_PLANE_BYTES, planes.first, BRAIN_BATCH);
            }
        }
        // The lanes' layers are far apart: ask for the lines a few rows on
        // early, or each gather waits for eight misses at once.
        const uint32_t line = (r % BRAIN_ROW) * 64;
        for (uint32_t lane = 0; lane < count; lane++) {
            if ((r & 1) == 0)
                _mm_prefetch(
                    reinterpret_cast<const char *>(lanes[lane].previous + ((next * BRAIN_ROW + 512) & BRAIN_MASK)),
                    _MM_HINT_T0);
            if (line < BRAIN_PLANE)
                _mm_prefetch(reinterpret_cast<const char *>(lanes[lane].current +
                                                            (((r / BRAIN_ROW + 2) * BRAIN_PLANE + line) & BRAIN_MASK)),
                             _MM_HINT_T0);
        }
        brain_gather(lanes, count, true, next * BRAIN_ROW, previous);
        const brain_row row = brain_row_of(planes, previous, next);
        uint8_t *cells = planes.at(static_cast<int32_t>(r / BRAIN_ROW)) + (r % BRAIN_ROW) * BRAIN_ROW_BYTES;
        for (uint32_t x = 0; x < BRAIN_ROW; x += 2) {
            const brain_ahead first = brain_cell_ahead(row, x, k);
            const brain_ahead second = brain_cell_ahead(row, x + 1, k);
            const __m128i v0 = chain(x);
            ahead[x] = first;
            const __m128i v1 = chain(x + 1);
            ahead[x + 1] = second;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + x * BRAIN_BATCH), _mm_packus_epi16(v0, v1));
        }
    }
    uint8_t *cells = planes.at(BRAIN_PLANES - 1) + (BRAIN_ROW - 1) * BRAIN_ROW_BYTES;
    for (uint32_t x = 0; x < BRAIN_ROW; x += 2) {
        const __m128i v0 = chain(x);
        const __m128i v1 = chain(x + 1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + x * BRAIN_BATCH), _mm_packus_epi16(v0, v1));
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
