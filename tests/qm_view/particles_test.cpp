// The environment particles: their count, drift and wrap-around, independence from the camera,
// the texture's one read and what turns the layer off, the blend, and a golden layer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/sha256.hpp"
#include "fixtures/dds.hpp"
#include "hd_scene.hpp"
#include "particles.hpp"

namespace qm_view {
namespace {

using hd_scene::Data;
using hd_scene::Scene;
using vornakel::Framebuffer;

// Tileset numbers, used both as scenario.tileset and as the first argument of particle_at. The
// drift tests rely on the difference: DESERT is checked moving left, ICE moving down.
constexpr std::uint16_t DESERT = 5;
constexpr std::uint16_t ICE = 6;

// A soft round dot: alpha 255 at the centre falling to 0 at the rim.
std::vector<std::uint32_t> round_dot(std::uint32_t side) {
    std::vector<std::uint32_t> px(std::size_t{side} * side);
    // The centre falls between texels when the side is even: 3.5 for a side of 8. The four middle
    // texels then get alpha 247, the highest in that picture.
    const double c = (side - 1) / 2.0;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const double d = std::hypot(x - c, y - c) / (c + 0.5);
            // The corners lie outside the circle, where the formula goes negative (8 wide: d * d =
            // 1.53, giving -135). The clamp must come before the cast, since converting a negative
            // double to unsigned is undefined.
            const auto a = static_cast<std::uint32_t>(std::clamp(255.0 * (1.0 - d * d), 0.0, 255.0));
            px[std::size_t{y} * side + x] = a << 24 | 0xFFFFFF;
        }
    return px;
}

// Nothing compares the pixel count with w * h, so callers must pass a matching vector. It is empty
// for the zero-sized pictures.
vornakel::DdsImage image_of(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> px) {
    vornakel::DdsImage image;
    image.width = w;
    image.height = h;
    image.pixels = std::move(px);
    return image;
}

struct ParticleScene : Scene {
    Framebuffer fb{640, 480};

    ParticleScene() : Scene(Data().build()) {
        app.game_rect = {0, 0, 640, 480};
        app.live_options.video_environment = true;
        app.scenario.tileset = ICE;
        app.world.tick = 400;
        // Registered here but not read until the first draw, so a test can still replace or erase
        // the file after construction.
        retail.files[PARTICLE_TEXTURE] = vornakel::fixtures::dds::argb_file(8, 8, round_dot(8));
    }
    // Counts non-zero pixels, which means something only over a black frame. Tests that draw again
    // clear fb first.
    std::size_t drawn() const {
        return static_cast<std::size_t>(std::count_if(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p != 0; }));
    }
    std::size_t reads() const { return retail.reads(PARTICLE_TEXTURE); }
};

TEST(Particles, TheCountFollowsTheGameAreaBetween24And150) {
    struct Case {
        std::int32_t gw, h, count;
    };
    // The second and fourth cases lie between the limits and fix the slope: 307,200 and 1,555,200
    // pixels give 27 and 141, about one particle per 11,000 pixels. The others hit a limit, and an
    // empty area still gets 24.
    for (const Case c : {Case{1920, 1080, 150}, Case{640, 480, 27}, Case{320, 240, 24}, Case{1440, 1080, 141},
                         Case{0, 0, 24}}) {
        EXPECT_EQ(particle_count(c.gw, c.h), c.count) << c.gw << " x " << c.h;
    }
}

