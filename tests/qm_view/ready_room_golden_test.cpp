// Golden ready-room frames at 1280 x 720 with the synthetic room, fake clips and portraits and the
// DejaVu fonts, compared by the SHA-256 of their BMP. A change of any of them is a change of what
// the player sees: look at the frames (VK_GOLDEN_DIR=folder writes them) before updating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/sha256.hpp"
#include "ready_room_kit.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
using panewick::Key;
using ready_kit::act;
using testing_app::TestApp;
using vornakel::Framebuffer;

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// ASSERT_TRUE needs a function returning void, and on failure it leaves this function alone. The
// Scene constructor carries on, so a missing font is reported first and a digest mismatch may
// follow it.
void dress(App& app) {
    for (auto& slot : app.fonts) {
        slot = vornakel::text::UiFont::load(DEJAVU);
        ASSERT_TRUE(slot) << "fonts-dejavu-core is a package of scripts/setup";
    }
}

// The picture is written before the caller compares, so a failing case still leaves its file. The
// result of writing is ignored and does not affect the digest.
std::string digest(const Framebuffer& fb, const std::string& name) {
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

// A clip frame whose colour and transparency run across it.
vornakel::video::RgbaFrame shaded(std::uint32_t w, std::uint32_t h, std::uint8_t tint) {
    // At a width of 48 red runs from 0 to 47 * 255 / 48 = 249. Alpha is 255 where x + y < 48 and
    // 96 elsewhere, so one clip has opaque and translucent parts, and a flipped or shifted picture
    // changes the digest.
    vornakel::video::RgbaFrame f;
    f.width = w;
    f.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            f.rgba.insert(f.rgba.end(), {static_cast<std::uint8_t>(x * 255 / w), tint, static_cast<std::uint8_t>(y * 255 / h),
                                         static_cast<std::uint8_t>(x + y < w ? 255 : 96)});
    return f;
}

struct Scene {
    TestApp t;
    ready_kit::FakeClips clips;
    ready_kit::FakePortraits portraits;

    explicit Scene(vornakel::sim::Race race) {
        dress(t.app());
        clips.frame = shaded(48, 64, 0x80);
        // The projector's loop gets its own tint; the other clips fall back on the common frame.
        clips.frames["proloop.webm"] = shaded(48, 64, 0x20);
        clips.install(t.app());
        portraits.install(t.app());
        ready_kit::give_portraits(t.app());
        t->world.players[0].race = race;
        // The script below refers to these by number from 1: 2 is the objectives, 3 the
        // transmission and 4 the text message.
        t->scenario.strings = {
            "Title",
            "Destroy the enemy base.\r\nKeep the commander alive.",
            "Commander, the relay station has gone silent. Our scouts report movement on the ridge, and the "
            "convoy is due within the hour. Hold the pass until it arrives.\r\nGood luck.",
            "Incoming transmission",
        };
    }
};

TEST(ReadyGolden, FramesMatchTheirDigests) {
    // 1500 ms falls within the 3000 ms message, and 7000 ms comes after it, during the
    // transmission. The third case has no phase and runs on the clock: at 400 ms the art is still
    // sliding and the texts, which wait for 800 ms, are absent.
    const struct {
        const char* name;
        vornakel::sim::Race race;
        std::optional<std::uint64_t> phase;
        std::chrono::milliseconds open_for;
        std::optional<Key> hover;
        const char* digest;
    } cases[] = {
        {"ready_veveda_transmission", vornakel::sim::Race::Veveda, 7000, 0ms, Key::R,
         "df6a0dbea563f00ad5c1b0f316191ba9a672ec40b801501238ea96e508c564e6"},
        {"ready_vedadod_message", vornakel::sim::Race::Vedadod, 1500, 0ms, Key::S,
         "3f20366f8f59c17919bdfb06d7768dafaff805954c82e5c7afbdde115ff02208"},
        {"ready_vare_sliding", vornakel::sim::Race::Vare, std::nullopt, 400ms, std::nullopt,
         "b8194797154380884a26289998cc0fe60c15e24407d58d4f766da47b37ac8fde"},
    };
    for (const auto& c : cases) {
        Scene scene(c.race);
        TestApp& t = scene.t;
        // The phase has to be set before the room opens, because opening chooses the clips by it.
        // The race is already in place from the Scene constructor.
        t->briefing_phase = c.phase;
        ready_kit::open_room(t, {act(4, 0, 0, 2), act(5, 0, 0, 0, 0, 0, 0, 1), act(5, 0, 1, 0, 0, 0, 0, 2),
                                 act(5, 0, 2, 0, 0, 0, 0, 3), act(3, 3000, 0, 4), act(9), act(8, 8000, 1, 3, 0)});
        t.clock().advance(c.open_for);
        t->update_briefing();
        t->hovered_ready_button = c.hover;
        Framebuffer fb(1280, 720);
        t->draw_ready_room(fb);
        EXPECT_EQ(digest(fb, c.name), c.digest) << c.name;
    }
}

}  // namespace
}  // namespace qm_view
