// The eight- and sixteen-lane brain updates: the kernel of brain_kernel.h on
// 128- and 256-bit vectors. This whole unit is built for AVX2 and is entered
// only through brain_update_avx2, whose arguments are plain, so no vector is
// ever passed to or from code built for another target.
#include <immintrin.h>

#include <cstdint>

#include "entity/brain_kernel.h"
#include "entity/brain_lane.h"

namespace {

struct avx2_ops {
    static constexpr uint32_t WIDTH = 16;
    using vec = __m256i;
    static vec load(const uint16_t *at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)); }
    static void store(uint16_t *at, vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), v); }
    static vec widen(const uint8_t *at)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
    }
    static vec add(vec x, vec y) { return _mm256_add_epi16(x, y); }
    static vec sub(vec x, vec y) { return _mm256_sub_epi16(x, y); }
    static vec mul(vec x, vec y) { return _mm256_mullo_epi16(x, y); }
    static vec shift_signed(vec x) { return _mm256_srai_epi16(x, 2); }
    static vec top(vec x) { return _mm256_srli_epi16(x, 8); }
    static void fence(vec &x) { asm("" : "+v"(x)); }
};

// The wider vector does twice the brains in somewhat more time a cell: a
// batch of eight or fewer is quicker in the narrow one.
struct avx2_narrow_ops {
    static constexpr uint32_t WIDTH = 8;
    using vec = __m128i;
    static vec load(const uint16_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }
    static void store(uint16_t *at, vec v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v); }
    static vec widen(const uint8_t *at)
    {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)));
    }
    static vec add(vec x, vec y) { return _mm_add_epi16(x, y); }
    static vec sub(vec x, vec y) { return _mm_sub_epi16(x, y); }
    static vec mul(vec x, vec y) { return _mm_mullo_epi16(x, y); }
    static vec shift_signed(vec x) { return _mm_srai_epi16(x, 2); }
    static vec top(vec x) { return _mm_srli_epi16(x, 8); }
    static void fence(vec &x) { asm("" : "+x"(x)); }
};

using kernel = brain_kernel<avx2_ops>;
using narrow_kernel = brain_kernel<avx2_narrow_ops>;

} // namespace

void brain_update_avx2(const brain_lane *lanes, uint32_t count)
{
    if (count <= avx2_narrow_ops::WIDTH) {
        narrow_kernel::planes planes;
        narrow_kernel::update(lanes, count, planes);
        return;
    }
    kernel::planes planes;
    kernel::update(lanes, count, planes);
}