TEST(Particles, DesertSandDriftsLeftAndWrapsFromTheLeftEdgeToTheRight) {
    constexpr std::int32_t GW = 640, H = 480;
    for (std::int32_t i = 0; i < 5; ++i) {
        bool wrapped = false;
        // Crossing 640 pixels at the slowest drift of 0.9 takes about 711 ticks, so 2000 leaves
        // ample room for one wrap.
        for (double t = 0; t < 2000 && !wrapped; t += 1) {
            const Particle now = particle_at(DESERT, i, t, GW, H), next = particle_at(DESERT, i, t + 1, GW, H);
            ASSERT_GE(now.x, 0.0);
            ASSERT_LT(now.x, GW);
            if (next.x < now.x) {
                // Each tick moves 0.9 to 2.1 pixels left, the sway adding at most 0.22.
                EXPECT_LT(now.x - next.x, 2.4) << i << " at " << t;
                continue;
            }
            // Sway is smaller than the slowest drift, so x can't rise by itself and a rise means a
            // wrap. The largest step is 2.1 + 0.22 = 2.32, hence the 2.4 margin at both edges.
            wrapped = true;
            EXPECT_LT(now.x, 2.4) << i << " at " << t;
            EXPECT_GT(next.x, GW - 2.4) << i << " at " << t;
        }
        // Without this, a particle that never wrapped would pass unnoticed.
        EXPECT_TRUE(wrapped) << i;
    }
}

TEST(Particles, AParticlePassingTheBottomReappearsAtTheTop) {
    constexpr std::int32_t GW = 640, H = 480;
    for (std::int32_t i = 0; i < 5; ++i) {
        bool wrapped = false;
        for (double t = 0; t < 3000 && !wrapped; t += 1) {
            const Particle now = particle_at(ICE, i, t, GW, H), next = particle_at(ICE, i, t + 1, GW, H);
            ASSERT_GE(now.y, 0.0);
            ASSERT_LT(now.y, H);
            // Standing still counts as falling here; a drop in y is taken as the wrap. The margins
            // of 1.0 below then also require a step of less than one pixel.
            if (next.y >= now.y)
                continue;
            wrapped = true;
            EXPECT_GT(now.y, H - 1.0) << i << " at " << t;
            EXPECT_LT(next.y, 1.0) << i << " at " << t;
        }
        EXPECT_TRUE(wrapped) << i;
    }
    // The layer covers the whole window height, the console band's rows included.
    const vornakel::DdsImage dot = image_of(8, 8, round_dot(8));
    Framebuffer fb(640, 480);
    std::size_t band = 0;
    // Ten moments, 60 ticks apart, are summed because a single one might have no particle in the
    // bottom 80 rows.
    for (double t = 0; t < 600; t += 60) {
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0u);
        draw_particle_layer(fb, dot, ICE, t, 0, GW);
        band += static_cast<std::size_t>(std::count_if(fb.pixels.begin() + 400 * 640, fb.pixels.end(),
                                                       [](std::uint32_t p) { return p != 0; }));
    }
    EXPECT_GT(band, 0u);
}

TEST(Particles, TheSameTickGivesTheSameParticlesForAnyCamera) {
    ParticleScene s;
    draw_environment_particles(s.app, s.fb, true);
    const std::vector<std::uint32_t> first = s.fb.pixels;
    // Two blank frames would compare equal, so the first must show something.
    ASSERT_GT(s.drawn(), 0u);
    s.app.camera = {900, 700};
    // The layer blends over what is already there, so leftovers from the first draw would spoil
    // the comparison.
    std::fill(s.fb.pixels.begin(), s.fb.pixels.end(), 0u);
    draw_environment_particles(s.app, s.fb, true);
    EXPECT_EQ(s.fb.pixels, first);
    // Another tick moves them.
    s.app.world.tick += 30;
    std::fill(s.fb.pixels.begin(), s.fb.pixels.end(), 0u);
    draw_environment_particles(s.app, s.fb, true);
    EXPECT_NE(s.fb.pixels, first);
}

