// The thirty-two-lane brain update: the kernel of brain_kernel.h on 512-bit
// vectors. This whole unit is built for AVX-512BW and is entered only
// through brain_update_avx512, whose arguments are plain; it is called only
// where the machine runs AVX-512BW.
#include <immintrin.h>

#include <cstdint>

#include "entity/brain_kernel.h"
#include "entity/brain_lane.h"

#if !defined(__AVX512BW__)
#error "this unit is built with AVX-512BW enabled"
#endif

namespace {

struct avx512_ops {
    static constexpr uint32_t WIDTH = 32;
    using vec = __m512i;
    static vec load(const uint16_t *at) { return _mm512_loadu_si512(at); }
    static void store(uint16_t *at, vec v) { _mm512_storeu_si512(at, v); }
    static vec widen(const uint8_t *at)
    {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)));
    }
    static vec add(vec x, vec y) { return _mm512_add_epi16(x, y); }
    static vec sub(vec x, vec y) { return _mm512_sub_epi16(x, y); }
    static vec mul(vec x, vec y) { return _mm512_mullo_epi16(x, y); }
    static vec shift_signed(vec x) { return _mm512_srai_epi16(x, 2); }
    static vec top(vec x) { return _mm512_srli_epi16(x, 8); }
    static void fence(vec &x) { asm("" : "+v"(x)); }
};

using kernel = brain_kernel<avx512_ops>;

} // namespace

void brain_update_avx512(const brain_lane *lanes, uint32_t count)
{
    // Sixteen or fewer are quicker in the narrower vectors.
    if (count <= 16) {
        brain_update_avx2(lanes, count);
        return;
    }
    kernel::planes planes;
    kernel::update(lanes, count, planes);
}
