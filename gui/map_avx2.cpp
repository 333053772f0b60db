// The map's per-pixel passes many pixels at a time. This whole unit is built
// for AVX2 and entered only through the plain functions of map_lanes.h; it
// uses no inline function from another header but the compiler's own intrinsics.
#include <immintrin.h>

#include <cstdint>

#include "gui/map_lanes.h"

#if !defined(__AVX2__)
#error "this unit is built with AVX2 enabled"
#endif

namespace {

// Sixteen table entries in both halves, for a byte shuffle.
__m256i sixteen(const uint8_t *table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table)));
}

} // namespace

void map_shade_lanes(const uint8_t *heights, uint8_t *pixels, size_t count, int32_t low, const uint8_t *ramp)
{
    static_assert(MAP_LANES_RAMP == 48, "three shuffles of sixteen");
    const __m256i first = sixteen(ramp);
    const __m256i second = sixteen(ramp + 16);
    const __m256i third = sixteen(ramp + 32);
    const __m256i base = _mm256_set1_epi8(static_cast<char>(low));
    const __m256i sixteen_on = _mm256_set1_epi8(16);
    const __m256i last = _mm256_set1_epi8(MAP_LANES_RAMP - 1);
    // Adding 0x70 with saturation keeps 0 .. 15 in the low bits and sets the
    // top bit (a shuffle's zero) on everything from 16 up.
    const __m256i clear_above = _mm256_set1_epi8(0x70);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(heights + i));
        const __m256i at = _mm256_sub_epi8(h, base); // wraps below low to 150 and more
        const __m256i at_second = _mm256_sub_epi8(at, sixteen_on);
        const __m256i at_third = _mm256_sub_epi8(at_second, sixteen_on);
        const __m256i shown =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(first, _mm256_adds_epu8(at, clear_above)),
                                            _mm256_shuffle_epi8(second, _mm256_adds_epu8(at_second, clear_above))),
                            _mm256_shuffle_epi8(third, _mm256_adds_epu8(at_third, clear_above)));
        const __m256i inside = _mm256_cmpeq_epi8(_mm256_min_epu8(at, last), at);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + i), _mm256_blendv_epi8(h, shown, inside));
    }
    for (; i < count; i++) {
        const int32_t at = heights[i] - low;
        pixels[i] = at >= 0 && at < MAP_LANES_RAMP ? ramp[at] : heights[i];
    }
}

void map_weather_lanes(const int32_t *pressure, uint8_t *pixels, int32_t side, bool odd, int32_t limit, uint8_t colour)
{
    const __m128i above = _mm_set1_epi32(limit);
    const __m128i every_other = odd ? _mm_set1_epi16(static_cast<short>(0xFF00)) : _mm_set1_epi16(0x00FF);
    const __m128i paint = _mm_set1_epi8(static_cast<char>(colour));
    int32_t x = 0;
    for (; x + 16 <= side; x += 16) {
        const __m128i *in = reinterpret_cast<const __m128i *>(pressure + x);
        const __m128i a = _mm_cmpgt_epi32(_mm_loadu_si128(in), above);
        const __m128i b = _mm_cmpgt_epi32(_mm_loadu_si128(in + 1), above);
        const __m128i c = _mm_cmpgt_epi32(_mm_loadu_si128(in + 2), above);
        const __m128i d = _mm_cmpgt_epi32(_mm_loadu_si128(in + 3), above);
        const __m128i dots = _mm_and_si128(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)), every_other);
        __m128i *out = reinterpret_cast<__m128i *>(pixels + x);
        _mm_storeu_si128(out, _mm_blendv_epi8(_mm_loadu_si128(out), paint, dots));
    }
    for (x += odd ? 1 : 0; x < side; x += 2)
        if (pressure[x] > limit)
            pixels[x] = colour;
}