TEST(Particles, EachSquareBlendsTheColourByTheTexelAlpha) {
    // Left texel opaque, right texel clear: the left column of each square takes the colour at
    // the particle's alpha, its right column stays. At 1080 rows the squares are 2 or 3 wide.
    constexpr std::int32_t W = 640, H = 1080;
    // The opaque texel is black and the clear one white, yet the expected colour is neither: the
    // texel supplies alpha and its own colour is ignored.
    const vornakel::DdsImage half = image_of(2, 1, {0xFF000000u, 0x00FFFFFFu});
    Framebuffer fb(W, H);
    draw_particle_layer(fb, half, ICE, 100, 0, W);
    const std::int32_t count = particle_count(W, H);
    struct Square {
        std::int64_t x, y, n;
    };
    std::vector<Square> squares;
    for (std::int32_t i = 0; i < count; ++i) {
        const Particle p = particle_at(ICE, i, 100, W, H);
        // Has to round as the drawing does, or the columns checked below would be off by one
        // pixel.
        squares.push_back({static_cast<std::int64_t>(std::round(p.x)), static_cast<std::int64_t>(std::round(p.y)), p.n});
    }
    std::size_t checked = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const Square q = squares[static_cast<std::size_t>(i)];
        // Overlapping squares blend twice and would miss the single-blend value. Elements are
        // compared by address, so two particles at the same spot still count as overlapping.
        // Squares that merely touch do not.
        const bool alone = std::none_of(squares.begin(), squares.end(), [&](const Square& o) {
            return &o != &squares[static_cast<std::size_t>(i)] && o.x < q.x + q.n && q.x < o.x + o.n && o.y < q.y + q.n &&
                   q.y < o.y + o.n;
        });
        // A square one pixel wide has no separate left and right column, and one crossing an edge
        // would index outside its row or the frame.
        if (!alone || q.n < 2 || q.x + q.n > W || q.y + q.n > H)
            continue;
        const std::uint32_t a = particle_at(ICE, i, 100, W, H).alpha;
        ASSERT_GE(a, 75u);  // (0.5 d + 0.5) x 150
        ASSERT_LE(a, 150u);
        // Over black the blend reduces to colour x alpha / 255, cut to whole numbers per channel.
        // Alpha 150 gives 138, 142 and 150, so 0x8A8E96.
        const std::uint32_t want = (0xECu * a / 255) << 16 | (0xF3u * a / 255) << 8 | 0xFFu * a / 255;
        for (std::int64_t j = 0; j < q.n; ++j) {
            const std::size_t row = static_cast<std::size_t>(q.y + j) * W;
            EXPECT_EQ(fb.pixels[row + static_cast<std::size_t>(q.x)], want) << i;
            // The middle column of a 3-wide square is left unchecked, as its texel depends on how
            // the sampling rounds.
            EXPECT_EQ(fb.pixels[row + static_cast<std::size_t>(q.x + q.n - 1)], 0u) << i;
        }
        ++checked;
    }
    // Guards against the loop skipping nearly all squares and proving nothing.
    EXPECT_GT(checked, 5u);
    // Texels too faint for a whole step of alpha leave every pixel alone.
    Framebuffer faint(640, 480);
    // Texel alpha 1 times the highest particle alpha, 150, divided by 255 is 0 in whole numbers.
    draw_particle_layer(faint, image_of(1, 1, {0x01FFFFFFu}), ICE, 100, 0, 640);
    EXPECT_EQ(std::count(faint.pixels.begin(), faint.pixels.end(), 0u), 640 * 480);
}

