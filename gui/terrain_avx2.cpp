// The landscape's band march eight columns at a time. This whole unit is
// built for AVX2 and entered only through terrain_band_lanes, whose argument
// is plain, so no vector crosses to code built for another target; it uses
// no inline function from another header but the compiler's own intrinsics.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "gui/terrain_lanes.h"

#if !defined(__AVX2__)
#error "this unit is built with AVX2 enabled"
#endif

namespace {

constexpr int32_t LANES = 8;

// Lane j's colour, replicated over eight bytes, is the u64 at colour_slot[j]:
// the two byte shuffles below leave lanes 0, 1, 4, 5 in the first four and
// lanes 2, 3, 6, 7 in the last four.
constexpr int32_t colour_slot[LANES] = {0, 1, 4, 5, 2, 3, 6, 7};

// Four lanes' eight bytes each: their starts, the first two lanes' colours
// (replicated) in first and the other two's in second.
void store_four(uint8_t *group, __m128i start, __m128i first, __m128i second)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(group + _mm_cvtsi128_si32(start)), first);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(group + _mm_extract_epi32(start, 1)),
                     _mm_unpackhi_epi64(first, first));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(group + _mm_extract_epi32(start, 2)), second);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(group + _mm_extract_epi32(start, 3)),
                     _mm_unpackhi_epi64(second, second));
}

bool group_done(const int32_t *rows)
{
    const __m256i row = _mm256_load_si256(reinterpret_cast<const __m256i *>(rows));
    return _mm256_movemask_epi8(_mm256_cmpgt_epi32(row, _mm256_set1_epi32(-1))) == 0;
}

} // namespace

