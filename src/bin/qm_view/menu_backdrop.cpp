// The two full-screen menu backdrops, each resized once per content size and copied row by row
// per frame, and the starfield both fall back to when their picture is missing.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app.hpp"

namespace qm_view {

namespace {

// Copies the cached picture into the frame with its left edge at column x0, clipped to the frame.
void copy_rows(const vornakel::Framebuffer& src, vornakel::Framebuffer& fb, std::int32_t x0) {
    const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t{x0});
    const std::int64_t last = std::min<std::int64_t>(src.width, std::int64_t{fb.width} - x0);
    if (last <= first)
        return;
    const std::size_t n = static_cast<std::size_t>(last - first);
    const std::uint32_t rows = std::min(src.height, fb.height);
    // One core cannot move a whole frame at memory speed: the rows go to the band workers.
    const std::span<std::uint32_t> area(fb.pixels.data(), std::size_t{rows} * fb.width);
    vornakel::render::par_bands(area, fb.width, [&](std::size_t first_row, std::span<std::uint32_t> band) {
        const std::size_t end_row = first_row + band.size() / fb.width;
        for (std::size_t y = first_row; y < end_row; ++y)
            std::memcpy(&fb.pixels[y * fb.width + static_cast<std::size_t>(x0 + first)],
                        &src.pixels[y * src.width + static_cast<std::size_t>(first)], n * sizeof(std::uint32_t));
    });
}

// Fills n pixels; the frame is written once and read much later, so the body bypasses the cache
// (no read of each line before it is overwritten).
void fill_row(std::uint32_t* p, std::size_t n, std::uint32_t colour) {
#if defined(__SSE2__)
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0) {
        *p++ = colour;
        --n;
    }
    const __m128i v = _mm_set1_epi32(static_cast<int>(colour));
    for (; n >= 4; n -= 4, p += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
#endif
    std::fill(p, p + n, colour);
}

bool fits(const std::optional<vornakel::Framebuffer>& cache, const vornakel::menu::FrameGeometry& g) {
    return cache && cache->width == static_cast<std::uint32_t>(g.box_w) && cache->height == static_cast<std::uint32_t>(g.box_h);
}

}  // namespace

void App::draw_space_scene(vornakel::Framebuffer& fb) {
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    const auto c = static_cast<std::uint32_t>(g.box_w);
    const auto h1 = static_cast<std::uint32_t>(g.box_h);
    const std::int64_t left = std::max<std::int64_t>(g.box_x, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{g.box_x} + c, fb.width);
    if (right > left)
        for (std::uint32_t y = 0; y < fb.height; ++y) {
            const float t = static_cast<float>(y) / static_cast<float>(h1);
            const float r = 1.0f - t;
            const auto red = std::min(static_cast<std::int32_t>(26.0f * r + 18.0f) + static_cast<std::int32_t>(r * 0.1f * 255.0f), 255);
            const auto green =
                std::min(static_cast<std::int32_t>(6.0f * r + 8.0f) + static_cast<std::int32_t>(r * 0.1f * 255.0f) / 3, 255);
            const auto blue = std::min(static_cast<std::int32_t>(18.0f * r + 6.0f) + static_cast<std::int32_t>(t * 0.12f * 255.0f), 255);
            const std::uint32_t colour = static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 |
                                         static_cast<std::uint32_t>(blue);
            fill_row(&fb.pixels[std::size_t{y} * fb.width + static_cast<std::size_t>(left)],
                     static_cast<std::size_t>(right - left), colour);
        }
#if defined(__SSE2__)
    _mm_sfence();
#endif

    // A fixed seed: the same stars every frame, so nothing needs caching.
    constexpr std::uint64_t MUL = 6364136223846793005ull, INC = 1442695040888963407ull;
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 260; ++i) {
        state = state * MUL + INC;
        const std::int64_t x = std::int64_t{g.box_x} + static_cast<std::uint32_t>(state >> 33) % c;
        state = state * MUL + INC;
        const std::uint32_t y = static_cast<std::uint32_t>(state >> 33) % h1;
        const std::uint32_t grey = 90 + ((static_cast<std::uint32_t>(state) >> 20) & 0x5F);
        if (x >= 0 && x < fb.width && y < fb.height)
            fb.pixels[std::size_t{y} * fb.width + static_cast<std::size_t>(x)] = grey << 16 | grey << 8 | grey;
    }
}

void App::draw_menu_backdrop_plain(vornakel::Framebuffer& fb) {
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    if (!fits(plain_backdrop, g)) {
        plain_backdrop.reset();
        if (!glue_art || !glue_art->palmm_backgnd) {
            draw_space_scene(fb);
            return;
        }
        const auto w = static_cast<std::uint32_t>(g.box_w), h = static_cast<std::uint32_t>(g.box_h);
        const vornakel::DdsImage resized = glue_art->palmm_backgnd->resize(w, h);
        vornakel::Framebuffer cache(w, h);
        // The picture's alpha is dropped: the backdrop is opaque.
        if (resized.width == w && resized.height == h && resized.pixels.size() == cache.pixels.size())
            for (std::size_t i = 0; i < cache.pixels.size(); ++i)
                cache.pixels[i] = resized.pixels[i] & 0x00FFFFFF;
        plain_backdrop = std::move(cache);
    }
    copy_rows(*plain_backdrop, fb, g.box_x);
}

void App::draw_moon_backdrop(vornakel::Framebuffer& fb) {
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    if (!fits(moon_backdrop, g)) {
        if (!glue_art || !glue_art->palnl_backgnd) {
            moon_backdrop.reset();
            draw_space_scene(fb);
            return;
        }
        vornakel::Framebuffer cache(static_cast<std::uint32_t>(g.box_w), static_cast<std::uint32_t>(g.box_h));
        glue_art->palnl_backgnd->draw_scaled(cache, 0, 0, g.box_w, g.box_h);
        moon_backdrop = std::move(cache);
    }
    copy_rows(*moon_backdrop, fb, g.box_x);
}

}  // namespace qm_view