TEST(Particles, TheTextureIsReadOnceAndAFailureTurnsTheLayerOffForGood) {
    {
        ParticleScene s;
        for (int k = 0; k < 3; ++k)
            draw_environment_particles(s.app, s.fb, true);
        EXPECT_EQ(s.reads(), 1u);
        EXPECT_GT(s.drawn(), 0u);
    }
    struct Case {
        const char* name;
        std::optional<vornakel::Bytes> file;
    };
    // Describes a 32-bit picture with ordinary channel masks, so a refusal comes down to the
    // width. With no pixels due, the header alone is not cut short.
    vornakel::fixtures::dds::Header zero;
    zero.width = 0;
    zero.height = 8;
    zero.pf_flags = vornakel::fixtures::dds::PF_RGB | vornakel::fixtures::dds::PF_ALPHA;
    zero.bit_count = 32;
    zero.red = 0xFF0000;
    zero.green = 0xFF00;
    zero.blue = 0xFF;
    zero.alpha = 0xFF000000u;
    const Case cases[] = {
        {"missing", std::nullopt},
        {"not a dds", vornakel::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'd', 'd', 's'}},
        {"zero width", vornakel::fixtures::dds::header(zero)},
        {"cut short", [] {
             vornakel::Bytes b = vornakel::fixtures::dds::argb_file(8, 8, round_dot(8));
             // Drops four bytes, exactly one 32-bit pixel.
             b.resize(b.size() - 4);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        // A new scene per case, because the failed attempt is remembered in app.
        ParticleScene s;
        if (c.file)
            s.retail.files[PARTICLE_TEXTURE] = *c.file;
        else
            s.retail.files.erase(PARTICLE_TEXTURE);
        draw_environment_particles(s.app, s.fb, true);
        // A good file that turns up later is never read.
        s.retail.files[PARTICLE_TEXTURE] = vornakel::fixtures::dds::argb_file(8, 8, round_dot(8));
        draw_environment_particles(s.app, s.fb, true);
        draw_environment_particles(s.app, s.fb, true);
        // One read is expected for the missing file too, so the counter records attempts, not
        // successes.
        EXPECT_EQ(s.reads(), 1u) << c.name;
        EXPECT_EQ(s.drawn(), 0u) << c.name;
        EXPECT_FALSE(s.app.particle_texture) << c.name;
    }
    // A texture of zero size handed in draws nothing.
    Framebuffer fb(64, 64);
    draw_particle_layer(fb, image_of(0, 0, {}), ICE, 0, 0, 64);
    draw_particle_layer(fb, image_of(4, 0, {}), ICE, 0, 0, 64);
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 0u), 64 * 64);
}

TEST(Particles, NothingIsDrawnOrReadWithTheOptionOffOrOffTheHdPath) {
    ParticleScene s;
    s.app.live_options.video_environment = false;
    draw_environment_particles(s.app, s.fb, true);
    // Each condition is tried alone: first the option off on the HD path, then the option on away
    // from it.
    s.app.live_options.video_environment = true;
    draw_environment_particles(s.app, s.fb, false);
    EXPECT_EQ(s.drawn(), 0u);
    EXPECT_EQ(s.reads(), 0u);
    // The single load attempt must not be spent while the layer is off, or switching it on later
    // would find no texture.
    EXPECT_FALSE(s.app.particle_texture_tried);
}

TEST(Particles, TheStepFractionMovesTheParticlesBetweenTicks) {
    ParticleScene s;
    s.app.step_accumulator = 0.5f;
    draw_environment_particles(s.app, s.fb, true);
    const std::vector<std::uint32_t> half = s.fb.pixels;
    std::fill(s.fb.pixels.begin(), s.fb.pixels.end(), 0u);
    // Owed steps beyond one count as one: the same as the next tick.
    s.app.step_accumulator = 3.0f;
    draw_environment_particles(s.app, s.fb, true);
    const std::vector<std::uint32_t> owed = s.fb.pixels;
    std::fill(s.fb.pixels.begin(), s.fb.pixels.end(), 0u);
    s.app.step_accumulator = 0;
    s.app.world.tick += 1;
    draw_environment_particles(s.app, s.fb, true);
    // Tick 400 with 3.0 steps owed is drawn as 401, matching tick 401 with nothing owed; the first
    // picture was 400.5.
    EXPECT_EQ(s.fb.pixels, owed);
    EXPECT_NE(s.fb.pixels, half);
}

TEST(Particles, AGoldenIceLayerOverABlackFrame) {
    const vornakel::DdsImage dot = image_of(16, 16, round_dot(16));
    Framebuffer fb(1280, 720);
    draw_particle_layer(fb, dot, ICE, 1000, 0, 1280);
    // Written before the comparison, so a mismatch still leaves a picture to look at. A failed
    // write is ignored and does not fail the test.
    if (const char* out = std::getenv("VK_GOLDEN_OUT"))
        static_cast<void>(fb.write_bmp(out));
    // The hash covers the whole BMP with no tolerance: one channel differing by one step fails it,
    // and an intended change of look needs a new value.
    EXPECT_EQ(vornakel::to_hex(vornakel::sha256(fb.bmp_bytes())),
              "5b09322fbfd46c2efae745f2b929c177b9918005d8b10cea7900854eb504e2bb");
}

}  // namespace
}  // namespace qm_view
