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
// Each row of 32 cells is worked out in two parts. Everything but the terms
// of the cell before and of the cell below (a * (up + back + front + next) +
// (b + c) * self - c * previous) reads only cells the row's own chain does
// not change, so it is done a row ahead, four neighbours summed in 16 bits
// (at most 1020). The chain then adds the two missing terms cell by cell:
// the value a cell gets, times a, is both the next cell's term from before
// and the term from below of the cell one row up.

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
        v[k] = k < count ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(layer + start))
                         : _mm256_setzero_si256();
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

inline __m256i brain_bytes_wide(const uint8_t *cells)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cells)));
}

inline __m256i brain_cell_wide(const uint8_t *cell)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(cell)));
}

struct brain_weights {
    __m256i a;      // a * 2^14 in every lane
    __m256i bc;     // (b + c) * 2^14
    __m256i c;      // c * 2^14
    __m256i pairs;  // b + c and -c as 16-bit pairs, where they fit
};

// Where the cells a row's work ahead reads lie in the interleaved layer.
struct brain_row {
    const uint8_t *self;  // the row itself; its next cells follow directly
    const uint8_t *up;
    const uint8_t *back;
    const uint8_t *front;
    const uint8_t *previous;  // the row's cells of the previous layers, interleaved
};

// The work ahead of cells x and x + 1 of a row: the sum of four neighbours
// (up, back, front, next; at most 1020) and (b + c) self - c previous, both
// scaled, as two cells of eight 32-bit lanes each. With PAIRS the second is
// one multiply-add of 16-bit pairs (the weights then fit 15 bits), else two
// 32-bit multiplies.
template <bool PAIRS>
inline void brain_pair_ahead(const brain_row &row, uint32_t x, const brain_weights &k, __m256i *sum_out,
                             __m256i *own_out)
{
    const uint32_t at = x * BRAIN_BATCH;
    __m256i sum = brain_bytes_wide(row.self + at + BRAIN_BATCH);
    sum = _mm256_add_epi16(sum, brain_bytes_wide(row.up + at));
    sum = _mm256_add_epi16(sum, brain_bytes_wide(row.back + at));
    sum = _mm256_add_epi16(sum, brain_bytes_wide(row.front + at));
    sum_out[0] = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(sum));
    sum_out[1] = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(sum, 1));
    if constexpr (PAIRS) {
        const __m128i self = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row.self + at));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row.previous + at));
        const __m256i first = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(self, old));
        const __m256i second = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(self, old));
        own_out[0] = _mm256_slli_epi32(_mm256_madd_epi16(first, k.pairs), 14);
        own_out[1] = _mm256_slli_epi32(_mm256_madd_epi16(second, k.pairs), 14);
    } else {
        for (uint32_t j = 0; j < 2; j++) {
            const uint32_t cell = at + j * BRAIN_BATCH;
            own_out[j] = _mm256_sub_epi32(_mm256_mullo_epi32(k.bc, brain_cell_wide(row.self + cell)),
                                          _mm256_mullo_epi32(k.c, brain_cell_wide(row.previous + cell)));
        }
    }
}

// The stored bytes of four cells from their values (each below 256).
inline void brain_store_four(const __m256i *value, uint8_t *cells)
{
    // The packs work within 128-bit halves; this puts the cells back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i words_first = _mm256_packus_epi32(value[0], value[1]);
    const __m256i words_second = _mm256_packus_epi32(value[2], value[3]);
    const __m256i bytes = _mm256_packus_epi16(words_first, words_second);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(cells), _mm256_permutevar8x32_epi32(bytes, order));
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

