// Row kernels: darken and blend with one alpha work in 16-bit lanes, eight pixels at a time with
// AVX2 (picked at load time) or four with SSE2; the tail goes pixel by pixel through the same rule.
// Per channel t = d * (255 - a) + s * a stays below 65536, and (t + 1 + (t >> 8)) >> 8 is t / 255.
#include "ui/geometry.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VK_UI_AVX2 1
#endif

namespace vornakel::ui::detail {

namespace {

void blend_tail(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t a) {
    for (std::size_t i = 0; i < n; ++i)
        p[i] = render::blend(p[i], colour, a);
}

#if defined(VK_UI_AVX2)
#define VK_AVX2 __attribute__((target("avx2")))

VK_AVX2 inline __m256i mix8(__m256i d16, __m256i ia, __m256i sa) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d16, ia), sa);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_srli_epi16(t, 8)), 8);
}

VK_AVX2 void blend_avx2(std::uint32_t* p, std::size_t n, std::uint32_t colour,
                                                 std::uint32_t a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ia = _mm256_set1_epi16(static_cast<short>(255 - a));
    // The colour times alpha in the blue, green and red lanes; the top lane is 0.
    const __m256i sa = _mm256_mullo_epi16(
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), zero),
        _mm256_set1_epi16(static_cast<short>(a)));
    const __m256i low24 = _mm256_set1_epi32(0xFFFFFF);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i lo = mix8(_mm256_unpacklo_epi8(d, zero), ia, sa);
        const __m256i hi = mix8(_mm256_unpackhi_epi8(d, zero), ia, sa);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_and_si256(_mm256_packus_epi16(lo, hi), low24));
    }
    blend_tail(p + i, n - i, colour, a);
}

const bool HAS_AVX2 = [] {
    __builtin_cpu_init();  // this may run before the runtime's own start-up code has
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void blend_any(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t a) {
    a &= 0xFF;
#if defined(VK_UI_AVX2)
    if (HAS_AVX2) {
        blend_avx2(p, n, colour, a);
        return;
    }
#endif
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i sa = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), zero),
                                       _mm_set1_epi16(static_cast<short>(a)));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
    const auto mix = [&](__m128i d16) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, ia), sa);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = mix(_mm_unpacklo_epi8(d, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_and_si128(_mm_packus_epi16(lo, hi), low24));
    }
#endif
    blend_tail(p + i, n - i, colour, a);
}

}  // namespace

void darken_row(std::uint32_t* p, std::size_t n, std::uint32_t a) { blend_any(p, n, 0, a); }

void blend_row(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t a) { blend_any(p, n, colour, a); }

VK_UI_HOT void dim_row(std::uint32_t* p, std::size_t n) {
    // c * 106 / 255 equals c * 3487082 >> 23 for every channel value.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        const std::uint32_t b = ((v & 0xFF) * 3487082u) >> 23;
        const std::uint32_t g = (((v >> 8) & 0xFF) * 3487082u) >> 23;
        const std::uint32_t r = (((v >> 16) & 0xFF) * 3487082u) >> 23;
        p[i] = (r << 16) | (g << 8) | b;
    }
}

}  // namespace vornakel::ui::detail
