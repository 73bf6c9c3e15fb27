// The environment particles of the HD battlefield, drawn after the fog and the column stretch.
#include "particles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app.hpp"

namespace qm_view {

using vornakel::Framebuffer;

namespace {

// Scatters small textured squares over the game area and blends them into the frame.
// draw_environment_particles decides whether to draw, loads the texture through App and builds a
// time from the tick and the step fraction. draw_particle_layer then asks particle_count how many
// there are and particle_at for each square, and mixes it in pixel by pixel. A particle depends on
// its arguments alone, so what survives between frames is the texture and its tried flag.
constexpr std::array<ParticleStyle, 8> STYLES = {{
    {0xCEB88A, 70, 0.12, 0.35, 5, 3},     // badlands
    {0xBED0EC, 55, -0.08, 0.12, 3, 2.5},  // platform
    {0xA5A3A0, 45, -0.18, 0.2, 9, 4},     // install
    {0x9E9892, 105, 0.55, 0.22, 10, 3},   // ashworld
    {0xB8E892, 60, 0.12, 0.16, 13, 2.5},  // jungle
    {0xD2BE94, 85, 0.06, -1.5, 2, 3},     // desert
    {0xECF3FF, 150, 0.62, 0.28, 14, 3},   // ice
    {0xB0B8F0, 70, 0.14, 0.3, 12, 2.5},   // every other tileset
}};

// Bounds both the edge clamp in particle_at and the stack arrays in draw_particle_layer, so the
// two must share it.
constexpr std::int32_t MAX_EDGE = 16;

std::uint32_t mix(std::uint32_t v) {
    const std::uint32_t m = (v ^ (v >> 15)) * 0x2545F491u;
    return m ^ (m >> 13);
}
// In [0, 1): a double holds every 32-bit value exactly.
double unit_random(std::uint32_t v) { return static_cast<double>(mix(v)) / 4294967296.0; }

// The remainder with the sign of the dividend, moved into [0, m).
double wrap(double v, double m) {
    const double r = std::fmod(v, m);
    return r < 0 ? r + m : r;
}

std::int64_t round_i64(double v) {
    // Only not-a-number differs from itself; clamp would pass it on to the integer cast, which is
    // undefined for it.
    if (!(v == v))
        return 0;
    return static_cast<std::int64_t>(std::round(std::clamp(v, -9.0e18, 9.0e18)));
}

// Feeds the random seed as well as the style, so ids from 7 up share one layout too.
std::uint16_t style_index(std::uint16_t tileset) { return std::min<std::uint16_t>(tileset, 7); }

}  // namespace

const ParticleStyle& particle_style(std::uint16_t tileset) { return STYLES[style_index(tileset)]; }

std::int32_t particle_count(std::int32_t gw, std::int32_t h) {
    // Widened to 64 bits before multiplying, with a negative side counted as 0. A 1280 x 720 area
    // gives 921600 / 11000 = 83 particles.
    const std::int64_t area = std::int64_t{std::max(gw, 0)} * std::max(h, 0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(area / 11000, 24, 150));
}

Particle particle_at(std::uint16_t tileset, std::int32_t i, double t, std::int32_t gw, std::int32_t h) {
    const ParticleStyle& st = particle_style(tileset);
    const double H = std::max(h, 1), W = std::max(gw, 1);
    const std::uint32_t seed = 131u * style_index(tileset);
    const std::uint32_t k = (seed + 7u * static_cast<std::uint32_t>(i)) * 0x9E3779B9u;
    // Some draws serve twice: b sets both the sideways speed and the size, so larger particles
    // also drift faster.
    const double a = unit_random(k + 0xFEC9B14Fu), b = unit_random(k + 0x60923796u);
    const double c = unit_random(k + 0x24234424u), d = unit_random(k + 0xC25ABDDDu);
    Particle p;
    p.y = wrap(d * H + (0.8 * a + 0.6) * st.vertical * t, H);
    p.x = wrap(c * W + (0.8 * b + 0.6) * st.horizontal * t, W);
    // Sway can push x past either edge, so it is wrapped a second time.
    p.x = wrap(p.x + std::sin(2.0 * std::numbers::pi * a + 0.11 * t) * st.sway, W);
    // At 1080 high a size of 3 becomes 2.25, and the factor from 0.7 to 1.3 below then gives edges
    // of 2 or 3 pixels.
    const double scale = std::max(H / 1440.0, 0.35) * st.size;
    p.n = static_cast<std::int32_t>(std::clamp<std::int64_t>(round_i64((0.6 * b + 0.7) * scale), 1, MAX_EDGE));
    p.alpha = static_cast<std::uint32_t>(std::clamp<std::int64_t>(round_i64((0.5 * d + 0.5) * st.opacity), 0, 255));
    return p;
}

void draw_particle_layer(Framebuffer& fb, const vornakel::DdsImage& texture, std::uint16_t tileset, double t,
                         std::int32_t area_x, std::int32_t gw) {
    const std::uint32_t tw = texture.width, th = texture.height;
    // Dividing the pixel count avoids an overflowing tw x th, and the zero test on tw must come
    // first to protect that division and the tw - 1 below.
    if (tw == 0 || th == 0 || texture.pixels.size() / tw < th || fb.width == 0 || fb.height == 0)
        return;
    const std::int32_t h = static_cast<std::int32_t>(std::min<std::uint32_t>(fb.height, INT32_MAX));
    const ParticleStyle& st = particle_style(tileset);
    const std::uint32_t cr = (st.colour >> 16) & 0xFF, cg = (st.colour >> 8) & 0xFF, cb = st.colour & 0xFF;
    const std::int32_t count = particle_count(gw, h);
    for (std::int32_t i = 0; i < count; ++i) {
        const Particle p = particle_at(tileset, i, t, gw, h);
        const auto n = static_cast<std::uint32_t>(p.n);
        // The texel rows and columns of the square, on the stack.
        std::array<std::uint32_t, MAX_EDGE> cols{}, rows{};
        for (std::uint32_t k = 0; k < n; ++k) {
            // Samples at pixel centres: an edge of 2 over 8 texels reads columns 2 and 6.
            const double at = (static_cast<double>(k) + 0.5) / static_cast<double>(n);
            cols[k] = std::min(static_cast<std::uint32_t>(at * tw), tw - 1);
            rows[k] = std::min(static_cast<std::uint32_t>(at * th), th - 1);
        }
        const std::int64_t left = std::int64_t{area_x} + round_i64(p.x), top = round_i64(p.y);
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::int64_t y = top + j;
            if (y < 0 || y >= fb.height)
                continue;
            const std::uint32_t* texels = texture.pixels.data() + std::size_t{rows[j]} * tw;
            std::uint32_t* out = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::int64_t x = left + k;
                // The product is left undivided here; below 255 it would divide to an alpha of 0
                // and change nothing, so such pixels are skipped.
                const std::uint32_t coverage = (texels[cols[k]] >> 24) * p.alpha;
                if (x < 0 || x >= fb.width || coverage < 255)
                    continue;
                const std::uint32_t alpha = coverage / 255, keep = 255 - alpha, old = out[x];
                // The two weights sum to 255, so no channel can spill into its neighbour. Red 236
                // at alpha 75 over black gives 17700 / 255 = 69. The frame's own top byte is kept.
                out[x] = (old & 0xFF000000u) | (cr * alpha + ((old >> 16) & 0xFF) * keep) / 255 << 16 |
                         (cg * alpha + ((old >> 8) & 0xFF) * keep) / 255 << 8 | (cb * alpha + (old & 0xFF) * keep) / 255;
            }
        }
    }
}

void draw_environment_particles(App& app, Framebuffer& fb, bool hd) {
    if (!hd || !app.live_options.video_environment)
        return;
    if (!app.particle_texture_tried) {
        app.particle_texture_tried = true;
        if (const auto bytes = app.read_retail(PARTICLE_TEXTURE))
            app.particle_texture = vornakel::dds::parse(*bytes);
    }
    if (!app.particle_texture)
        return;
    // The step fraction in [0, 1]; not-a-number counts as 0.
    const double fraction = app.step_accumulator > 0 ? std::min<double>(app.step_accumulator, 1.0) : 0.0;
    const double t = static_cast<double>(app.world.tick) + fraction;
    draw_particle_layer(fb, *app.particle_texture, app.scenario.tileset, t, app.game_rect.x, app.game_rect.w);
}

}  // namespace qm_view