// Each row of 32 cells is worked out in two parts. What does not change
// while the row before runs its chain, the sum of four neighbours and the
// terms of the cell itself and of the previous layer, is done a row ahead.
// The chain then takes, cell by cell, the sum of all six neighbours (the
// four, the cell below as the chain left it a row earlier and the cell just
// before) times a: one multiply in the chain, and the value it gives is
// added into the sum of the cell one row up.
template <bool PAIRS>
void brain_update_lanes(const brain_lane *lanes, uint32_t count, const brain_weights &k)
{
    brain_planes planes;
    brain_plane_gather(lanes, count, BRAIN_PLANES - 1, planes.last_before);
    brain_plane_gather(lanes, count, 0, planes.first);
    brain_plane_gather(lanes, count, 1, planes.at(1));
    std::memcpy(planes.first + BRAIN_PLANE_BYTES, planes.at(1), BRAIN_BATCH);

    alignas(32) __m256i sum[BRAIN_ROW];  // six neighbours but the cell before, for the row in the chain
    alignas(32) __m256i own[BRAIN_ROW];  // (b + c) self - c previous, scaled
    alignas(16) uint8_t previous[BRAIN_ROW_BYTES];

    // Row 0 sees the last row, and cell 0 the last cell, before they are updated.
    brain_gather(lanes, count, true, 0, previous);
    const brain_row first_row = brain_row_of(planes, previous, 0);
    const uint8_t *last_row = planes.last_before + (BRAIN_ROW - 1) * BRAIN_ROW_BYTES;
    for (uint32_t x = 0; x < BRAIN_ROW; x += 2) {
        brain_pair_ahead<PAIRS>(first_row, x, k, &sum[x], &own[x]);
        sum[x] = _mm256_add_epi32(sum[x], brain_cell_wide(last_row + x * BRAIN_BATCH));
        sum[x + 1] = _mm256_add_epi32(sum[x + 1], brain_cell_wide(last_row + (x + 1) * BRAIN_BATCH));
    }
    __m256i before = brain_cell_wide(last_row + (BRAIN_ROW - 1) * BRAIN_BATCH);

    // The serial chain, each cell needing the one just before it, with the
    // next row's work ahead done alongside: it reads nothing the chain
    // writes, and so fills the chain's waits. Four cells at a time go back
    // to bytes as soon as they are known.
    __m256i value[4];
    const auto chain = [&](__m256i sum_next, __m256i own_next, uint32_t x) {
        __m256i &v = value[x & 3];
        const __m256i y = _mm256_add_epi32(_mm256_mullo_epi32(k.a, _mm256_add_epi32(sum[x], before)), own[x]);
        v = _mm256_srli_epi32(y, 24);
        before = v;
        sum[x] = _mm256_add_epi32(sum_next, v);
        own[x] = own_next;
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
        brain_gather(lanes, count, true, next * BRAIN_ROW, previous);
        const brain_row row = brain_row_of(planes, previous, next);
        uint8_t *cells = planes.at(static_cast<int32_t>(r / BRAIN_ROW)) + (r % BRAIN_ROW) * BRAIN_ROW_BYTES;
        for (uint32_t x = 0; x < BRAIN_ROW; x += 4) {
            __m256i sums[4];
            __m256i owns[4];
            brain_pair_ahead<PAIRS>(row, x, k, &sums[0], &owns[0]);
            brain_pair_ahead<PAIRS>(row, x + 2, k, &sums[2], &owns[2]);
            for (uint32_t j = 0; j < 4; j++)
                chain(sums[j], owns[j], x + j);
            brain_store_four(value, cells + x * BRAIN_BATCH);
        }
    }
    uint8_t *cells = planes.at(BRAIN_PLANES - 1) + (BRAIN_ROW - 1) * BRAIN_ROW_BYTES;
    for (uint32_t x = 0; x < BRAIN_ROW; x += 4) {
        for (uint32_t j = 0; j < 4; j++)
            chain(_mm256_setzero_si256(), _mm256_setzero_si256(), x + j);
        brain_store_four(value, cells + x * BRAIN_BATCH);
    }
    for (uint32_t z = BRAIN_PLANES - 3; z < BRAIN_PLANES; z++)
        brain_plane_scatter(planes.at(static_cast<int32_t>(z)), lanes, count, z);
    brain_plane_scatter(planes.first, lanes, count, 0);
}

} // namespace

void brain_update_eight(const brain_lane *lanes, uint32_t count)
{
    alignas(32) uint32_t a[BRAIN_BATCH] = {};
    alignas(32) uint32_t bc[BRAIN_BATCH] = {};
    alignas(32) uint32_t c[BRAIN_BATCH] = {};
    alignas(32) int16_t pairs[2 * BRAIN_BATCH] = {};
    bool fit = true;
    for (uint32_t lane = 0; lane < count && lane < BRAIN_BATCH; lane++) {
        a[lane] = lanes[lane].a;
        bc[lane] = lanes[lane].bc;
        c[lane] = lanes[lane].c;
        // The lanes hold the weights scaled by 2^14 (b + c below 2^17, so
        // nothing is lost); the pairs want them plain and within 15 bits.
        const uint32_t plain_bc = lanes[lane].bc >> 14;
        const uint32_t plain_c = lanes[lane].c >> 14;
        fit = fit && plain_bc <= 32767 && plain_c <= 32767;
        pairs[2 * lane] = static_cast<int16_t>(plain_bc);
        pairs[2 * lane + 1] = static_cast<int16_t>(-static_cast<int32_t>(plain_c));
    }
    brain_weights k;
    k.a = _mm256_load_si256(reinterpret_cast<const __m256i *>(a));
    k.bc = _mm256_load_si256(reinterpret_cast<const __m256i *>(bc));
    k.c = _mm256_load_si256(reinterpret_cast<const __m256i *>(c));
    k.pairs = _mm256_load_si256(reinterpret_cast<const __m256i *>(pairs));
    if (fit)
        brain_update_lanes<true>(lanes, count, k);
    else
        brain_update_lanes<false>(lanes, count, k);
}