void terrain_band_lanes(const terrain_band *band)
{
    const int32_t groups = (band->count + LANES - 1) / LANES;
    const size_t stride = band->column_bytes;
    alignas(32) int32_t rows[TERRAIN_BAND];
    alignas(32) uint32_t lane_x[TERRAIN_BAND];
    alignas(32) uint32_t lane_y[TERRAIN_BAND];
    for (int32_t i = 0; i < groups * LANES; i++) {
        rows[i] = band->height - 1;
        lane_x[i] = static_cast<uint32_t>(band->dy) * static_cast<uint32_t>(i);
        lane_y[i] = 0u - static_cast<uint32_t>(band->dx) * static_cast<uint32_t>(i);
    }
    const __m256i cell_high = _mm256_set1_epi32(0xFFF000);
    const __m256i cell_low = _mm256_set1_epi32(0xFFF);
    const __m256i low_byte = _mm256_set1_epi32(0xFF);
    const __m256i above = _mm256_set1_epi32(-1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i short_fill = _mm256_set1_epi32(8);
    const __m256i forward_x = _mm256_set1_epi32(2 * band->dx);
    const __m256i forward_y = _mm256_set1_epi32(2 * band->dy);
    // Where lane j's eight bytes ending at its row start, from its group's first column.
    const int32_t s = static_cast<int32_t>(stride);
    const int32_t g0 = static_cast<int32_t>(TERRAIN_COLUMN_GUARD) - 7;
    const __m256i lane_start =
        _mm256_setr_epi32(g0, s + g0, 2 * s + g0, 3 * s + g0, 4 * s + g0, 5 * s + g0, 6 * s + g0, 7 * s + g0);
    const __m256i colours_first = _mm256_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, //
                                                   1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5);
    const __m256i colours_second = _mm256_setr_epi8(9, 9, 9, 9, 9, 9, 9, 9, 13, 13, 13, 13, 13, 13, 13, 13, //
                                                    9, 9, 9, 9, 9, 9, 9, 9, 13, 13, 13, 13, 13, 13, 13, 13);
    const int *fine = reinterpret_cast<const int *>(band->fine);
    uint32_t base_x = band->start_x;
    uint32_t base_y = band->start_y;
    int32_t k = band->k;
    int32_t first = 0;
    int32_t last = groups - 1;
    alignas(32) uint64_t colours[LANES];
    alignas(32) int32_t tops[LANES];
    alignas(32) int32_t bottoms[LANES];
    while (first <= last) {
        for (int32_t g = first; g <= last; g++) {
            uint8_t *group = band->columns + static_cast<size_t>(g) * LANES * stride;
            const __m256i *lx = reinterpret_cast<const __m256i *>(lane_x + g * LANES);
            const __m256i *ly = reinterpret_cast<const __m256i *>(lane_y + g * LANES);
            __m256i qx = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(base_x)), _mm256_load_si256(lx));
            __m256i qy = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(base_y)), _mm256_load_si256(ly));
            __m256i row = _mm256_load_si256(reinterpret_cast<const __m256i *>(rows + g * LANES));
            __m256i eye = _mm256_set1_epi32(k);
            // The cells of a later round, asked for now: a step reaches new
            // lines across the strip wherever the rays run, so both edge lanes
            // of every step.
            for (int32_t step = 0; step < TERRAIN_STEPS; step++) {
                const uint32_t ahead_x = base_x - static_cast<uint32_t>(2 * band->dx) * (TERRAIN_AHEAD + step);
                const uint32_t ahead_y = base_y - static_cast<uint32_t>(2 * band->dy) * (TERRAIN_AHEAD + step);
                for (int32_t j = 0; j < LANES; j += LANES - 1) {
                    const uint32_t px = ahead_x + lane_x[g * LANES + j];
                    const uint32_t py = ahead_y + lane_y[g * LANES + j];
                    __builtin_prefetch(band->fine +
                                       static_cast<size_t>(((py << 4) & 0xFFF000u) | ((px >> 8) & 0xFFFu)) * 2);
                }
            }
            for (int32_t step = 0; step < TERRAIN_STEPS; step++) {
                const __m256i cell = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(qy, 4), cell_high),
                                                     _mm256_and_si256(_mm256_srli_epi32(qx, 8), cell_low));
                // Four bytes from each pair: the height, the colour and the next pair's two.
                const __m256i pairs = _mm256_i32gather_epi32(fine, cell, 2);
                __m256i top = _mm256_sub_epi32(eye, _mm256_and_si256(pairs, low_byte));
                top = _mm256_min_epi32(_mm256_max_epi32(top, above), row);
                const __m256i start = _mm256_add_epi32(lane_start, row);
                const __m256i colour_a = _mm256_shuffle_epi8(pairs, colours_first);
                const __m256i colour_b = _mm256_shuffle_epi8(pairs, colours_second);
                const int32_t long_fills =
                    _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_sub_epi32(row, top), short_fill)));
                // Rows above a column's lowest unfilled one are final; the
                // eight bytes ending at that row are written whatever the fill,
                // since any of them not filled now is filled by a later step.
                store_four(group, _mm256_castsi256_si128(start), _mm256_castsi256_si128(colour_a),
                           _mm256_castsi256_si128(colour_b));
                store_four(group, _mm256_extracti128_si256(start, 1), _mm256_extracti128_si256(colour_a, 1),
                           _mm256_extracti128_si256(colour_b, 1));
                if (long_fills != 0) {
                    _mm256_store_si256(reinterpret_cast<__m256i *>(colours), colour_a);
                    _mm256_store_si256(reinterpret_cast<__m256i *>(colours + 4), colour_b);
                    _mm256_store_si256(reinterpret_cast<__m256i *>(tops), top);
                    _mm256_store_si256(reinterpret_cast<__m256i *>(bottoms), row);
                    for (int32_t j = 0; j < LANES; j++)
                        if ((long_fills >> j & 1) != 0)
                            std::memset(group + static_cast<size_t>(j) * stride + TERRAIN_COLUMN_GUARD +
                                            static_cast<size_t>(tops[j] + 1),
                                        static_cast<int>(colours[colour_slot[j]] & 0xFF),
                                        static_cast<size_t>(bottoms[j] - tops[j]));
                }
                row = top;
                eye = _mm256_sub_epi32(eye, one);
                qx = _mm256_sub_epi32(qx, forward_x);
                qy = _mm256_sub_epi32(qy, forward_y);
            }
            _mm256_store_si256(reinterpret_cast<__m256i *>(rows + g * LANES), row);
        }
        while (first <= last && group_done(rows + first * LANES))
            first++;
        while (last >= first && group_done(rows + last * LANES))
            last--;
        base_x -= static_cast<uint32_t>(2 * band->dx) * TERRAIN_STEPS;
        base_y -= static_cast<uint32_t>(2 * band->dy) * TERRAIN_STEPS;
        k -= TERRAIN_STEPS;
    }
}
