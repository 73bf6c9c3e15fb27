// Row kernels: darken and blend with one alpha work in 16-bit lanes, eight pixels at a time with
// AVX2 (picked at load time) or four with SSE2; the tail goes pixel by pixel through the same rule.
// Per channel t = d * (255 - a) + s * a stays below 65536, where ((t * 32897) >> 16) >> 7 is t / 255:
// one high multiply per 16-bit lane. The dim and the layer rule run in the same lanes.
#include "ui/geometry.hpp"

#include <atomic>

#include "core/cpu_features.hpp"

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
    return _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(static_cast<short>(32897))), 7);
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

const bool CPU_AVX2 = cpu_has_avx2();
// Follows the CPU; tests turn it off to run the four-pixel forms on a machine that has AVX2.
std::atomic<bool> wide_rows{CPU_AVX2};
#endif

void blend_any(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t a) {
    a &= 0xFF;
#if defined(VK_UI_AVX2)
    if (wide_rows.load(std::memory_order_relaxed)) {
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
    const __m128i k = _mm_set1_epi16(static_cast<short>(32897));
    const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
    const auto mix = [&](__m128i d16) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, ia), sa);
        return _mm_srli_epi16(_mm_mulhi_epu16(t, k), 7);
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

// c * 106 / 255 equals (c * 27243) >> 16 for every channel value: one high multiply per 16-bit
// lane. The multiplier of the top lane is 0, so the top byte comes out 0 as in the plain rule.
void dim_tail(std::uint32_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        const std::uint32_t b = ((v & 0xFF) * 27243u) >> 16;
        const std::uint32_t g = (((v >> 8) & 0xFF) * 27243u) >> 16;
        const std::uint32_t r = (((v >> 16) & 0xFF) * 27243u) >> 16;
        p[i] = (r << 16) | (g << 8) | b;
    }
}

// The layer rule per channel: min((m * d + 127) / 255 + a, 255), the top byte 0, and a pixel the
// layer leaves alone (factor 0xFFFFFF, add 0) kept whole. The quotient is exact as
// ((v * 32897) >> 16) >> 7 for every v below 65536, which is one high multiply per 16-bit lane,
// and the saturating byte add is the min.
void layer_tail(const std::uint32_t* add, const std::uint32_t* mul, std::uint32_t* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bb = add[i], cc = mul[i], dd = d[i];
        std::uint32_t out = 0;
        for (int s = 0; s <= 16; s += 8) {
            const std::uint32_t v = ((cc >> s) & 0xFF) * ((dd >> s) & 0xFF) + 127;
            out |= std::min<std::uint32_t>(((v * 32897u) >> 23) + ((bb >> s) & 0xFF), 255u) << s;
        }
        d[i] = (cc == 0xFFFFFF && bb == 0) ? dd : out;
    }
}

#if defined(VK_UI_AVX2)
VK_AVX2 void dim_avx2(std::uint32_t* p, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_set1_epi64x(0x00006A6B6A6B6A6BLL);  // 27243 in the blue, green, red lanes
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(d, zero), k);
        const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(d, zero), k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_packus_epi16(lo, hi));
    }
    dim_tail(p + i, n - i);
}

VK_AVX2 inline __m256i layer_mix8(__m256i d16, __m256i m16) {
    const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(d16, m16), _mm256_set1_epi16(127));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<short>(32897))), 7);
}

VK_AVX2 void layer_avx2(const std::uint32_t* add, const std::uint32_t* mul, std::uint32_t* p, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low24 = _mm256_set1_epi32(0xFFFFFF);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mul + i));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add + i));
        const __m256i lo = layer_mix8(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(m, zero));
        const __m256i hi = layer_mix8(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(m, zero));
        const __m256i out = _mm256_and_si256(_mm256_adds_epu8(_mm256_packus_epi16(lo, hi), a), low24);
        const __m256i keep = _mm256_and_si256(_mm256_cmpeq_epi32(m, low24), _mm256_cmpeq_epi32(a, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_blendv_epi8(out, d, keep));
    }
    layer_tail(add + i, mul + i, p + i, n - i);
}
#endif

}  // namespace

void darken_row(std::uint32_t* p, std::size_t n, std::uint32_t a) { blend_any(p, n, 0, a); }

void blend_row(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t a) { blend_any(p, n, colour, a); }

void use_wide_rows(bool on) {
#if defined(VK_UI_AVX2)
    wide_rows.store(on && CPU_AVX2, std::memory_order_relaxed);
#else
    (void)on;
#endif
}

void dim_row(std::uint32_t* p, std::size_t n) {
    std::size_t i = 0;
#if defined(VK_UI_AVX2)
    if (wide_rows.load(std::memory_order_relaxed)) {
        dim_avx2(p, n);
        return;
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi64x(0x00006A6B6A6B6A6BLL);
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(d, zero), k);
        const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(d, zero), k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
#endif
    dim_tail(p + i, n - i);
}

void layer_row(const std::uint32_t* add, const std::uint32_t* mul, std::uint32_t* d, std::size_t n) {
    std::size_t i = 0;
#if defined(VK_UI_AVX2)
    if (wide_rows.load(std::memory_order_relaxed)) {
        layer_avx2(add, mul, d, n);
        return;
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
    const __m128i c127 = _mm_set1_epi16(127), k = _mm_set1_epi16(static_cast<short>(32897));
    const auto mix = [&](__m128i d16, __m128i m16) {
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(d16, m16), c127), k), 7);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mul + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
        const __m128i lo = mix(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(m, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(m, zero));
        const __m128i out = _mm_and_si128(_mm_adds_epu8(_mm_packus_epi16(lo, hi), a), low24);
        const __m128i keep = _mm_and_si128(_mm_cmpeq_epi32(m, low24), _mm_cmpeq_epi32(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, out)));
    }
#endif
    layer_tail(add + i, mul + i, d + i, n - i);
}

}  // namespace vornakel::ui::detail
